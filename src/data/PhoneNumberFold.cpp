#include "data/PhoneNumberFold.h"

namespace {

// Characters that separate the groups of a number as people write it.
bool isSeparator(char16_t c)
{
    switch (c) {
    case u'-':
    case u' ':
    case u'.':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'/':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2015: // horizontal bar
    case 0x2212: // minus sign
    case 0x2500: // box drawing line, typed for a dash
    case 0x30FC: // long-vowel mark, typed for a dash in kana mode
    case 0xFF70: // half-width long-vowel mark
    case 0x30FB: // katakana middle dot
    case 0xFF65: // half-width middle dot
    case 0x3000: // ideographic space
    case 0x00A0:
    case u'\t':
        return true;
    default:
        return false;
    }
}

} // namespace

QString foldPhoneNumber(const QString& number)
{
    QString out;
    out.reserve(number.size());
    for (const QChar ch : number) {
        char16_t c = ch.unicode();
        // Full-width ASCII forms (０-９, （）, ＋, －) to ASCII.
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFEE0);
        if (isSeparator(c))
            continue;
        out += QChar(c);
    }
    if (out.startsWith(QLatin1String("+81"))) {
        out.remove(0, 3);
        if (!out.startsWith(QLatin1Char('0')))
            out.prepend(QLatin1Char('0'));
    }
    return out;
}
