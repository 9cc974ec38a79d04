#pragma once

#include <QString>

// The forms in which the searches compare texts, so that a text is found however it was
// typed: hiragana and katakana alike, half-width katakana (with its sound marks, ﾀﾞ = ダ) as
// full-width, full-width letters, digits and signs as ASCII, upper case as lower case, and the
// long-vowel mark in any of the forms typed for it. Numbers compare without hyphens, blanks
// and brackets, "+81" as the leading 0 (foldPhoneNumber).
//
// Both sides go through the same folding: the stored value and the typed text.
namespace SearchFold {

// A name, reading, address, subject, content or any other text.
QString text(const QString& value);
// A telephone, fax or postal number.
QString number(const QString& value);

} // namespace SearchFold
