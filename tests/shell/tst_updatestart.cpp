// The running program over what earlier runs left: a damaged Upgrade.xml, said only when the user
// asks for a check, and the folders of earlier updates in the temporary folder. The run function
// runs once per process, so this is a program of its own.
#include "Korvane/AboutDialog.h"
#include "Korvane/Korvane.h"
#include "Korvane/TitleBar.h"
#include "Korvane/UpgradeTool.h"
#include "Run.h"
#include "UpdateUi.h"

#include <Screens.h>
#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using tolvaro::TestSeam;
using updateui::pressCheckUpdate;
using updateui::timedWarnings;
using updateui::updateNotice;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestUpdateStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_tmp.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_dir.filePath("none.txt")));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        TestSeam::setProgramFolder(m_dir.path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // A damaged Upgrade.xml: the start check stays silent, "Check Update" says the file cannot be
    // read. Meanwhile the start removed the folder an ended update left and nothing else.
    void startOverLeftovers()
    {
        TestSeam::reset();
        writeFile(m_dir.filePath("Upgrade.xml"), "<Upgrade><ServerAddressEn><Value>http://127.0.0.1:9/");
        QDir tmp(m_tmp.path());
        // As a download makes them: the folder 0700, the package 0700 once started.
        for (const char* folder : {"korvane-update-AbCdEf", "korvane-update-NotOur"}) {
            QVERIFY(tmp.mkdir(folder));
            QVERIFY(QFile::setPermissions(tmp.filePath(folder), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner));
            const QString package = tmp.filePath(QLatin1String(folder) + "/p.run");
            writeFile(package, "#!/bin/sh\n");
            QVERIFY(QFile::setPermissions(package, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
        }
        writeFile(tmp.filePath("korvane-update-NotOur/notes.txt"), "not ours");

        bool startSilent = false;
        QString answer;
        int argc = 1;
        char name[] = "korvane";
        char* argv[] = {name, nullptr};
        runKorvane(argc, argv, [&](Korvane* window) {
            UpgradeTool* tool = updateNotice();
            if (!tool || !QTest::qWaitFor([tool] { return !tool->isChecking(); }, 30000))
                return;
            startSilent = timedWarnings().isEmpty();
            if (pressCheckUpdate(window) &&
                QTest::qWaitFor([] { return !timedWarnings().isEmpty(); }, 30000)) {
                answer = timedWarnings().last();
                testsupport::saveScreenWithPopups(window, "shell_update_check_settings_unreadable");
            }
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        });
        QVERIFY(startSilent);
        QCOMPARE(answer,
                 QStringLiteral("The update settings (Upgrade.xml) cannot be read: unexpected end of file "
                                "(line 1, column 53)"));
        // The sweep runs on a thread of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!tmp.exists("korvane-update-AbCdEf"), 10000);
        QVERIFY(QFile::exists(tmp.filePath("korvane-update-NotOur/notes.txt")));
        QVERIFY(QFile::exists(tmp.filePath("korvane-update-NotOur/p.run")));
    }
};

QTEST_MAIN(TestUpdateStart)
#include "tst_updatestart.moc"
