// Hostile input: one program, one test object per kind of input.
#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* newHostileStreamTest();
QObject* newHostileFilesTest();
QObject* newHostileDiskTest();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (auto make : {newHostileStreamTest, newHostileFilesTest, newHostileDiskTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed ? 1 : 0;
}
