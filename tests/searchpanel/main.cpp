/*
 * Makes the registered test objects one after another, runs each through QtTest and sums the
 * failures into one exit code, so a failing class does not stop the next.
 */
#include "TestMain.h"

#include <QApplication>
#include <QtTest>

// Runs every test class; "tst_searchpanel <Class> [QtTest options]" runs one class only.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int failed = 0;
    for (const testmain::Factory& make : testmain::factories()) {
        std::unique_ptr<QObject> test = make();
        if (only.startsWith('T') && only != test->metaObject()->className())
            continue;
        if (only.startsWith('T')) {
            // The class name is dropped because QtTest would take it for a test function:
            // "TestPanel keys" goes on as "keys".
            std::vector<char*> rest{argv[0]};
            rest.insert(rest.end(), argv + 2, argv + argc);
            failed += QTest::qExec(test.get(), int(rest.size()), rest.data());
        } else {
            failed += QTest::qExec(test.get(), argc, argv);
        }
    }
    return failed == 0 ? 0 : 1;
}
