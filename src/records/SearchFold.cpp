#include "records/SearchFold.h"

#include "data/PhoneNumberFold.h"
#include "records/KanaForms.h"

#include <algorithm>

namespace {

// The forms typed for the long-vowel mark: the mark itself (full and half width), the
// hyphens and dashes an input method or a keyboard gives in its place.
bool isLongVowelForm(char16_t c)
{
    switch (c) {
    case u'-':
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
    case 0x2500:
    case 0x30FC:
    case 0xFF70:
        return true;
    default:
        return false;
    }
}

bool needsKanaForms(char16_t c)
{
    // Katakana and half-width katakana (hiragana is the folded form already).
    return (c >= 0x30A1 && c <= 0x30FF) || (c >= 0xFF61 && c <= 0xFF9F);
}

// Characters folding leaves as they are: ASCII other than capitals and "-", hiragana
// (without the sound marks written apart) and the common ideographs.
bool keptAsIs(char16_t c)
{
    if (c < 0x80)
        return !(c >= u'A' && c <= u'Z') && c != u'-';
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x4E00 && c <= 0x9FFF);
}

} // namespace

namespace SearchFold {

QString text(const QString& value)
{
    // Most names, addresses and contents need nothing: no copy then.
    if (std::all_of(value.cbegin(), value.cend(), [](QChar c) { return keptAsIs(c.unicode()); }))
        return value;
    QString out;
    out.reserve(value.size());
    bool kana = false;
    bool combining = false;
    for (const QChar ch : value) {
        char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII forms
            c = static_cast<char16_t>(c - 0xFEE0);
        else if (c == 0x3000)
            c = u' ';
        if (c == 0x3099 || c == 0x309A)
            combining = true;
        if (needsKanaForms(c))
            kana = true;
        if (isLongVowelForm(c)) {
            out += QChar(0x30FC);
            continue;
        }
        out += QChar(c).toCaseFolded();
    }
    // A sound mark written apart from its letter (か + U+3099) joins it.
    if (combining)
        out = out.normalized(QString::NormalizationForm_C);
    if (kana)
        out = KanaForms::toHiragana(out);
    return out;
}

QString number(const QString& value)
{
    return foldPhoneNumber(value);
}

} // namespace SearchFold
