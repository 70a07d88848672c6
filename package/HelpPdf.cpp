// Writes Korvane's user manual (help.pdf) from the plain text given, one page per form feed.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

// Exits with 2 for wrong arguments, 1 when a file cannot be read or written, and 0 once the PDF is
// finished.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: kvhelppdf <manual.txt> <help.pdf>\n";
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream(stderr) << "cannot read " << source.fileName() << "\n";
        return 1;
    }
    // The split gives at least one entry, so an empty manual still makes one blank page.
    const QStringList pages = QString::fromUtf8(source.readAll()).split(QLatin1Char('\f'));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 96 dots per inch the 48-unit margins below are half an inch.
    writer.setResolution(96);
    writer.setTitle(QStringLiteral("Korvane user manual"));
    QPainter painter(&writer);
    if (!painter.isActive()) {
        QTextStream(stderr) << "cannot write " << argv[2] << "\n";
        return 1;
    }
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QRect area = painter.viewport().adjusted(48, 48, -48, -48);
    for (int i = 0; i < pages.size(); ++i) {
        // The writer starts with a page already open, so the first text needs no new one.
        if (i > 0)
            writer.newPage();
        painter.drawText(area, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, pages[i].trimmed());
    }
    return painter.end() ? 0 : 1;
}
