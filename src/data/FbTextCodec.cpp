/*
 * Converts texts between QString and the bytes of the attachment. Texts are UTF-8 except where the
 * codec is Cp932 and the column's character set is NONE or ASCII; those go through AnsiText as
 * CP932. Both decode paths append all-ASCII bytes as Latin-1 directly. decodeMessageText chooses
 * an encoding for the texts the engine quotes in its messages.
 */
#include "data/FbTextCodec.h"

#include "app/AnsiText.h"
#include "data/FbError.h"

#include <QStringDecoder>
#include <ibase.h>

namespace {

void appendUtf8(QString& out, QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(p[i]) < 0x80;
    if (ascii) {
        out.append(QLatin1StringView(p, n));
        return;
    }
    // No more UTF-16 units than bytes; decoded straight into the text.
    const qsizetype at = out.size();
    if (out.capacity() < at + n)
        out.reserve(std::max(at + n, 2 * out.capacity()));
    out.resize(at + n);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* end = decoder.appendToBuffer(out.data() + at, bytes);
    out.resize(end - out.constData());
}

} // namespace

QByteArray FbTextCodec::encode(const QString& text, unsigned charset) const
{
    if (!cp932For(charset))
        return text.toUtf8();
    QByteArray out;
    QString bad;
    // The thrown error carries isc_transliteration_failed, so a caller sees the same code the
    // engine uses for a failed transliteration.
    if (!AnsiText::encodeStrict(text, out, &bad)) {
        throw FbError(
            QStringLiteral("「%1」はデータベースの文字コード (Shift-JIS) で保存できない文字"
                           "です。この文字を使わずに入力してください。")
                .arg(bad),
            isc_transliteration_failed);
    }
    return out;
}

QString FbTextCodec::decode(QByteArrayView bytes, unsigned charset) const
{
    QString out;
    appendDecoded(out, bytes, charset);
    return out;
}

void FbTextCodec::appendDecoded(QString& out, QByteArrayView bytes, unsigned charset) const
{
    if (!cp932For(charset)) {
        appendUtf8(out, bytes);
        return;
    }
    bool ascii = true;
    for (qsizetype i = 0; i < bytes.size() && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii)
        out.append(QLatin1StringView(bytes.data(), bytes.size()));
    else
        out.append(AnsiText::decodeStrict(bytes));
}

QString FbTextCodec::decodeMessageText(QByteArrayView bytes) const
{
    if (m_kind == Kind::Utf8)
        return QString::fromUtf8(bytes);
    // Passing kNone decodes as CP932 here, because m_kind is Cp932.
    const QString text = decode(bytes, kNone);
    // Names from the system tables are UTF-8. If the CP932 reading produced U+FFFD and the bytes
    // are valid UTF-8, the UTF-8 reading is used instead.
    if (text.contains(QChar::ReplacementCharacter) && AnsiText::isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return text;
}
