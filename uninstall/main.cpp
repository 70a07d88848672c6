// The uninstaller's entry: application, the widget library's style, then the checks and the run.
#include "Application.h"
#include "UiResources.h"
#include "Uninstaller.h"

#include <morwick/Morwick.h>

#include <QIcon>

int main(int argc, char** argv)
{
    pellinor::Application app(argc, argv);
    QString styleSheet;
    Morwick::InitResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/guiresource.rcc"),
                          styleSheet, false);
    app.setStyleSheet(styleSheet);
    pellinor::initResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/Uninstall/Images/icon.png")));
    // The window lives inside run(), so it is gone before the application object.
    return uninstaller::run();
}
