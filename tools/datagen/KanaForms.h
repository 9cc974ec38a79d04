#pragma once

#include <QString>

// The three forms a customer reading is kept in (COMMON KANA_TYPE): 0 full-width katakana,
// 1 hiragana, 2 half-width katakana.
class KanaForms
{
public:
    static QString toKatakana(const QString& hiragana);
    static QString toHalfWidth(const QString& hiraganaOrKatakana);
    // The reading in the given form (0, 1 or 2).
    static QString inForm(const QString& hiragana, int form);
};
