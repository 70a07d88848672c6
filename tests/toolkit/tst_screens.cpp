// Pictures of every toolkit dialog and control under screens/.
#include "ToolkitTests.h"

#include <QtTest>

class TstScreens : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() {}
};

int runScreenTests(int argc, char** argv)
{
    TstScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
