#include "app/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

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

} // namespace

QByteArray encode(const QString& text)
{
    QStringEncoder enc(kCodePage);
    if (!enc.isValid())
        return text.toLocal8Bit();
    QByteArray out = enc.encode(text);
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
    QStringEncoder& enc = strictEncoder();
    out = enc.encode(text);
    if (!enc.hasError())
        return true;
    // A converter that met an error is not to be trusted with the next text.
    strictEncoder(true);
    if (firstBad) {
        // Find the character: the first code point that does not come back as itself.
        firstBad->clear();
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString one = text.mid(i, n);
            if (decode(encode(one)) != one) {
                *firstBad = one;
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
