// kvpix: makes a tree of pictures and a Qt resource file from one mapping table.
// Each row names a resource path and says where its pixels come from: a symbolic icon of an
// installed icon theme (rasterised with Qt SVG and tinted), or a shape drawn here.
// See README.md beside this file for the table's format.
#include "Gif.h"
#include "Table.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextStream>
#include <QtMath>

#include <cstdio>

namespace {

// Settings shared by all rows, filled once from the command line and passed to the drawing code.
struct Context
{
    QString themeDir;
};

// Ends the program with status 1, so callers need no error path of their own. Pictures written for
// earlier rows stay on disk.
[[noreturn]] void fail(const Row& row, const QString& why)
{
    std::fprintf(stderr, "kvpix: %s:%d: %s: %s\n", qPrintable(row.file), row.line, qPrintable(row.path),
                 qPrintable(why));
    std::exit(1);
}

// QImage leaves new pixels uninitialised, so the fill is what makes the untouched parts
// transparent.
QImage blank(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Paints the option bg (and a rounded corner radius) behind whatever follows.
void paintBackground(QPainter& p, const Row& row, const QRectF& area)
{
    // Without bg nothing is painted, not even a border the row asks for.
    if (!row.has("bg"))
        return;
    const qreal radius = row.number("radius", 0);
    QColor bg = row.colour("bg");
    if (row.has("bg2")) {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, bg);
        gradient.setColorAt(1, row.colour("bg2"));
        p.setBrush(gradient);
    } else {
        p.setBrush(bg);
    }
    // Lengths in a row are in plain-picture pixels; area.width() / row.size.width() recovers the
    // scale. A 24 wide row drawn at @2x has a 48 wide area, so borderw=1 becomes 2 pixels.
    if (row.has("border"))
        p.setPen(QPen(row.colour("border"), row.number("borderw", 1) * area.width() / row.size.width()));
    else
        p.setPen(Qt::NoPen);
    // A pen straddles the outline, so the shape shrinks by half the pen width to keep the whole
    // border inside the picture: a 2 pixel pen insets it by 1.
    const qreal inset = row.has("border") ? p.pen().widthF() / 2 : 0;
    if (row.has("disc"))
        p.drawEllipse(area.adjusted(inset, inset, -inset, -inset));
    else
        p.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset),
                          radius * area.width() / row.size.width(),
                          radius * area.height() / row.size.height());
}

// A theme icon rendered into the row's box less its padding, tinted with fg (alpha kept).
void paintIcon(QPainter& p, const Row& row, const Context& ctx, const QRectF& area, qreal scale)
{
    // args.value(0) is an empty string when the row names no icon.
    const QString file =
        ctx.themeDir + QStringLiteral("/scalable/") + row.args.value(0) + QStringLiteral(".svg");
    QSvgRenderer svg(file);
    if (!svg.isValid())
        fail(row, QStringLiteral("no icon %1").arg(file));
    const qreal pad = row.number("pad", 0) * scale;
    QRectF box = area.adjusted(pad, pad, -pad, -pad);
    // Keep the icon square and centred in a box that is not.
    const qreal side = qMin(box.width(), box.height());
    // A 32x16 row with pad=2 leaves a 28x12 box at scale 1, so the icon becomes 12x12 and spans x
    // from 10 to 22.
    box = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The icon gets an image of its own because the tint below recolours everything already
    // painted on its target; done directly on p it would recolour the background too.
    QImage glyph = blank(QSize(qCeil(area.width()), qCeil(area.height())));
    {
        // This painter has to end before glyph is replaced by its mirrored or turned copy, hence
        // the block.
        QPainter gp(&glyph);
        gp.setRenderHint(QPainter::Antialiasing);
        svg.render(&gp, box.translated(-area.topLeft()));
        if (row.has("fg")) {
            // SourceIn replaces the colour but multiplies by the alpha already there, so the fill
            // takes the icon's shape and keeps its soft edges.
            gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            gp.fillRect(glyph.rect(), row.colour("fg"));
        }
    }
    // Mirroring comes before turning, and the order matters: a right-pointing icon mirrored and
    // then turned by 90 points up, while turned first and then mirrored it would point down.
    if (row.has("mirror"))
        glyph = glyph.mirrored(true, false);
    if (row.has("turn")) {
        QTransform turn;
        turn.rotate(row.number("turn", 0));
        glyph = glyph.transformed(turn, Qt::SmoothTransformation);
    }
    p.drawImage(area.topLeft(), glyph);
}

// Eight dots on a circle; dot `frame` (1..8) is brightest and the ones before it fade.
void paintSpinner(QPainter& p, const Row& row, const QRectF& area, int frame)
{
    const QColor fg = row.colour("fg", QColor(0x15, 0xa4, 0xfa));
    const QPointF centre = area.center();
    const qreal ring = qMin(area.width(), area.height()) * 0.30;
    const qreal dot = qMin(area.width(), area.height()) * 0.075;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // Adding 8 keeps the remainder from going negative. For frame 3, dot 2 has age 0, dot 1
        // has age 1 and dot 3 has age 7.
        const int age = (frame - 1 - i + 8) % 8; // 0 is the newest dot
        QColor c = fg;
        // Opacity drops by 0.16 per step: 1.0, 0.84, and so on to 0.20 at age 5; ages 6 and 7 are
        // held at 0.18 so the full ring stays visible.
        c.setAlphaF(qMax(0.18, 1.0 - age * 0.16));
        p.setBrush(c);
        // Dot 0 sits at the top, and since y grows downwards the later dots follow clockwise,
        // which is the way the bright dot travels.
        const qreal angle = -M_PI / 2 + i * M_PI / 4;
        const QPointF at(centre.x() + ring * qCos(angle), centre.y() + ring * qSin(angle));
        const qreal r = dot * (age == 0 ? 1.25 : 1.0);
        p.drawEllipse(at, r, r);
    }
}

// A layout picture: n x n cells in a rounded frame.
void paintGrid(QPainter& p, const Row& row, const QRectF& area, qreal scale)
{
    // At least one cell, because the cell size below divides by n.
    const int n = qMax(1, int(row.number("cells", 1)));
    const QColor fg = row.colour("fg", Qt::white);
    const qreal pad = row.number("pad", 2) * scale;
    const qreal gap = 2 * scale;
    const qreal side = qMin(area.width(), area.height()) - 2 * pad;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    // The n cells share what the n - 1 gaps leave. A 24x24 picture with the default pad and
    // cells=3 has side 20, so each cell is (20 - 4) / 3, about 5.33 pixels.
    const qreal cell = (side - gap * (n - 1)) / n;
    p.setPen(Qt::NoPen);
    p.setBrush(fg);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            p.drawRoundedRect(QRectF(box.left() + c * (cell + gap), box.top() + r * (cell + gap), cell, cell),
                              scale, scale);
}

// A short label (speed factors) centred in the box, bold, sized to fit.
void paintText(QPainter& p, const Row& row, const QRectF& area, qreal scale)
{
    // The table splits options at blanks, so a label cannot contain one.
    const QString text = row.text("text");
    if (text.isEmpty())
        fail(row, QStringLiteral("text shape without text="));
    QFont font = p.font();
    font.setBold(true);
    // Sized in pixels rather than points, so the label keeps its proportion to the picture: px=12
    // gives 12 in the plain file and 24 in the @2x one.
    font.setPixelSize(qRound(row.number("px", 12) * scale));
    p.setFont(font);
    p.setPen(row.colour("fg", Qt::white));
    p.drawText(area, Qt::AlignCenter, text);
}

// The product mark: a rounded tile with a lens ring and a play triangle.
void paintLogo(QPainter& p, const Row& row, const QRectF& area)
{
    // Every length below is a share of s, which is why this shape needs no scale argument.
    const qreal s = qMin(area.width(), area.height());
    const QRectF tile(area.center().x() - s / 2, area.center().y() - s / 2, s, s);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, row.colour("bg", QColor(0x15, 0xa4, 0xfa)));
    gradient.setColorAt(1, row.colour("bg2", QColor(0x0b, 0x5f, 0xa8)));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(tile, s * 0.22, s * 0.22);
    const QColor fg = row.colour("fg", Qt::white);
    p.setPen(QPen(fg, s * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(tile.center(), s * 0.30, s * 0.30);
    QPainterPath play;
    // Measured from the tile's centre, the shifted triangle runs from -0.07 s to 0.18 s. The
    // ring's inner edge is at 0.265 s, so the two do not touch.
    const QPointF c = tile.center() + QPointF(s * 0.03, 0);
    play.moveTo(c + QPointF(-s * 0.10, -s * 0.14));
    play.lineTo(c + QPointF(s * 0.15, 0));
    play.lineTo(c + QPointF(-s * 0.10, s * 0.14));
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(fg);
    p.drawPath(play);
}

// A hollow chevron or triangle used by the time bar and the pane strip.
void paintArrow(QPainter& p, const Row& row, const QRectF& area, qreal scale)
{
    const QString dir = row.text("dir", QStringLiteral("right"));
    // s is half the arrow's base. In a 20x20 picture it is 6, so a right arrow is 12 high and
    // reaches from 3.6 left of the centre to 4.8 right of it.
    const qreal s = qMin(area.width(), area.height()) * 0.30;
    const QPointF c = area.center();
    QPolygonF tri;
    if (dir == QLatin1String("right"))
        tri << c + QPointF(-s * 0.6, -s) << c + QPointF(s * 0.8, 0) << c + QPointF(-s * 0.6, s);
    else if (dir == QLatin1String("left"))
        tri << c + QPointF(s * 0.6, -s) << c + QPointF(-s * 0.8, 0) << c + QPointF(s * 0.6, s);
    else if (dir == QLatin1String("up"))
        tri << c + QPointF(-s, s * 0.6) << c + QPointF(0, -s * 0.8) << c + QPointF(s, s * 0.6);
    else if (dir == QLatin1String("down"))
        tri << c + QPointF(-s, -s * 0.6) << c + QPointF(0, s * 0.8) << c + QPointF(s, -s * 0.6);
    else
        fail(row, QStringLiteral("arrow dir= must be left, right, up or down"));
    p.setPen(Qt::NoPen);
    p.setBrush(row.colour("fg", Qt::white));
    p.drawPolygon(tri);
    Q_UNUSED(scale);
}

// Draws one picture of the row at the given scale (1 for the plain file, 2 for @2x).
QImage render(const Row& row, const Context& ctx, qreal scale, int frame = 0)
{
    // The image is made in real pixels, so a 24x16 row at scale 2 gives 48x32. Helpers therefore
    // multiply the row's lengths by the scale, or derive them from the area.
    const QSize size = row.size * scale;
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // The background goes first so that the shape lands on top; for the kind "fill" it is the
    // entire picture.
    paintBackground(p, row, area);
    if (row.kind == QLatin1String("icon")) {
        paintIcon(p, row, ctx, area, scale);
    } else if (row.kind == QLatin1String("spinner")) {
        // Frame 0 stands for a still picture, which takes its frame from the row; an animation
        // passes 1 to 8.
        paintSpinner(p, row, area, frame ? frame : int(row.number("frame", 1)));
    } else if (row.kind == QLatin1String("grid")) {
        paintGrid(p, row, area, scale);
    } else if (row.kind == QLatin1String("text")) {
        paintText(p, row, area, scale);
    } else if (row.kind == QLatin1String("logo")) {
        paintLogo(p, row, area);
    } else if (row.kind == QLatin1String("arrow")) {
        paintArrow(p, row, area, scale);
    } else if (row.kind == QLatin1String("fill")) {
        if (!row.has("bg"))
            fail(row, QStringLiteral("fill without bg="));
    } else {
        // The kind is first checked here, while drawing, so a misspelt one stops the run only when
        // its row is reached.
        fail(row, QStringLiteral("unknown kind \"%1\"").arg(row.kind));
    }
    return image;
}

QString atTwice(const QString& relative)
{
    const int dot = relative.lastIndexOf(QLatin1Char('.'));
    return relative.left(dot) + QStringLiteral("@2x") + relative.mid(dot);
}

void writeFile(const QString& path, const QByteArray& bytes, const Row& row)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // Accepting fewer bytes than given counts as a failure too.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        fail(row, QStringLiteral("cannot write %1").arg(path));
}

void writeImage(const QString& path, const QImage& image, const Row& row)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG"))
        fail(row, QStringLiteral("cannot write %1").arg(path));
}

// The ampersand has to be replaced first; otherwise the one in "&lt;" would be escaped again.
QString xmlEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

} // namespace

// Reads all tables before drawing anything, then writes the pictures, the licence copies and
// finally the resource file. Exit status 2 means a wrong command line, 1 a failure while working.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the pictures of a mapping table and lists them in a .qrc"));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("table"), QStringLiteral("Mapping table (repeatable)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("Icon theme folder."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir")});
    parser.addOption(
        {QStringLiteral("qrc"), QStringLiteral("Resource file to write."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("licence"),
                      QStringLiteral("Copies <file> beside the pictures and lists it as <resource path>."),
                      QStringLiteral("file=resource path")});
    parser.process(app);
    // The theme is not demanded here, as only rows of kind "icon" use it.
    if (!parser.isSet(QStringLiteral("table")) || !parser.isSet(QStringLiteral("out")) ||
        !parser.isSet(QStringLiteral("qrc"))) {
        std::fprintf(stderr, "kvpix: --table, --out and --qrc are needed\n");
        return 2;
    }
    Context ctx;
    ctx.themeDir = parser.value(QStringLiteral("theme"));
    const QString outDir = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    const QString qrcPath = parser.value(QStringLiteral("qrc"));

    QString error;
    const QVector<Row> rows = readTables(parser.values(QStringLiteral("table")), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "kvpix: %s\n", qPrintable(error));
        return 1;
    }

    // Entries are listed relative to the .qrc file, aliased to the resource path.
    const QDir qrcDir = QFileInfo(qrcPath).absoluteDir();
    QStringList entries;
    auto list = [&](const QString& alias, const QString& file) {
        entries << QStringLiteral("    <file alias=\"%1\">%2</file>")
                       .arg(xmlEscaped(alias), xmlEscaped(qrcDir.relativeFilePath(file)));
    };

    for (const Row& row : rows) {
        // The table reader has already checked that the path starts with these two characters.
        const QString relative = row.path.mid(2); // without ":/"
        const QString file = outDir + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1String(".gif"))) {
            QVector<QImage> frames;
            // Eight frames make one full turn of the spinner, 0.8 seconds at the default delay.
            // Other kinds ignore the frame number and yield eight equal pictures. Animations get
            // no @2x file.
            for (int frame = 1; frame <= 8; ++frame)
                frames << render(row, ctx, 1, frame);
            writeFile(file, gif::encode(frames, row.colour("matte", Qt::white), int(row.number("delay", 10))),
                      row);
            list(relative, file);
        } else {
            writeImage(file, render(row, ctx, 1), row);
            list(relative, file);
            // The larger picture is listed under its own alias, so that Qt finds it in the
            // resources next to the plain one.
            const QString twice = atTwice(file);
            writeImage(twice, render(row, ctx, 2), row);
            list(atTwice(relative), twice);
        }
    }

    for (const QString& spec : parser.values(QStringLiteral("licence"))) {
        // The first '=' separates the parts, so the source path itself cannot contain one. Without
        // any, eq is -1 and the check below rejects the argument.
        const int eq = spec.indexOf(QLatin1Char('='));
        const QString source = spec.left(eq);
        const QString alias = spec.mid(eq + 1);
        if (eq <= 0 || !alias.startsWith(QLatin1String(":/"))) {
            std::fprintf(stderr, "kvpix: --licence wants <file>=<:/resource path>\n");
            return 2;
        }
        const QString copy = outDir + QLatin1Char('/') + alias.mid(2);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // QFile::copy does not overwrite, so a copy from an earlier run would make this one fail.
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "kvpix: cannot copy %s\n", qPrintable(source));
            return 1;
        }
        list(alias.mid(2), copy);
    }

    // With the prefix "/", the alias "icons/a.png" is reached as ":/icons/a.png", the path the
    // table gave.
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
    qrc += entries.join(QLatin1Char('\n')).toUtf8();
    qrc += "\n  </qresource>\n</RCC>\n";
    // Written last: a run that fails earlier leaves an existing resource file as it was, and a new
    // one lists only files already written.
    QFile out(qrcPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(qrc) != qrc.size()) {
        std::fprintf(stderr, "kvpix: cannot write %s\n", qPrintable(qrcPath));
        return 1;
    }
    return 0;
}
