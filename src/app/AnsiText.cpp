#include "app/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace AnsiText {

QByteArray encode(const QString& text)
{
    QStringEncoder enc("windows-31j");
    if (!enc.isValid())
        return text.toLocal8Bit();
    QByteArray out = enc.encode(text);
    return out;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder dec("windows-31j");
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    QString out = dec.decode(bytes);
    return out;
}

qsizetype byteLength(const QString& text)
{
    return encode(text).size();
}

} // namespace AnsiText
