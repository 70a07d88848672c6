// Draws the installer's raster pictures at build time: the picture band behind every page's title
// bar, and the program icon as PNG and ICO rendered from its SVG.
//   pellinorart <icon.svg> <output folder>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Paints back to front: sky, light spots, time line, panes, play marks. What follows the sky is
// translucent, so the order of the steps shapes the picture.
QImage drawBand()
{
    const QSize size(720, 320);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0D, 0x47, 0xA1));
    sky.setColorAt(0.55, QColor(0x19, 0x76, 0xD2));
    sky.setColorAt(1.0, QColor(0x26, 0xC6, 0xDA));
    // Covers the whole picture with opaque colour, which a new QImage needs because its pixels
    // start uninitialised.
    painter.fillRect(image.rect(), sky);

    // Soft light spots.
    const struct
    {
        QPointF centre;
        qreal radius;
        int alpha;
    } spots[] = {{{600, 60}, 220, 70}, {{120, 300}, 260, 45}, {{420, 250}, 160, 40}};
    for (const auto& spot : spots) {
        QRadialGradient glow(spot.centre, spot.radius);
        glow.setColorAt(0, QColor(255, 255, 255, spot.alpha));
        // Past the radius the gradient keeps its last colour, here alpha 0, so filling the whole
        // picture changes only the spot's circle.
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(image.rect(), glow);
    }

    // A time line with recording blocks, the product's own motif.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 46));
    painter.drawRoundedRect(QRectF(60, 230, 600, 10), 5, 5);
    // Pairs of start and end x on the line that runs from 60 to 660; {60, 130} draws a block 70
    // wide.
    const qreal blocks[][2] = {{60, 130}, {170, 300}, {330, 380}, {420, 560}, {590, 660}};
    painter.setBrush(QColor(255, 255, 255, 120));
    for (const auto& block : blocks)
        painter.drawRoundedRect(QRectF(block[0], 230, block[1] - block[0], 10), 5, 5);
    // 25 marks, 600 / 24 = 25 apart, from x = 60 to 60 + 24 * 25 = 660. Marks 0, 6, 12, 18 and 24
    // are 10 high, the others 5.
    for (int tick = 0; tick <= 24; ++tick) {
        const qreal x = 60 + tick * 25.0;
        painter.fillRect(QRectF(x, 248, 1.5, tick % 6 == 0 ? 10 : 5), QColor(255, 255, 255, 90));
    }

    // Four panes of a playback grid.
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1.5));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col)
            painter.drawRoundedRect(QRectF(470 + col * 92, 92 + row * 62, 84, 54), 4, 4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            // The pane's corner plus half its 84 by 54 size: the first pane's centre is (512,
            // 119).
            const QPointF c(470 + col * 92 + 42, 92 + row * 62 + 27);
            QPainterPath play;
            play.moveTo(c + QPointF(-7, -9));
            play.lineTo(c + QPointF(9, 0));
            play.lineTo(c + QPointF(-7, 9));
            play.closeSubpath();
            painter.drawPath(play);
        }
    }
    painter.end();
    return image;
}

QImage renderSvg(const QString& path, int side)
{
    QSvgRenderer renderer(path);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Clears the uninitialised pixels, so what the SVG does not cover stays transparent.
    image.fill(Qt::transparent);
    // A null image is the sign of an unreadable SVG, which main tests with isNull.
    if (!renderer.isValid())
        return QImage();
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication, which picks its platform when constructed, so the tool runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: pellinorart <icon.svg> <output folder>\n");
        return 2;
    }
    const QDir out(args.at(2));
    QDir().mkpath(out.path());
    // Rendered before anything is saved, so an unreadable SVG leaves no new pictures behind.
    const QImage icon = renderSvg(args.at(1), 256);
    if (icon.isNull()) {
        std::fprintf(stderr, "pellinorart: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // && stops at the first failed save, and files already written stay. A folder that mkpath
    // could not make also shows up here, as its own result is not tested.
    const bool ok = drawBand().save(out.filePath(QStringLiteral("Background.png"))) &&
                    icon.save(out.filePath(QStringLiteral("icon.png"))) &&
                    renderSvg(args.at(1), 64).save(out.filePath(QStringLiteral("icon.ico")), "ICO");
    if (!ok) {
        std::fprintf(stderr, "pellinorart: cannot write into %s\n", qPrintable(out.path()));
        return 1;
    }
    return 0;
}
