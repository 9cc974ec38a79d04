#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How the texts of one attachment travel between the program and the database.
//
// A database of this program has the default character set UTF8 and is attached with the
// connection character set UTF8: texts go as UTF-8. A database written by an older edition has
// the default character set NONE (or ASCII): it holds Shift-JIS bytes as they were typed on
// Windows, so it is attached with the connection character set NONE and every text goes in
// and out as CP932 (Windows-31J) bytes. Only the Firebird wrapper uses this class.
class FbTextCodec
{
public:
    enum class Kind
    {
        Utf8,
        Cp932
    };

    // Firebird's numbers of the character sets the wrapper tells apart.
    static constexpr unsigned kNone = 0;
    static constexpr unsigned kOctets = 1;
    static constexpr unsigned kAscii = 2;
    static constexpr unsigned kUnicodeFss = 3;
    static constexpr unsigned kUtf8 = 4;

    explicit FbTextCodec(Kind kind = Kind::Utf8) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    // The connection character set to attach with.
    const char* connectionCharset() const { return m_kind == Kind::Cp932 ? "NONE" : "UTF8"; }
    // The character set to declare for a text bound where the statement expects no text.
    unsigned textCharset() const { return m_kind == Kind::Cp932 ? kNone : kUtf8; }

    // The bytes of a statement text. Throws FbError (a refused value) naming the first
    // character that the database's encoding cannot hold: nothing is stored in its place.
    QByteArray encodeStatement(const QString& text) const { return encode(text, kNone); }
    // The bytes of a value declared in the given character set.
    QByteArray encode(const QString& text, unsigned charset) const;
    // A value read from a column of the given character set. Bytes that are not text in the
    // database's encoding read as U+FFFD, so that writing the value back fails instead of
    // storing something else.
    QString decode(QByteArrayView bytes, unsigned charset) const;
    void appendDecoded(QString& out, QByteArrayView bytes, unsigned charset) const;
    // A text the engine quotes in a message: a value of the data or a piece of a statement
    // in the attachment's encoding, or a name from the system tables (UTF-8). Read in the
    // attachment's encoding where that is valid, else as UTF-8.
    QString decodeMessageText(QByteArrayView bytes) const;

private:
    bool cp932For(unsigned charset) const
    {
        return m_kind == Kind::Cp932 && (charset == kNone || charset == kAscii);
    }

    Kind m_kind;
};
