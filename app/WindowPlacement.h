#pragma once
// Where the main window goes when the state file says where it was: the
// screens may have changed since (a monitor unplugged, a smaller display).

#include <QList>
#include <QRect>

// `window` (the window's inside, without the frame) as stored, kept where it
// is when its top edge lies on one of the `screens` (their available areas)
// with enough of it to grab the title bar and it is no larger than all the
// screens together; else moved onto the nearest screen
// and, when larger than that screen, made to fit it. No screens: unchanged.
QRect FitOntoScreens(const QRect& window, const QList<QRect>& screens);
