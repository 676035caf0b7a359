/*
 * Keeps the shared first line number; anything but 1 becomes 0.
 */
#include "platform/LineNumbers.h"

namespace {
int firstLine = 0;
}

int FirstLineNumber() { return firstLine; }

void SetFirstLineNumber(int first) { firstLine = first == 1 ? 1 : 0; }
