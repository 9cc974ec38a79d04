#include "ui/common/InputModes.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

void applyInputMode(QWidget* field, SearchInput mode, int kanaType)
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (mode) {
    case SearchInput::Off:
        hints = Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
        break;
    case SearchInput::Hiragana:
        hints = Qt::ImhHiraganaOnly;
        break;
    case SearchInput::Kana:
        hints = kanaType == 1 ? Qt::ImhHiraganaOnly : Qt::ImhKatakanaOnly;
        break;
    }
    field->setInputMethodHints(hints);
    if (field->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImHints);
}
