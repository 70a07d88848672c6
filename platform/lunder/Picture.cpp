#include "Picture.h"

#include "Frame.h"

#include <QBuffer>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace lunder {

Scaler::~Scaler()
{
    sws_freeContext(m_context);
}

QImage Scaler::toImage(const std::uint8_t* i420, int width, int height, QRect crop, QSize target)
{
    if (!i420 || width <= 0 || height <= 0)
        return QImage();
    const QRect whole(0, 0, width, height);
    crop = crop.isEmpty() ? whole : crop.intersected(whole);
    if (crop.isEmpty())
        crop = whole;
    // Chroma is subsampled: start the crop on even coordinates so that the planes stay aligned.
    crop.setLeft(crop.left() & ~1);
    crop.setTop(crop.top() & ~1);
    if (target.isEmpty())
        target = crop.size();

    m_context =
        sws_getCachedContext(m_context, crop.width(), crop.height(), AV_PIX_FMT_YUV420P, target.width(),
                             target.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_context)
        return QImage();

    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    const std::uint8_t* y = i420;
    const std::uint8_t* u = y + std::size_t(width) * height;
    const std::uint8_t* v = u + std::size_t(cw) * ch;
    const std::uint8_t* src[4] = {y + std::size_t(crop.top()) * width + crop.left(),
                                  u + std::size_t(crop.top() / 2) * cw + crop.left() / 2,
                                  v + std::size_t(crop.top() / 2) * cw + crop.left() / 2, nullptr};
    const int srcStride[4] = {width, cw, cw, 0};

    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_context, src, srcStride, 0, crop.height(), dst, dstStride) <= 0)
        return QImage();
    return image;
}

bool isI420(std::size_t size, long width, long height)
{
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
           size >= Frame::i420Bytes(int(width), int(height));
}

bool encodePicture(const std::uint8_t* i420, int width, int height, bool jpeg, QByteArray* out)
{
    Scaler scaler;
    const QImage image = scaler.toImage(i420, width, height, QRect(), QSize());
    if (image.isNull())
        return false;
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    if (jpeg)
        return image.save(&buffer, "JPG", 90);
    return image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
}

} // namespace lunder
