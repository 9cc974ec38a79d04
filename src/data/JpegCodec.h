#pragma once

#include <QByteArray>
#include <QImage>

// JPEG decoding and encoding with libjpeg-turbo (the program does not rely on an image
// plugin of Qt for JPEG).
class JpegCodec
{
public:
    // A null image when the bytes are not a JPEG image the library can read.
    static QImage decode(const QByteArray& bytes);
    // Empty when the image is null.
    static QByteArray encode(const QImage& image, int quality = 90);
};
