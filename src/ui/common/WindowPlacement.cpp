#include "ui/common/WindowPlacement.h"

#include <QWidget>

namespace WindowPlacement {

QRect kept(const QWidget* window)
{
    // The frame is not part of it: a hidden window has none, and a window placed by its frame
    // before the desktop has drawn one lands a title bar's height off.
    const QRect normal = window->normalGeometry();
    return normal.isValid() ? normal : window->geometry();
}

void restore(QWidget* window, const QRect& contents)
{
    // setGeometry() places the contents (move() would place the frame).
    window->setGeometry(contents);
}

} // namespace WindowPlacement
