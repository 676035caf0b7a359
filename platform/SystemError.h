#pragma once
// The reasons the system gives for a failed file operation, in Russian: the
// program reports no English text under its Russian messages.

#include <string>

// The reason for an errno value as a sentence in the code page, e.g.
// "Слишком длинное имя файла."; an unknown value gives its number. Empty for 0.
std::string SystemErrorText(int err);
