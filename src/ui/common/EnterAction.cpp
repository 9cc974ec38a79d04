/*
 * Adds a filter object owned by the field; it runs the action on an unmodified Return or Enter key
 * press and consumes that key.
 */
#include "ui/common/EnterAction.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

class EnterAction : public QObject
{
public:
    EnterAction(QWidget* field, std::function<void()> action)
        : QObject(field), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off so the keypad's Enter matches, while Enter with Shift,
        // Ctrl or Alt passes through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        // Returning false leaves Enter to the open popup list, which takes it as the highlighted
        // choice.
        if (auto* combo = qobject_cast<QComboBox*>(watched);
            combo && combo->view() && combo->view()->isVisible())
            return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void installEnterAction(QWidget* field, std::function<void()> action)
{
    field->installEventFilter(new EnterAction(field, std::move(action)));
}
