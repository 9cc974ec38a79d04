#pragma once

#include <QRect>

class QWidget;

// Where a window is kept between starts: the place and size of its contents, inside whatever
// frame the desktop draws. Kept and restored the same way, a window opens where it was left
// however often it is opened, with a window manager's frame or without one.
namespace WindowPlacement {

// The contents' place and size (a maximised window: those it has when not maximised).
QRect kept(const QWidget* window);
// Puts the contents back at that place and size; the desktop adds its frame around them.
void restore(QWidget* window, const QRect& contents);

} // namespace WindowPlacement
