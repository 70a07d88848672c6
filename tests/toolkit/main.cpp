#include "ToolkitTests.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // Per-user folders go to a test location, never into the real home.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KorvaneToolkitTest"));
    int failed = 0;
    failed += runHelperTests(argc, argv);
    failed += runDocumentTests(argc, argv);
    failed += runViewTests(argc, argv);
    failed += runControlTests(argc, argv);
    failed += runDialogTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
