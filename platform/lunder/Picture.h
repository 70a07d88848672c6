// Picture conversions: I420 to an RGB image (crop and scale through libswscale), and snapshot
// encoding to JPEG or BMP.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

namespace lunder {

// Keeps one libswscale context, halving buffers and a few recycled images per user; not
// thread-safe.
class Scaler
{
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler();

    // The crop of an I420 picture (whole picture when crop is empty) scaled to exactly target
    // (crop size when target is empty) as Format_RGB32. Null image on failure.
    QImage toImage(const std::uint8_t* i420, int width, int height, QRect crop, QSize target);

    // The crop made about target's size for painting, as cheaply as a good picture allows: whole
    // halvings of the planes (box filter) first, then libswscale at an even width (odd widths take
    // its slow path). The result is never smaller than target: a pixel or two larger (painted as it
    // is), or up to about 3 % larger when a halving lands that close (the paint stretches it). Null
    // image on failure.
    // reduced, when given, is the picture already halved reducedLevel times (tightly packed I420,
    // as halvePlane halves each plane): the halvings start from it when the whole picture is shown
    // at least that small.
    QImage toDisplay(const std::uint8_t* i420, int width, int height, QRect crop, QSize target,
                     const std::uint8_t* reduced = nullptr, int reducedLevel = 0);
    // The same from planes of any stride (a decoder's own picture).
    QImage toDisplay(const std::uint8_t* const data[3], const int stride[3], int width, int height,
                     QRect crop, QSize target, const std::uint8_t* reduced = nullptr, int reducedLevel = 0);
    // Frees the buffers and the images kept for the next picture.
    void release();
    // How many times toDisplay halves the whole of a width x height picture for target.
    static int halvingsFor(int width, int height, QSize target);

private:
    struct Planes
    {
        const std::uint8_t* data[3] = {nullptr, nullptr, nullptr};
        int stride[3] = {0, 0, 0};
        int width = 0; // luma; chroma planes are (width + 1) / 2 by (height + 1) / 2
        int height = 0;
    };
    static Planes i420Planes(const std::uint8_t* i420, int width, int height);
    static bool cropPlanes(Planes* planes, QRect crop);
    Planes halve(const Planes& in, std::vector<std::uint8_t>* buffer);
    QImage convert(const Planes& in, QSize target);
    QImage& takeImage(QSize size);

    SwsContext* m_context = nullptr;
    std::array<std::vector<std::uint8_t>, 2> m_halves;
    std::array<QImage, 3> m_images; // handed out; reused once nobody else holds them
    std::size_t m_nextImage = 0;
};

// One plane at half size (dw = (sw + 1) / 2 by dh = (sh + 1) / 2), each output sample the rounded
// mean of a 2x2 block (the mean of the two rows first, then of the two columns); a block that runs
// past the last row or column repeats the edge.
void halvePlane(const std::uint8_t* src, int sw, int sh, int stride, std::uint8_t* dst, int dw, int dh);

// True when size bytes can hold an I420 picture of width x height.
bool isI420(std::size_t size, long width, long height);

// The whole picture as a JPEG or 24-bit BMP file image.
[[nodiscard]] bool encodePicture(const std::uint8_t* i420, int width, int height, bool jpeg, QByteArray* out);

} // namespace lunder
