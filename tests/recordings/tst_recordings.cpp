// Recordings: the stream coding, the packet analyser and the kvgen recording writer.
#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* newStreamCodingTest();
QObject* newParvisTest();
QObject* newKvgenStreamTest();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (auto make : {newStreamCodingTest, newParvisTest, newKvgenStreamTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed ? 1 : 0;
}
