#pragma once

#include <QString>

// The three forms a reading is kept in (COMMON KANA_TYPE): 0 full-width katakana, 1 hiragana,
// 2 half-width katakana. Every conversion leaves characters that are not kana as they are.
class KanaForms
{
public:
    // Hiragana and half-width katakana become full-width katakana (ｶﾞ -> ガ).
    static QString toKatakana(const QString& text);
    // Katakana of either width becomes hiragana (ヴ -> ゔ); the long-vowel mark stays.
    static QString toHiragana(const QString& text);
    // Kana of any form becomes half-width katakana; a voiced sound comes apart into the base
    // letter and its mark (ガ -> ｶﾞ); the full-width space becomes a half-width one.
    static QString toHalfWidth(const QString& text);
    // The text in the given form (0, 1 or 2; anything else counts as 0).
    static QString inForm(const QString& text, int form);

    // Whether the text is not empty and holds only kana of any form, the long-vowel mark,
    // the middle dot and blanks: what a reading consists of.
    static bool isReading(const QString& text);
};
