/*
 * Turns a hiragana reading into the other stored forms: toKatakana shifts each hiragana code point
 * into the katakana block, toHalfWidth runs that first and then maps letter by letter through two
 * parallel tables, and inForm picks one of the three by number.
 */
#include "KanaForms.h"

namespace {

const QString kFull =
    QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
                   "ヤユヨラリルレロワヲンァィゥェォッャュョー・");
// Kept in step with kFull: the character at index i here is the half-width form of kFull's
// character at i.
const QString kHalf = QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓ"
                                     "ﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｯｬｭｮｰ･");

} // namespace

QString KanaForms::toKatakana(const QString& hiragana)
{
    QString s = hiragana;
    for (QChar& c : s) {
        // Only the hiragana block moves (ぁ 0x3041 + 0x60 = ァ 0x30A1); every other character passes
        // through unchanged.
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096)
            c = QChar(static_cast<char16_t>(c.unicode() + 0x60));
    }
    return s;
}

QString KanaForms::toHalfWidth(const QString& text)
{
    // Voiced sounds come apart into the base letter and its mark (ガ -> カ + ゛).
    const QString decomposed = toKatakana(text).normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        // Decomposition leaves combining voiced and semi-voiced marks, which become the half-width
        // marks, so ガ ends as two characters.
        if (c.unicode() == 0x3099) {
            out += QChar(0xFF9E);
        } else if (c.unicode() == 0x309A) {
            out += QChar(0xFF9F);
        } else if (const qsizetype i = kFull.indexOf(c); i >= 0) {
            out += kHalf.at(i);
        } else if (c.unicode() == 0x3000) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

QString KanaForms::inForm(const QString& hiragana, int form)
{
    switch (form) {
    case 1:
        return hiragana;
    case 2:
        return toHalfWidth(hiragana);
    default:
        return toKatakana(hiragana);
    }
}
