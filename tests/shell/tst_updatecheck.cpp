// The update check of the running program, asked for by the user: what "Check Update" says for
// each answer of a local HTTP server. The run function runs once per process, so this is a
// program of its own.
#include "Korvane/AboutDialog.h"
#include "Korvane/Korvane.h"
#include "Korvane/TitleBar.h"
#include "Korvane/UpgradeTool.h"
#include "Run.h"
#include "UpdateUi.h"

#include <LocalHttpServer.h>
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

// Runs the whole program once against a local HTTP server and collects what "Check Update" says
// for each of several answers. The settings file written here leads the program to that server, so
// it has to exist before runKorvane starts. Inside the callback the test waits for the start check
// to end, then changes the server's answer, presses the entry and waits for one more warning per
// case. The results are kept in lists and compared after the program has ended.
void writeUpgradeSettings(const QString& path, const QByteArray& address)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Both language entries get the same address, so the outcome does not depend on the language
    // the program runs in.
    file.write("<Upgrade><ServerAddressEn><Value>" + address +
               "</Value></ServerAddressEn><ServerAddressZh><Value>" + address +
               "</Value></ServerAddressZh><Prompt><Value>1</Value></Prompt></Upgrade>");
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The program's own files go to the temporary folder instead of the user's real home; this
        // has to happen before runKorvane.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // none.txt is not created, so the variable names a file that does not exist.
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_dir.filePath("none.txt")));
        TestSeam::setProgramFolder(m_dir.path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // The start check answers from the event loop and a failure there stays silent; a manual
    // "Check Update" tells a server that cannot be reached, answers 404 or sends a damaged
    // manifest apart from one that has nothing newer.
    void manualCheckTellsFailureApart()
    {
        TestSeam::reset();
        testsupport::LocalHttpServer server;
        // The fields after the body are pieces, pause and the piece to stop after: one piece, no
        // pause, no stop. The 404 is there for the start check, which must fail silently.
        server.answer("/updates/update.xml", {404, "gone", 1, 0, -1});
        writeUpgradeSettings(m_dir.filePath("Upgrade.xml"), server.address().toUtf8());
        const QByteArray same =
            "<Update><Product key=\"korvane\"><Version>3.0.2.4</Version></Product></Update>";
        struct Case
        {
            int status;
            QByteArray body;
            bool gone;
            QString text;
            int picture;
            QString screen;
        };
        // The 404 carries a valid manifest, so the status has to decide and not the body. The
        // closed server comes last because it is not opened again.
        const QList<Case> cases{
            {404, same, false, "Cannot reach the update server.", 2, "shell_update_check_unreachable"},
            {200, "<Update><Product key=\"korvane\"><Vers", false,
             "The update server sent damaged update information.", 2, "shell_update_check_damaged"},
            {200, same, false, "Currently the latest version.", 1, ""},
            {200, same, true, "Cannot reach the update server.", 2, ""},
        };
        bool startSilent = false;
        QStringList answers;
        QList<int> pictures;
        int argc = 1;
        char name[] = "korvane";
        char* argv[] = {name, nullptr};
        runKorvane(argc, argv, [&](Korvane* window) {
            UpgradeTool* tool = updateNotice();
            // The start check must be over before the first press, or its outcome could mix with
            // the first case.
            if (!tool || !QTest::qWaitFor([tool] { return !tool->isChecking(); }, 30000))
                return;
            // The result is asked as well, because silence alone would also fit a check that never
            // ran.
            startSilent =
                timedWarnings().isEmpty() && tool->checkResult() == upgrade::CheckResult::Unreachable;
            for (const Case& c : cases) {
                server.answer("/updates/update.xml", {c.status, c.body, 1, 0, -1});
                if (c.gone)
                    server.close();
                // Warnings pile up, and the first and last case have the same text, so only a
                // growing count proves a new answer. A case that gets none ends the loop and
                // leaves the lists too short to match.
                const int before = timedWarnings().size();
                if (!pressCheckUpdate(window) ||
                    !QTest::qWaitFor([&] { return timedWarnings().size() > before; }, 30000))
                    break;
                answers << timedWarnings().last();
                pictures << TestSeam::last().pictureType;
                if (!c.screen.isEmpty())
                    testsupport::saveScreenWithPopups(window, c.screen);
            }
            // Posted to the event loop, since a quit() called before the loop runs has no effect.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        });
        QVERIFY(startSilent);
        QStringList texts;
        QList<int> types;
        for (const Case& c : cases) {
            texts << c.text;
            types << c.picture;
        }
        QCOMPARE(answers, texts);
        QCOMPARE(pictures, types);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
