#include "DialogTests.h"
#include "Skin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's look, when its plug-ins are built, so that the pictures show what a user sees.
    testsupport::applySkin();
    int failures = runFeederTests(argc, argv);
    failures += runDownloadDialogTests(argc, argv);
    return failures;
}
