// The application shell: set-up file values, the running-copy guard and what distory leaves.
#include <obrisk/ToolApplicationHull.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using zem::ToolApplicationHull;

class TestObrisk : public QObject
{
    Q_OBJECT

private slots:
    void readSetup_data()
    {
        const int system = QLocale::system().language() == QLocale::Chinese ? 1 : 0;
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("versionType");
        QTest::newRow("both given") << QByteArray("<Setup><Language><Value>1</Value></Language>"
                                                  "<VersionType><Value>2</Value></VersionType></Setup>")
                                    << 1 << 2;
        QTest::newRow("english") << QByteArray("<Setup><Language><Value>0</Value></Language></Setup>") << 0 << 0;
        QTest::newRow("language missing") << QByteArray("<Setup><VersionType><Value>1</Value></VersionType></Setup>")
                                          << system << 1;
        QTest::newRow("unknown language") << QByteArray("<Setup><Language><Value>7</Value></Language></Setup>")
                                          << system << 0;
        QTest::newRow("not a number") << QByteArray("<Setup><VersionType><Value>x</Value></VersionType></Setup>")
                                      << system << 0;
        QTest::newRow("damaged") << QByteArray("<Setup><Language>") << system << 0;
        QTest::newRow("no file") << QByteArray() << system << 0;
    }
    void readSetup()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, language);
        QFETCH(int, versionType);
        QTemporaryDir dir;
        const QString path = dir.filePath("setup.xml");
        if (!document.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        int lang = -1;
        int type = -1;
        ToolApplicationHull::readSetup(path, &lang, &type);
        QCOMPARE(lang, language);
        QCOMPARE(type, versionType);
    }

    // The shell adopts the running application, holds the running-copy lock until distory and
    // never deletes the application.
    void startGuardAndDistory()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString appName = QStringLiteral("KorvaneShellTest");
        int argc = 1;
        char name[] = "tst_obrisk";
        char* argv[] = {name, nullptr};
        ToolApplicationHull* hull = ToolApplicationHull::instance();
        QCOMPARE(ToolApplicationHull::instance(), hull);
        hull->initialize(argc, argv, QStringLiteral("setup.xml"), appName, true);
        QCOMPARE(hull->application(), qApp);
        QVERIFY(hull->startApp());

        // A second copy finds the lock taken.
        QLockFile second(QDir(runtime.path()).filePath(appName + ".lock"));
        QVERIFY(!second.tryLock(0));

        hull->distory();
        QVERIFY(!hull->startApp());
        QVERIFY(second.tryLock(0));
        second.unlock();
        QCOMPARE(QCoreApplication::instance(), qApp);
        QWidget stillWorks;
        stillWorks.show();
        QVERIFY(stillWorks.isVisible());
    }

    // A lock another copy holds stops the start; a lock that cannot be made at all does not.
    void runningCopyLock_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<int>("expected");
        using Lock = ToolApplicationHull::RunningCopyLock;
        QTest::newRow("free") << "runtime" << false << int(Lock::Taken);
        QTest::newRow("held by another") << "runtime" << true << int(Lock::HeldByAnother);
        QTest::newRow("runtime folder missing") << "missing/runtime" << false << int(Lock::Unavailable);
        QTest::newRow("runtime path is a file") << "file" << false << int(Lock::Unavailable);
    }
    void runningCopyLock()
    {
        QFETCH(QString, where);
        QFETCH(bool, heldElsewhere);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("runtime"));
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = QDir(dir.filePath(where)).filePath("Korvane.lock");
        QLockFile other(path);
        if (heldElsewhere)
            QVERIFY(other.tryLock(0));
        QLockFile lock(path);
        QCOMPARE(int(ToolApplicationHull::lockRunningCopy(&lock)), expected);
    }

    // A termination request closes a modal dialog that runs its own loop (it would stay on screen
    // once the loops end) and tells a caller not yet in its event loop not to enter it. Last: the
    // quit it makes ends every loop of this process from then on.
    void zzTerminationClosesModalDialog()
    {
        QVERIFY(!ToolApplicationHull::quitRequested());
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [] { ToolApplicationHull::requestQuit(); });
        dialog.exec();
        QVERIFY(!dialog.isVisible());
        QVERIFY(ToolApplicationHull::quitRequested());
    }
};

QTEST_MAIN(TestObrisk)
#include "tst_obrisk.moc"
