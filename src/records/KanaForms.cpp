/*
 * Converts Japanese kana text between full-width katakana, hiragana and half-width katakana, and
 * tests whether a text is a reading. Full-width katakana is the hub: toHiragana and toHalfWidth
 * both start from toKatakana's output, so any form can be turned into any other. Half-width and
 * full-width letters are matched by position in two parallel tables. Voiced letters are joined or
 * split with Unicode normalisation rather than listed.
 */
#include "records/KanaForms.h"

namespace {

// Each character of kFull must sit at the same index as its counterpart in kHalf; both conversion
// directions depend on that pairing.
const QString kFull =
    QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
                   "ヤユヨラリルレロワヲンァィゥェォッャュョー・「」、。");
const QString kHalf = QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓ"
                                     "ﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｯｬｭｮｰ･｢｣､｡");

// Covers the whole half-width katakana block, including its punctuation and the two sound marks.
bool isHalfWidthKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

bool isHiragana(char16_t c)
{
    return c >= 0x3041 && c <= 0x3096;
}

bool isFullKatakana(char16_t c)
{
    return c >= 0x30A1 && c <= 0x30F6;
}

} // namespace

QString KanaForms::toKatakana(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isHiragana(c)) {
            // Hiragana letters and full-width katakana letters lie a fixed 0x60 apart in Unicode.
            out += QChar(static_cast<char16_t>(c + 0x60));
        } else if (isHalfWidthKana(c) && c != 0xFF9E && c != 0xFF9F) {
            const qsizetype k = kHalf.indexOf(QChar(c));
            QString letter = k >= 0 ? QString(kFull.at(k)) : QString(QChar(c));
            // A following sound mark joins the letter it belongs to (ｶﾞ -> ガ, ﾊﾟ -> パ).
            if (i + 1 < text.size()) {
                const char16_t mark = text.at(i + 1).unicode();
                if (mark == 0xFF9E || mark == 0xFF9F) {
                    const QString joined = (letter + QChar(mark == 0xFF9E ? 0x3099 : 0x309A))
                                               .normalized(QString::NormalizationForm_C);
                    // NFC gives a single character only when the letter has a voiced or
                    // semi-voiced form. Otherwise the mark is left for the next pass of the loop,
                    // which turns it into a spacing mark.
                    if (joined.size() == 1) {
                        letter = joined;
                        ++i;
                    } else if (letter == QStringLiteral("ウ") && mark == 0xFF9E) {
                        letter = QStringLiteral("ヴ");
                        ++i;
                    }
                }
            }
            out += letter;
        } else if (c == 0xFF9E) {
            // A mark with no letter before it becomes the full-width spacing form.
            out += QChar(0x309B);
        } else if (c == 0xFF9F) {
            out += QChar(0x309C);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString KanaForms::toHiragana(const QString& text)
{
    QString s = toKatakana(text);
    for (QChar& c : s) {
        // The range stops before ー and before ヷ to ヺ, so those stay katakana.
        if (isFullKatakana(c.unicode()))
            c = QChar(static_cast<char16_t>(c.unicode() - 0x60));
    }
    return s;
}

QString KanaForms::toHalfWidth(const QString& text)
{
    // Voiced sounds come apart into the base letter and its mark (ガ -> カ + ゛).
    const QString decomposed = toKatakana(text).normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        // The combining mark from decomposition and the spacing mark from a lone sound mark both
        // map to the same half-width mark.
        if (c.unicode() == 0x3099 || c.unicode() == 0x309B) {
            out += QChar(0xFF9E);
        } else if (c.unicode() == 0x309A || c.unicode() == 0x309C) {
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

QString KanaForms::inForm(const QString& text, int form)
{
    switch (form) {
    case 1:
        return toHiragana(text);
    case 2:
        return toHalfWidth(text);
    default:
        return toKatakana(text);
    }
}

bool KanaForms::isReading(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // This katakana range goes past the one used for hiragana conversion and includes ヷ to ヺ.
        // A text made only of blanks passes, since only a non-blank character can fail the test.
        const bool kana = isHiragana(c) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC ||
                          c == 0x30FB || c == 0x309B || c == 0x309C || c == 0x3099 || c == 0x309A ||
                          (c >= 0xFF66 && c <= 0xFF9F) || c == 0xFF65;
        if (!kana && c != 0x3000 && c != u' ')
            return false;
    }
    return true;
}
