// The installer's entry: application, the widget library's style, the window and its start check.
#include "Application.h"
#include "MainWindow.h"

#include <morwick/Morwick.h>

#include <QIcon>

int main(int argc, char** argv)
{
    pellinor::Application app(argc, argv);
    QString styleSheet;
    Morwick::InitResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/guiresource.rcc"),
                          styleSheet, false);
    app.setStyleSheet(styleSheet);
    int result = -1;
    {
        pellinor::MainWindow window;
        app.setWindowIcon(QIcon(QStringLiteral(":/Pellinor/Appearance/Images/icon.png")));
        if (window.init()) {
            window.show();
            result = app.exec();
        }
    }
    return result;
}
