#include "Picture.h"

#include "Frame.h"

#include <QBuffer>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace lunder {

namespace {

// Output samples [x, dw) of one row of a halved plane: the mean of each 2x2 block (of the two rows
// first, then of the two columns, each rounded up); a block that runs past the last column repeats it.
void halveRowTail(const std::uint8_t* a, const std::uint8_t* b, int sw, std::uint8_t* out, int x, int dw)
{
    for (; x < dw; ++x) {
        const int c0 = std::min(2 * x, sw - 1);
        const int c1 = std::min(2 * x + 1, sw - 1);
        // Rounded as the vector paths round, so that a picture halves the same whatever its width.
        const int left = (a[c0] + b[c0] + 1) >> 1;
        const int right = (a[c1] + b[c1] + 1) >> 1;
        out[x] = std::uint8_t((left + right + 1) >> 1);
    }
}

#ifdef __SSE2__
int halveRowSse2(const std::uint8_t* a, const std::uint8_t* b, int sw, std::uint8_t* out, int dw)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    int x = 0;
    for (; x + 16 <= dw && 2 * (x + 16) <= sw; x += 16) {
        const __m128i v0 = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x)));
        const __m128i v1 = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 16)));
        const __m128i h0 = _mm_avg_epu16(_mm_and_si128(v0, low), _mm_srli_epi16(v0, 8));
        const __m128i h1 = _mm_avg_epu16(_mm_and_si128(v1, low), _mm_srli_epi16(v1, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(h0, h1));
    }
    return x;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define KV_HALVE_AVX2 1
// The same with 32 output samples a step: the halvings read a whole decoded picture that has
// mostly left the caches, and wider loads keep more of it on the way.
__attribute__((target("avx2"))) int halveRowAvx2(const std::uint8_t* a, const std::uint8_t* b, int sw,
                                                std::uint8_t* out, int dw)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int x = 0;
    for (; x + 32 <= dw && 2 * (x + 32) <= sw; x += 32) {
        const __m256i v0 = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 2 * x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * x)));
        const __m256i v1 =
            _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 2 * x + 32)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * x + 32)));
        const __m256i h0 = _mm256_avg_epu16(_mm256_and_si256(v0, low), _mm256_srli_epi16(v0, 8));
        const __m256i h1 = _mm256_avg_epu16(_mm256_and_si256(v1, low), _mm256_srli_epi16(v1, 8));
        // The pack works within 128-bit lanes: put the four 64-bit quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(h0, h1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    return x;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// Whether the display halves a picture of this size once more for target.
bool halvesFurther(int width, int height, QSize target)
{
    return width / 2 >= target.width() && height / 2 >= target.height() && width >= 4 && height >= 4;
}

// A size at or a little above target: the paint stretches it without a visible change.
bool closeAbove(int size, int target)
{
    return size >= target && size - target <= std::max(2, target / 32);
}

} // namespace

void halvePlane(const std::uint8_t* src, int sw, int sh, int stride, std::uint8_t* dst, int dw, int dh)
{
#ifdef KV_HALVE_AVX2
    const bool avx2 = haveAvx2();
#endif
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* a = src + std::size_t(std::min(2 * y, sh - 1)) * std::size_t(stride);
        const std::uint8_t* b = src + std::size_t(std::min(2 * y + 1, sh - 1)) * std::size_t(stride);
        std::uint8_t* out = dst + std::size_t(y) * std::size_t(dw);
        int x = 0;
#ifdef KV_HALVE_AVX2
        if (avx2)
            x = halveRowAvx2(a, b, sw, out, dw);
#endif
#ifdef __SSE2__
        x += halveRowSse2(a + 2 * x, b + 2 * x, sw - 2 * x, out + x, dw - x);
#endif
        halveRowTail(a, b, sw, out, x, dw);
    }
}

Scaler::~Scaler()
{
    sws_freeContext(m_context);
}

void Scaler::release()
{
    // The context stays: it is small, and making it again would slow each restart of a port.
    for (std::vector<std::uint8_t>& buffer : m_halves)
        std::vector<std::uint8_t>().swap(buffer);
    for (QImage& image : m_images)
        image = QImage();
    m_nextImage = 0;
}

Scaler::Planes Scaler::i420Planes(const std::uint8_t* i420, int width, int height)
{
    Planes planes;
    if (!i420 || width <= 0 || height <= 0)
        return planes;
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    planes.data[0] = i420;
    planes.data[1] = i420 + std::size_t(width) * std::size_t(height);
    planes.data[2] = planes.data[1] + std::size_t(cw) * std::size_t(ch);
    planes.stride[0] = width;
    planes.stride[1] = cw;
    planes.stride[2] = cw;
    planes.width = width;
    planes.height = height;
    return planes;
}

// Narrows the planes to the crop (whole picture when the crop is empty or outside it).
bool Scaler::cropPlanes(Planes* planes, QRect crop)
{
    if (!planes->data[0] || !planes->data[1] || !planes->data[2] || planes->width <= 0 || planes->height <= 0)
        return false;
    const QRect whole(0, 0, planes->width, planes->height);
    crop = crop.isEmpty() ? whole : crop.intersected(whole);
    if (crop.isEmpty())
        crop = whole;
    // Chroma is subsampled: start the crop on even coordinates so that the planes stay aligned.
    crop.setLeft(crop.left() & ~1);
    crop.setTop(crop.top() & ~1);
    for (int p = 0; p < 3; ++p) {
        const int x = p == 0 ? crop.left() : crop.left() / 2;
        const int y = p == 0 ? crop.top() : crop.top() / 2;
        planes->data[p] += std::size_t(y) * std::size_t(planes->stride[p]) + std::size_t(x);
    }
    planes->width = crop.width();
    planes->height = crop.height();
    return true;
}

Scaler::Planes Scaler::halve(const Planes& in, std::vector<std::uint8_t>* buffer)
{
    // An odd last row or column is averaged with itself, so that the picture keeps its edges.
    Planes out;
    out.width = (in.width + 1) / 2;
    out.height = (in.height + 1) / 2;
    const int cw = (out.width + 1) / 2;
    const int ch = (out.height + 1) / 2;
    const std::size_t lumaBytes = std::size_t(out.width) * std::size_t(out.height);
    const std::size_t chromaBytes = std::size_t(cw) * std::size_t(ch);
    buffer->resize(lumaBytes + 2 * chromaBytes);
    std::uint8_t* planes[3] = {buffer->data(), buffer->data() + lumaBytes,
                               buffer->data() + lumaBytes + chromaBytes};
    halvePlane(in.data[0], in.width, in.height, in.stride[0], planes[0], out.width, out.height);
    for (int p = 1; p < 3; ++p)
        halvePlane(in.data[p], (in.width + 1) / 2, (in.height + 1) / 2, in.stride[p], planes[p], cw, ch);
    for (int p = 0; p < 3; ++p) {
        out.data[p] = planes[p];
        out.stride[p] = p == 0 ? out.width : cw;
    }
    return out;
}

QImage Scaler::convert(const Planes& in, QSize target)
{
    if (target.isEmpty())
        return QImage();
    m_context =
        sws_getCachedContext(m_context, in.width, in.height, AV_PIX_FMT_YUV420P, target.width(),
                             target.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_context)
        return QImage();
    QImage& image = takeImage(target);
    if (image.isNull())
        return QImage();
    std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    const std::uint8_t* src[4] = {in.data[0], in.data[1], in.data[2], nullptr};
    const int srcStride[4] = {in.stride[0], in.stride[1], in.stride[2], 0};
    if (sws_scale(m_context, src, srcStride, 0, in.height, dst, dstStride) <= 0)
        return QImage();
    return image;
}

// An image of that size that nobody else holds any more (so writing it copies nothing), else a new
// one in the place of the oldest.
QImage& Scaler::takeImage(QSize size)
{
    for (QImage& image : m_images)
        if (image.size() == size && image.isDetached())
            return image;
    QImage* slot = nullptr;
    for (QImage& image : m_images)
        if (!slot && (image.isNull() || image.isDetached()))
            slot = &image;
    if (!slot) {
        slot = &m_images[m_nextImage];
        m_nextImage = (m_nextImage + 1) % m_images.size();
    }
    *slot = QImage(size, QImage::Format_RGB32);
    return *slot;
}

QImage Scaler::toImage(const std::uint8_t* i420, int width, int height, QRect crop, QSize target)
{
    Planes planes = i420Planes(i420, width, height);
    if (!cropPlanes(&planes, crop))
        return QImage();
    return convert(planes, target.isEmpty() ? QSize(planes.width, planes.height) : target);
}

QImage Scaler::toDisplay(const std::uint8_t* i420, int width, int height, QRect crop, QSize target,
                         const std::uint8_t* reduced, int reducedLevel)
{
    const Planes planes = i420Planes(i420, width, height);
    return toDisplay(planes.data, planes.stride, width, height, crop, target, reduced, reducedLevel);
}

int Scaler::halvingsFor(int width, int height, QSize target)
{
    if (target.isEmpty())
        return 0;
    int halvings = 0;
    while (halvesFurther(width, height, target)) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        ++halvings;
    }
    return halvings;
}

QImage Scaler::toDisplay(const std::uint8_t* const data[3], const int stride[3], int width, int height,
                         QRect crop, QSize target, const std::uint8_t* reduced, int reducedLevel)
{
    Planes planes;
    for (int p = 0; p < 3; ++p) {
        planes.data[p] = data[p];
        planes.stride[p] = stride[p];
    }
    planes.width = width;
    planes.height = height;
    if (!cropPlanes(&planes, crop))
        return QImage();
    if (target.isEmpty())
        target = QSize(planes.width, planes.height);
    const bool whole = planes.width == width && planes.height == height;
    if (reduced && reducedLevel > 0 && whole && reducedLevel <= halvingsFor(width, height, target)) {
        int w = width;
        int h = height;
        for (int j = 0; j < reducedLevel; ++j) {
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
        planes = i420Planes(reduced, w, h);
    }
    std::size_t buffer = 0;
    while (halvesFurther(planes.width, planes.height, target)) {
        planes = halve(planes, &m_halves[buffer]);
        buffer ^= 1;
    }
    // Odd widths take libswscale's slow path: leave out the last column.
    if (planes.width > 2 && planes.width % 2 != 0)
        --planes.width;
    // An even width at or above the target's: a picture narrower than its surface would be stretched
    // on the GUI thread at every paint, where one a pixel wider is painted as it is.
    const int evenWidth = std::max(2, (target.width() + 1) & ~1);
    if (closeAbove(planes.width, evenWidth) && closeAbove(planes.height, target.height()))
        return convert(planes, QSize(planes.width, planes.height)); // colour conversion only
    return convert(planes, QSize(evenWidth, target.height()));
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
