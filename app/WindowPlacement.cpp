#include "app/WindowPlacement.h"

#include <algorithm>
#include <limits>

namespace {

// Enough of the window's top edge to grab it by its title bar.
constexpr int kGrip = 48;

// The distance between two rectangles (0 when they meet), squared.
long long Distance(const QRect& a, const QRect& b) {
    const long long dx = std::max({0LL, (long long)b.left() - a.right(), (long long)a.left() - b.right()});
    const long long dy = std::max({0LL, (long long)b.top() - a.bottom(), (long long)a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

QRect FitOntoScreens(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty()) return window;
    // A window larger than all the screens together could never be seen
    // whole, wherever its title bar lies.
    QRect desktop;
    for (const QRect& s : screens) desktop |= s;
    const bool fits = window.width() <= desktop.width() && window.height() <= desktop.height();
    const QRect topEdge(window.left(), window.top(), window.width(), 1);
    for (const QRect& s : fits ? screens : QList<QRect>()) {
        const QRect seen = topEdge.intersected(s);
        if (!seen.isEmpty() && seen.width() >= std::min(kGrip, window.width())) return window;
    }
    const QRect* nearest = &screens.front();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& s : screens) {
        const long long d = Distance(window, s);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    QRect out = window;
    out.setWidth(std::min(window.width(), nearest->width()));
    out.setHeight(std::min(window.height(), nearest->height()));
    out.moveLeft(std::clamp(window.left(), nearest->left(), nearest->right() - out.width() + 1));
    out.moveTop(std::clamp(window.top(), nearest->top(), nearest->bottom() - out.height() + 1));
    return out;
}
