#pragma once
// The font of the program's windows and dialogs, as the projects' authors
// know it from the system they were made on; Qt picks the nearest the
// system has.

#include <QFont>

QFont WindowFont(bool bold = false);
