#include "data/JpegCodec.h"

#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}

// Decompression state that is destroyed on every way out, including the error jump.
struct Decompress
{
    jpeg_decompress_struct info{};
    ErrorManager err{};
    Decompress()
    {
        info.err = jpeg_std_error(&err.base);
        err.base.error_exit = onError;
        err.base.emit_message = onMessage;
        jpeg_create_decompress(&info);
    }
    ~Decompress() { jpeg_destroy_decompress(&info); }
    Decompress(const Decompress&) = delete;
    Decompress& operator=(const Decompress&) = delete;
};

struct Compress
{
    jpeg_compress_struct info{};
    ErrorManager err{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    Compress()
    {
        info.err = jpeg_std_error(&err.base);
        err.base.error_exit = onError;
        err.base.emit_message = onMessage;
        jpeg_create_compress(&info);
    }
    ~Compress()
    {
        jpeg_destroy_compress(&info);
        std::free(out);
    }
    Compress(const Compress&) = delete;
    Compress& operator=(const Compress&) = delete;
};

// The work between setjmp and the end of decoding lives in a function of its own holding no
// objects with destructors, as longjmp requires.
bool decodeInto(Decompress& d, const QByteArray& bytes, QImage& image)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // The header may claim any size: what Qt's own image readers refuse (their allocation
    // limit) is refused before anything is allocated, so a damaged picture cannot take
    // gigabytes of memory.
    const qint64 size = qint64(d.info.image_width) * d.info.image_height * 3;
    const int limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && size > qint64(limitMb) * 1024 * 1024)
        return false;
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    image = QImage(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull())
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

bool encodeFrom(Compress& c, const QImage& rgb, int quality)
{
    if (setjmp(c.err.jump))
        return false;
    jpeg_mem_dest(&c.info, &c.out, &c.outSize);
    c.info.image_width = static_cast<JDIMENSION>(rgb.width());
    c.info.image_height = static_cast<JDIMENSION>(rgb.height());
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

} // namespace

QImage JpegCodec::decode(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return {};
    Decompress d;
    QImage image;
    if (!decodeInto(d, bytes, image))
        return {};
    return image;
}

QByteArray JpegCodec::encode(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Compress c;
    if (!encodeFrom(c, rgb, quality))
        return {};
    return QByteArray(reinterpret_cast<const char*>(c.out), static_cast<qsizetype>(c.outSize));
}
