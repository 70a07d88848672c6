#include "DialogTests.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = runFeederTests(argc, argv);
    failures += runDownloadDialogTests(argc, argv);
    return failures;
}
