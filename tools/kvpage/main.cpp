// kvpage [--style-sheet FILE]: shows the playback page alone, with the program's plug-ins and skin (a
// style sheet given replaces the skin). Attach disks through a volume table (KORVANE_VOLUMES, see
// tools/kvgen/README.md) to search and play them.
#include "PageHarness.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!PageHarness::useProgramLook(argc, argv))
        qWarning("kvpage: the resource or style plug-in did not load; the page shows without its look");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The playback page of Korvane, alone."));
    parser.addHelpOption();
    const QCommandLineOption sheet(QStringLiteral("style-sheet"), QStringLiteral("Style sheet to apply."),
                                   QStringLiteral("file"));
    parser.addOption(sheet);
    parser.process(app);
    if (parser.isSet(sheet)) {
        QFile file(parser.value(sheet));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("kvpage: cannot read %s", qPrintable(parser.value(sheet)));
            return 1;
        }
        app.setStyleSheet(QString::fromUtf8(file.readAll()));
    }
    PageHarness page;
    page.resize(1280, 800);
    page.show();
    return app.exec();
}
