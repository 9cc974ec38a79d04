/*
 * Every factory ends in fromBytes. It picks the format by the "BM" prefix, decodes the bytes and
 * keeps them only when decoding succeeds, so a picture that is not null always has both bytes and
 * image.
 */
#include "data/Picture.h"

#include "data/JpegCodec.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

Picture Picture::fromBytes(const QByteArray& bytes)
{
    Picture p;
    if (bytes.startsWith("BM")) {
        p.m_image = QImage::fromData(bytes, "BMP");
        p.m_format = Format::Bmp;
    } else {
        p.m_image = JpegCodec::decode(bytes);
        p.m_format = Format::Jpeg;
    }
    // A picture that fails to decode is returned as the default: Format::None and no bytes.
    if (p.m_image.isNull())
        return {};
    p.m_bytes = bytes;
    return p;
}

Picture Picture::fromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(f.readAll());
}

Picture Picture::fromImageFile(const QString& path)
{
    Picture p = fromFile(path);
    if (!p.isNull())
        return p;
    // Qt's readers are tried only when the file is neither a readable BMP nor a readable JPEG.
    QImage image(path);
    if (image.isNull())
        return {};
    // JPEG has no alpha channel, so transparent parts are drawn over white first.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return jpegOf(image);
}

Picture Picture::bmpOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP"))
        return {};
    return fromBytes(bytes);
}

Picture Picture::jpegOf(const QImage& image, int quality)
{
    // For a null image, encode returns empty bytes and fromBytes then yields a null picture.
    return fromBytes(JpegCodec::encode(image, quality));
}
