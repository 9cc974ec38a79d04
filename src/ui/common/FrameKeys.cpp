#include "ui/common/FrameKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The keys one frame claims: a child object of the frame, gone with it.
class KeyTable : public QObject
{
public:
    static constexpr const char* kName = "frameKeyTable";
    explicit KeyTable(QWidget* frame) : QObject(frame) { setObjectName(QLatin1String(kName)); }

    struct Entry
    {
        QPointer<QAbstractButton> button;
        QKeySequence key; // empty: the caption's mnemonic
    };
    QList<Entry> entries;

    // The visible button with the key, an enabled one first; nullptr when none.
    QAbstractButton* find(const QKeySequence& key) const
    {
        QAbstractButton* disabled = nullptr;
        for (const Entry& e : entries) {
            if (!e.button || !e.button->isVisible())
                continue;
            const QKeySequence own =
                e.key.isEmpty() ? QKeySequence::mnemonic(e.button->text()) : e.key;
            if (own.isEmpty() || own != key)
                continue;
            if (e.button->isEnabled())
                return e.button;
            disabled = e.button;
        }
        return disabled;
    }
};

KeyTable* tableOf(QWidget* frame, bool create)
{
    // Found by its name: the table is no meta-object of its own.
    auto* t = static_cast<KeyTable*>(
        frame->findChild<QObject*>(QLatin1String(KeyTable::kName), Qt::FindDirectChildrenOnly));
    if (!t && create)
        t = new KeyTable(frame);
    return t;
}

// An Alt key (with or without Shift) as a mnemonic names it; empty for any other key.
QKeySequence altKey(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return {};
    if (e->key() < Qt::Key_Space || e->key() > Qt::Key_AsciiTilde)
        return {};
    return QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(e->key())));
}

// Sees every key event before the focused widget and its shortcuts do.
class Dispatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const QKeySequence key = altKey(static_cast<QKeyEvent*>(event));
        if (key.isEmpty())
            return false;
        QAbstractButton* button = FrameKeys::buttonFor(widget, key);
        if (!button)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // The key comes to the focused widget as a key press instead of a shortcut.
            event->accept();
            return true;
        }
        if (button->isEnabled())
            button->click();
        else
            QApplication::beep();
        return true;
    }
};

void installDispatcher()
{
    static QPointer<Dispatcher> dispatcher;
    if (!dispatcher && qApp) {
        dispatcher = new Dispatcher(qApp);
        qApp->installEventFilter(dispatcher);
    }
}

} // namespace

namespace FrameKeys {

void claim(QWidget* frame, const QList<QAbstractButton*>& buttons)
{
    installDispatcher();
    KeyTable* t = tableOf(frame, true);
    for (QAbstractButton* b : buttons) {
        b->setShortcut(QKeySequence());
        t->entries.append(KeyTable::Entry{b, QKeySequence()});
    }
}

void claim(QWidget* frame, const QKeySequence& key, QAbstractButton* button)
{
    installDispatcher();
    button->setShortcut(QKeySequence());
    tableOf(frame, true)->entries.append(KeyTable::Entry{button, key});
}

QAbstractButton* buttonFor(QWidget* focus, const QKeySequence& key)
{
    for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const KeyTable* t = tableOf(w, false)) {
            if (QAbstractButton* b = t->find(key))
                return b;
        }
    }
    return nullptr;
}

} // namespace FrameKeys

namespace FrameFocus {

void keepInside(QWidget* frame, const std::function<void()>& change,
                std::initializer_list<QWidget*> places)
{
    QWidget* window = frame->window();
    QWidget* before = window->focusWidget();
    if (!before || !frame->isAncestorOf(before) || !before->isVisible()) {
        change();
        return;
    }
    const QPointer<QWidget> had(before);
    change();
    if (had && window->focusWidget() == had && had->isEnabled() && had->isVisible())
        return;
    for (QWidget* w : places) {
        if (w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace FrameFocus
