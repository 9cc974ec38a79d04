#include "app/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace AnsiText {

namespace {

constexpr char kCodePage[] = "windows-31j";

// One converter of each direction per thread: opening one costs more than converting a name.
// A converter that met an error is made anew in place (`fresh`): one assigned over the old
// (operator=) no longer reports errors, so every later text would be taken with substitutes.
thread_local std::optional<QStringEncoder> t_encoder;
thread_local std::optional<QStringDecoder> t_decoder;

QStringEncoder& strictEncoder(bool fresh = false)
{
    if (fresh || !t_encoder)
        t_encoder.emplace(kCodePage, QStringEncoder::Flag::Stateless);
    return *t_encoder;
}

QStringDecoder& strictDecoder(bool fresh = false)
{
    if (fresh || !t_decoder)
        t_decoder.emplace(kCodePage, QStringDecoder::Flag::Stateless);
    return *t_decoder;
}

// The JIS form and the form the code page maps, sorted by the first.
constexpr std::pair<char16_t, char16_t> kWindowsForms[] = {
    {u'\u00A2', u'\uFFE0'}, // ¢ CENT SIGN
    {u'\u00A3', u'\uFFE1'}, // £ POUND SIGN
    {u'\u00A6', u'\uFFE4'}, // ¦ BROKEN BAR
    {u'\u00AC', u'\uFFE2'}, // ¬ NOT SIGN
    {u'\u2014', u'\u2015'}, // — EM DASH
    {u'\u2016', u'\u2225'}, // ‖ DOUBLE VERTICAL LINE
    {u'\u203E', u'\uFFE3'}, // ‾ OVERLINE
    {u'\u2212', u'\uFF0D'}, // − MINUS SIGN
    {u'\u301C', u'\uFF5E'}, // 〜 WAVE DASH
};

char16_t windowsForm(char16_t c)
{
    if (c < 0xA2)
        return c;
    for (const auto& [jis, ms] : kWindowsForms) {
        if (jis == c)
            return ms;
    }
    return c;
}

} // namespace

bool hasWindowsForm(QChar c)
{
    return windowsForm(c.unicode()) != c.unicode();
}

void toWindowsForms(QString& text)
{
    const auto begin = text.cbegin();
    const auto first = std::find_if(begin, text.cend(), hasWindowsForm);
    if (first == text.cend())
        return;
    for (qsizetype i = first - begin; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char16_t ms = windowsForm(c);
        if (ms != c)
            text[i] = QChar(ms);
    }
}

QByteArray encode(const QString& text)
{
    QStringEncoder enc(kCodePage);
    if (!enc.isValid())
        return text.toLocal8Bit();
    QString forms = text;
    toWindowsForms(forms);
    QByteArray out = enc.encode(forms);
    return out;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder dec(kCodePage);
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    QString out = dec.decode(bytes);
    return out;
}

qsizetype byteLength(const QString& text)
{
    return encode(text).size();
}

bool encodeStrict(const QString& text, QByteArray& out, QString* firstBad)
{
    QString forms = text;
    toWindowsForms(forms);
    QStringEncoder& enc = strictEncoder();
    out = enc.encode(forms);
    if (!enc.hasError())
        return true;
    // A converter that met an error is not to be trusted with the next text.
    strictEncoder(true);
    if (firstBad) {
        // Find the character: the first code point the converter refuses.
        firstBad->clear();
        for (qsizetype i = 0; i < forms.size();) {
            const qsizetype n = forms.at(i).isHighSurrogate() && i + 1 < forms.size() ? 2 : 1;
            QStringEncoder& one = strictEncoder();
            const QByteArray bytes = one.encode(QStringView(forms).sliced(i, n));
            if (one.hasError()) {
                strictEncoder(true);
                *firstBad = text.mid(i, n);
                break;
            }
            i += n;
        }
    }
    return false;
}

QString decodeStrict(QByteArrayView bytes)
{
    QStringDecoder& dec = strictDecoder();
    QString out = dec.decode(bytes);
    // The converter puts U+001A (SUB) for what it cannot read; a SUB byte of the data stays.
    if (dec.hasError() && !bytes.contains('\x1a')) {
        if (out.contains(QChar(0x1a)))
            out.replace(QChar(0x1a), QChar::ReplacementCharacter);
        else
            out.append(QChar::ReplacementCharacter); // a lead byte cut off at the end
        strictDecoder(true);
    }
    return out;
}

bool isUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        int follow = 0;
        unsigned min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + follow >= n)
            return false;
        unsigned cp = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            const unsigned t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += 1 + follow;
    }
    return true;
}

} // namespace AnsiText
