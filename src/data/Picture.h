#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture as the program stores it: the file image in its own format (a BMP file image or a
// JPEG), with the decoded image for display. A file image that starts with "BM" is a bitmap;
// anything else is read as a JPEG.
class Picture
{
public:
    enum class Format
    {
        None,
        Bmp,
        Jpeg
    };

    Picture() = default;
    // Decodes the bytes; the picture is null when they are no readable BMP or JPEG.
    static Picture fromBytes(const QByteArray& bytes);
    static Picture fromFile(const QString& path);
    // A picture file chosen by a user: a BMP or JPEG file is kept as it is; any other image
    // Qt reads (PNG, ...) is stored as a JPEG, transparent parts on white. Null when the file
    // is no readable image.
    static Picture fromImageFile(const QString& path);
    static Picture bmpOf(const QImage& image);
    static Picture jpegOf(const QImage& image, int quality = 90);

    bool isNull() const { return m_image.isNull(); }
    Format format() const { return m_format; }
    const QByteArray& bytes() const { return m_bytes; }
    const QImage& image() const { return m_image; }

private:
    QByteArray m_bytes;
    QImage m_image;
    Format m_format = Format::None;
};
