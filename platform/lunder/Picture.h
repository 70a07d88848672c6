// Picture conversions: I420 to an RGB image (crop and scale through libswscale), and snapshot
// encoding to JPEG or BMP.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>

struct SwsContext;

namespace lunder {

// Keeps one libswscale context per user; not thread-safe.
class Scaler
{
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler();

    // The crop of an I420 picture (whole picture when crop is empty) scaled to target (crop size
    // when target is empty) as Format_RGB32. Null image on failure.
    QImage toImage(const std::uint8_t* i420, int width, int height, QRect crop, QSize target);

private:
    SwsContext* m_context = nullptr;
};

// True when size bytes can hold an I420 picture of width x height.
bool isI420(std::size_t size, long width, long height);

// The whole picture as a JPEG or 24-bit BMP file image.
bool encodePicture(const std::uint8_t* i420, int width, int height, bool jpeg, QByteArray* out);

} // namespace lunder
