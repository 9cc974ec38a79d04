#pragma once

#include <QKeySequence>
#include <QList>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QWidget;

// Alt keys that belong to the frame holding the focus. A window shows several frames with the
// same keys (the main window's buttons, a customer page, the reception records on it); Qt's
// own mnemonics would make such keys ambiguous and only move the focus between the buttons.
// A frame claims the keys of its buttons here: the key goes to the innermost frame around the
// focused widget that has a visible button with that key. That frame owns the key: when its
// button is disabled, the key only beeps and never reaches a button of an outer frame (Alt+D in
// an empty reception list must not delete the customer around it).
namespace FrameKeys {

// The frame claims each button's mnemonic ("保存(&V)" → Alt+V), read from the caption when the
// key is pressed, so a caption changed later keeps its key. Qt's own shortcuts of the buttons
// are removed.
void claim(QWidget* frame, const QList<QAbstractButton*>& buttons);
// The frame claims a key for a button whose caption names none.
void claim(QWidget* frame, const QKeySequence& key, QAbstractButton* button);

// The button the key goes to with the focus on `focus` (possibly disabled); nullptr when no
// frame around it claims the key.
QAbstractButton* buttonFor(QWidget* focus, const QKeySequence& key);

} // namespace FrameKeys

namespace FrameFocus {

// Runs `change`, which may disable or hide the input holding the focus (a frame switching to
// reading, a record saved after a question). When the window's focus was inside `frame`
// before and the input holding it lost it, it goes to the first of `places` that can take it,
// instead of whatever widget follows in the window (a tab's arrow, the help button).
void keepInside(QWidget* frame, const std::function<void()>& change,
                std::initializer_list<QWidget*> places);

} // namespace FrameFocus
