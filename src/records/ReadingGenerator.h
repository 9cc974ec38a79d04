#pragma once

#include <QString>

// Makes the reading of a name from its written form with the morphological analyser MeCab
// and its IPA dictionary, for names that came in without kana typing (pasted, or from an
// input method that showed no kana). A dictionary reads common family names, given names and
// business words well and unusual names often wrongly: the result is a proposal the user can
// correct.
class ReadingGenerator
{
public:
    // Whether the analyser and its dictionary could be loaded (loaded on the first use).
    static bool available();

    // The reading in hiragana; blanks between words are kept as written, a company's legal
    // form (株式会社, 有限会社, (株), ...) is left out, and words the dictionary has no
    // reading for (letters, digits, unknown kanji) stay as written. Empty
    // for an empty name or when the analyser is not available.
    static QString reading(const QString& name);
    // The same in the given kana form (0 full-width katakana, 1 hiragana, 2 half-width).
    static QString reading(const QString& name, int kanaForm);
};
