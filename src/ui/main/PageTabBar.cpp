/*
 * Paints the main window's page tabs itself and handles the close mark on customer pages. The
 * first 15 characters of a caption are drawn, and its 16th character is read as the page state.
 * Mouse tracking keeps m_hover, which records whether the pointer is over the current tab's mark.
 * A left release on that mark on a 'B' page emits closeRequested.
 */
#include "ui/main/PageTabBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hover colour would
    // not follow the pointer.
    setMouseTracking(true);
    setDrawBase(true);
}

QString PageTabBar::drawnCaption(const QString& caption)
{
    // The trailing space pads the drawn text; the state letter at position 15 is never drawn.
    return caption.left(15) + QLatin1Char(' ');
}

QChar PageTabBar::stateOf(const QString& caption)
{
    // Example: a 20-character caption whose 16th character is 'B' gives 'B'; a 10-character
    // caption, or any other letter in that position, gives a null QChar.
    if (caption.size() < 16)
        return {};
    const QChar c = caption.at(15);
    return (c == QLatin1Char('B') || c == QLatin1Char('E')) ? c : QChar();
}

QRect PageTabBar::markRect(int index) const
{
    const QRect r = tabRect(index);
    // The mark area is the rightmost 20 pixels of the tab, at full height.
    return QRect(r.right() - 19, r.top(), 20, r.height());
}

QSize PageTabBar::tabSizeHint(int index) const
{
    QSize s = QTabBar::tabSizeHint(index);
    const int text = fontMetrics().horizontalAdvance(drawnCaption(tabText(index)));
    // Customer pages get 40 extra pixels to leave room for the mark; the other pages get 16.
    s.setWidth(std::max(s.width(), text + (index >= kFirstCustomerPage ? 40 : 16)));
    return s;
}

void PageTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // All tabs are drawn here, and QTabBar's own painting is not called.
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        p.fillRect(r.adjusted(1, 1, -1, 0), selected ? QColor(166, 202, 240) : palette().button());
        p.setPen(palette().mid().color());
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().windowText().color());
        const QString caption = tabText(i);
        QRect textRect = r;
        // On customer pages the text is centred in the tab minus the 20-pixel mark area.
        if (i >= kFirstCustomerPage)
            textRect.setRight(r.right() - 20);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, drawnCaption(caption));
        if (selected && i >= kFirstCustomerPage) {
            const QChar state = stateOf(caption);
            const QRect mark(r.right() - 22 + 4, r.top() + 4, 14, 14);
            if (state == QLatin1Char('B')) {
                // A 'B' page draws a cross, red while hovered; an 'E' page draws two dark-blue
                // lines that ignore hover.
                p.setPen(QPen(m_hover ? Qt::red : Qt::darkGray, 2));
                p.drawLine(mark.topLeft() + QPoint(3, 3), mark.bottomRight() - QPoint(3, 3));
                p.drawLine(mark.topRight() + QPoint(-3, 3), mark.bottomLeft() + QPoint(3, -3));
            } else if (state == QLatin1Char('E')) {
                p.setPen(QPen(Qt::darkBlue, 2));
                p.drawLine(mark.bottomLeft() + QPoint(3, -3), mark.topRight() + QPoint(-3, 3));
                p.drawLine(mark.bottomLeft() + QPoint(3, -3), mark.bottomLeft() + QPoint(7, -3));
            }
        }
    }
}

void PageTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int cur = currentIndex();
    const bool hover =
        cur >= kFirstCustomerPage && markRect(cur).contains(event->position().toPoint());
    // The bar repaints only when the hover state changes.
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void PageTabBar::leaveEvent(QEvent* event)
{
    if (m_hover) {
        m_hover = false;
        update();
    }
    QTabBar::leaveEvent(event);
}

void PageTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The current index is read before the base handler runs. The signal needs the left button,
    // state 'B' and a release inside the mark, so an 'E' page cannot be closed this way.
    const int cur = currentIndex();
    QTabBar::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && cur >= kFirstCustomerPage &&
        markRect(cur).contains(event->position().toPoint()) &&
        stateOf(tabText(cur)) == QLatin1Char('B'))
        Q_EMIT closeRequested(cur);
}
