/*
 * Turns Enter into Tab in a window's line edits, combo boxes and spin boxes, and adds a focus
 * colour to the window's style sheet. The filter is parented to the window, so it lives as long as
 * the window does.
 */
#include "ui/devices/EnterFocusFilter.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

EnterFocusFilter::EnterFocusFilter(QWidget* window) : QObject(window) {}

void EnterFocusFilter::install(QWidget* window)
{
    auto* filter = new EnterFocusFilter(window);
    // Only widgets that exist at this call are filtered; fields added later keep Qt's normal
    // Enter.
    const QList<QWidget*> fields = window->findChildren<QWidget*>();
    for (QWidget* w : fields) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            w->installEventFilter(filter);
    }
    // The rule is appended so that the window's own style rules still apply.
    window->setStyleSheet(window->styleSheet() +
                          QStringLiteral("QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus "
                                         "{ background-color: #ffc8c8; }"));
}

bool EnterFocusFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            // An open drop-down list takes Enter as its choice.
            if (auto* combo = qobject_cast<QComboBox*>(watched);
                combo && combo->view() && combo->view()->isVisible())
                return false;
            // A synthetic Tab sent to the field lets Qt's focus chain pick the next control.
            // Returning true drops the original Enter.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &tab);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
