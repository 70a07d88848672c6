#include "Gif.h"

#include <QPainter>
#include <QSet>

namespace gif {
namespace {

void put16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// LZW codes packed least significant bit first into 255-byte sub-blocks.
class BitWriter
{
public:
    void put(int code, int width)
    {
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray blocks()
    {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        m_bits = 0;
        m_count = 0;
        QByteArray out;
        for (int at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray chunk = m_bytes.mid(at, 255);
            out.append(char(chunk.size()));
            out.append(chunk);
        }
        out.append('\0');
        return out;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

// Palette of up to 256 colours, the most frequent first; the rest map to their nearest entry.
QVector<QRgb> buildPalette(const QVector<QImage>& frames)
{
    QHash<QRgb, int> counts;
    for (const QImage& frame : frames)
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                ++counts[line[x] | 0xff000000u];
        }
    QVector<QPair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({-it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end());
    QVector<QRgb> palette;
    for (int i = 0; i < byCount.size() && i < 256; ++i)
        palette << byCount[i].second;
    while (palette.size() < 256)
        palette << qRgb(0, 0, 0);
    return palette;
}

} // namespace

QByteArray encode(const QVector<QImage>& frames, const QColor& matte, int delayCs)
{
    QVector<QImage> flat;
    for (const QImage& frame : frames) {
        QImage opaque(frame.size(), QImage::Format_RGB32);
        opaque.fill(matte);
        QPainter p(&opaque);
        p.drawImage(0, 0, frame);
        p.end();
        flat << opaque;
    }
    const QVector<QRgb> palette = buildPalette(flat);
    const int width = flat.value(0).width();
    const int height = flat.value(0).height();

    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(char(0xf7)); // global colour table, 8 bits per entry, 256 entries
    out.append('\0');       // background colour index
    out.append('\0');       // square pixels
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop forever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    put16(out, 0);
    out.append('\0');

    for (const QImage& frame : flat) {
        const QImage indexed = frame.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x04)); // leave the frame in place, no transparency
        put16(out, delayCs);
        out.append('\0');
        out.append('\0');
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        out.append('\0');
        // Code size 8 with a clear code before every 254 pixels: every code stays 9 bits wide and the
        // decoder's table never grows, so no dictionary is needed (larger files, any reader decodes them).
        const int clear = 256;
        const int end = 257;
        out.append(char(8));
        BitWriter bits;
        int sinceClear = 254;
        for (int y = 0; y < height; ++y) {
            const uchar* line = indexed.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                if (sinceClear == 254) {
                    bits.put(clear, 9);
                    sinceClear = 0;
                }
                bits.put(line[x], 9);
                ++sinceClear;
            }
        }
        bits.put(end, 9);
        out.append(bits.blocks());
    }
    out.append(char(0x3b));
    return out;
}

} // namespace gif
