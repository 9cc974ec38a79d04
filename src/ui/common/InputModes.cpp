#include "ui/common/InputModes.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

void applyInputMode(QWidget* field, SearchInput mode, int kanaType)
{
    Q_UNUSED(kanaType);
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (mode) {
    case SearchInput::Off:
        hints = Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
        break;
    case SearchInput::Hiragana:
    case SearchInput::Kana:
        // Qt has no hint for a kana mode: Japanese input is simply not discouraged.
        hints = Qt::ImhNone;
        break;
    }
    field->setInputMethodHints(hints);
    if (field->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImHints);
}
