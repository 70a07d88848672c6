#include "TestSupport.h"

#include <QApplication>

// Runs the five test classes in turn under one QApplication, and exits with 1 if the failures add
// up.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += runRoleDataTests(argc, argv);
    failed += runChartLibraryTests(argc, argv);
    failed += runChartViewTests(argc, argv);
    failed += runTimeSliderTests(argc, argv);
    failed += runPageWidgetTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
