/*
 * Gives windows and dialogs 8-point MS Sans Serif, bold on request.
 */
#include "platform/FontQt.h"

QFont WindowFont(bool bold) { return QFont(QStringLiteral("MS Sans Serif"), 8, bold ? QFont::Bold : QFont::Normal); }
