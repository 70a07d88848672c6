// kvmanual: turns the HTML user manual into the PDF that ships beside the program.
//   kvmanual <manual.html> <output.pdf>
// Runs at build time; needs no display (the offscreen platform is enough).
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

int main(int argc, char** argv)
{
    // A platform the caller has set wins. The choice has to be made before QGuiApplication is
    // constructed, since that is when the platform plug-in is picked.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: kvmanual <manual.html> <output.pdf>\n";
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "kvmanual: cannot read " << source.fileName() << "\n";
        return 1;
    }
    QTextDocument document;
    // The closing slash makes the folder itself the base: against /doc/ a picture a.png resolves
    // to /doc/a.png, against /doc it would resolve to /a.png.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
    document.setHtml(QString::fromUtf8(source.readAll()));

    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString partial = output + QStringLiteral(".part");
    {
        // The inner block destroys the writer before the rename below, because the PDF is only
        // complete once the writer has closed it.
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Korvane user manual"));
        writer.setCreator(QStringLiteral("Korvane"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(300);
        document.print(&writer);
    }
    // QFile::rename refuses an existing target, so the previous PDF has to go first.
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        QTextStream(stderr) << "kvmanual: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
