// Runs every installer window test in one application object: the installer's own Application, so its
// event filter is the one under test.
#include "UiFixture.h"

#include <Application.h>
#include <UiResources.h>
#include <morwick/Morwick.h>

#include <QtTest>

int runMorwickTests(int argc, char** argv);
int runPageTests(int argc, char** argv);
int runMainWindowTests(int argc, char** argv);

int main(int argc, char** argv)
{
    installertest::makeTemporaryHome();
    pellinor::Application app(argc, argv);
    QString styleSheet;
    Morwick::InitResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/guiresource.rcc"),
                          styleSheet, false);
    pellinor::initResources();
    // Pages tested on their own look as they do inside the window, which brings this sheet.
    QFile pages(QStringLiteral(":/Pellinor/Appearance/Qss/Pellinor.qss"));
    if (pages.open(QIODevice::ReadOnly))
        styleSheet += QLatin1Char('\n') + QString::fromUtf8(pages.readAll());
    app.setStyleSheet(styleSheet);
    uitest::installQuietPrompts();
    uitest::writePackage();

    int failed = 0;
    failed += runMorwickTests(argc, argv);
    failed += runPageTests(argc, argv);
    failed += runMainWindowTests(argc, argv);
    return failed;
}
