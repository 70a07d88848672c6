// Korvane ends when asked, whatever runs: a real SIGTERM or SIGINT to a running Korvane while the
// busy square of an opening of panes is up ends it with status 0, and a termination request ends
// each kind of modal loop, its caller and the program's loop.
#include "Common/TipDialog.h"
#include "Korvane/UpgradeTool.h"
#include "SettingPage/SettingWidget.h"
#include "Settings.h"

#include <LocalHttpServer.h>
#include <RunKvgen.h>
#include <Skin.h>
#include <Watchdog.h>
#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/Functions.h>
#include <tolvaro/Progress.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/WarningDlg.h>

#include <QComboBox>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>

using tolvaro::TestSeam;

namespace {

// Gives an empty array when the file cannot be opened, so comparing against the settings written
// earlier fails for a vanished file just as for a changed one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The signal test drives a separate process, because only there can a real signal and the exit
// status be observed. The modal loop test runs in this process, where it can look at the dialogs
// directly.
class TestTermination : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Written once by initTestCase and handed to each signal row as disk 1. It lies in m_dir, so
    // it goes away with the test object.
    QString m_disk;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::applySkin());
        // Sixteen channels: the opening fills every pane.
        m_disk = m_dir.filePath("disk.img");
        QStringList args{"disk", "--out", m_disk, "--payload", "h264", "--size", "160x120", "--fps", "10"};
        // One recording per channel over the same half minute: channel 0 gets
        // "0,20240305100000,20240305100029,0", and the last one starts with 15.
        for (int c = 0; c < 16; ++c)
            args << "--rec" << QStringLiteral("%1,20240305100000,20240305100029,0").arg(c);
        // A failure here in initTestCase keeps the test functions from running at all, so none of
        // them has to check for the image.
        QVERIFY(testsupport::runKvgen(args));
    }

    void signalDuringOpening_data()
    {
        QTest::addColumn<int>("signal");
        // How many signals are sent, 100 ms apart. With 2, the second may arrive while Korvane is
        // already ending, and must not spoil its exit status.
        QTest::addColumn<int>("times");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        QTest::newRow("SIGINT") << int(SIGINT) << 1;
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2;
    }
    // The program (its own run function) opens sixteen panes, their start held while the busy
    // square is up; the signal comes then, and the start goes on once the square has been asked to
    // close. Korvane ends by itself within 5 s, with status 0.
    void signalDuringOpening()
    {
        QFETCH(int, signal);
        QFETCH(int, times);
        QTemporaryDir folder;
        QVERIFY(testsupport::runKvgen(
            {"volumes", "--out", folder.filePath("volumes.txt"), "--disk", "1=" + m_disk}));
        // Kept as exact bytes: the end of the test compares the file with them, so even a rewrite
        // with the same values in another layout would fail.
        const QByteArray settings =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <CaptureSaveType>"
            "<Value>1</Value></CaptureSaveType>\n</Settings>\n";
        QFile file(folder.filePath("Settings.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        // Closing flushes the buffered text to disk before the other process starts and reads it.
        file.close();

        QProcess korvane;
        korvane.setProgram(QStringLiteral(QUITDRIVE_PATH));
        korvane.setArguments({folder.path()});
        korvane.start();
        QVERIFY2(korvane.waitForStarted(30000), qPrintable(korvane.errorString()));
        // A failed QVERIFY returns from the test at once, so the clean-up sits in a destructor.
        // Declared after korvane, it runs before the QProcess is destroyed; after a normal end it
        // does nothing.
        struct Reaper
        {
            QProcess& process;
            ~Reaper()
            {
                if (process.state() != QProcess::NotRunning) {
                    process.kill();
                    process.waitForFinished(10000);
                }
            }
        } reaper{korvane};

        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // Ends on the busy line, on the end of the process or after two minutes. The output is
        // gathered in one array because a single read may bring only part of the line.
        while (!out.contains("busy\n") && korvane.state() == QProcess::Running && waited.elapsed() < 120000) {
            korvane.waitForReadyRead(200);
            out += korvane.readAllStandardOutput();
        }
        QVERIFY2(out.contains("busy\n"),
                 qPrintable("the busy square did not show: " + out + " / " + korvane.readAllStandardError()));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        for (int i = 0; i < times; ++i) {
            if (i > 0)
                QTest::qSleep(100);
            QCOMPARE(::kill(pid_t(korvane.processId()), signal), 0);
        }
        // The 5 s count from the last signal, while the logged time counts from the first and so
        // includes the 100 ms pause of the row with two.
        const bool ended = korvane.waitForFinished(5000);
        qInfo("Korvane ran %lld ms after the first signal", sinceSignal.elapsed());
        QVERIFY2(ended,
                 qPrintable(QStringLiteral("Korvane still ran 5 s after %1").arg(QTest::currentDataTag())));
        // A process that dies of the signal's default action is reported as CrashExit, so this
        // shows that Korvane handled the signal and left by itself. The exit code below means
        // something only after that.
        QCOMPARE(korvane.exitStatus(), QProcess::NormalExit);
        QVERIFY2(korvane.exitCode() == 0, korvane.readAllStandardError().constData());
        out += korvane.readAllStandardOutput();
        // The signal was taken while the square was up, the opening still held.
        QVERIFY2(out.contains("busy\nasked to close\n"), out.constData());
        QVERIFY(out.contains("ended 0"));
        QCOMPARE(readFile(folder.filePath("Settings.xml")), settings);
    }

    void requestEndsModalLoop_data()
    {
        // Selects the branch that prepares the loop. The last branch has no test of its own, so a
        // new row needs a branch before it or it runs as the update download.
        QTest::addColumn<QString>("kind");
        QTest::newRow("message box") << QStringLiteral("message");
        QTest::newRow("settings question") << QStringLiteral("settings");
        QTest::newRow("progress dialog") << QStringLiteral("progress");
        QTest::newRow("folder dialog") << QStringLiteral("folder");
        QTest::newRow("update download") << QStringLiteral("update");
    }
    // Each kind of modal loop is up, run from the program's loop, when a termination request comes:
    // the call that ran it returns, nothing is saved, and the program's loop ends.
    void requestEndsModalLoop()
    {
        QFETCH(QString, kind);
        QTemporaryDir program;
        TestSeam::reset();
        TestSeam::setScripted(false);
        TestSeam::setProgramFolder(program.path());
        // Undoes the seam's settings also when a QVERIFY leaves early. Declared after the folder
        // and before the page and tool, it runs once those are gone but before the folder is
        // removed.
        struct Restore
        {
            ~Restore()
            {
                TestSeam::setProgramFolder(QString());
                TestSeam::setScripted(true);
            }
        } restore;

        // The call that blocks in the modal loop. Some branches capture the locals below by
        // reference, which holds because it is called before this function returns.
        std::function<void()> run;
        std::unique_ptr<SettingWidget> page;
        std::unique_ptr<UpgradeTool> tool;
        std::unique_ptr<testsupport::LocalHttpServer> server;
        QByteArray settingsBefore;
        if (kind == QLatin1String("message")) {
            run = [] {
                zemui::WarningDlg::ShowMessageInfo(QStringLiteral("Korvane"), QStringLiteral("Note"),
                                                   nullptr);
            };
        } else if (kind == QLatin1String("settings")) {
            settingsBefore =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <CaptureSaveType><Value>1"
                "</Value></CaptureSaveType>\n</Settings>\n";
            QFile file(program.filePath("Settings.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settingsBefore) == settingsBefore.size());
            file.close();
            // The manager is reached through instance() and not made by this test, so it is given
            // an empty list before this row's file is loaded.
            CSettingsManager::instance()->SetItems({});
            QVERIFY(CSettingsManager::instance()->Load(zemui::GetTargetPathFile("Settings.xml")));
            page = std::make_unique<SettingWidget>();
            // The file holds 1, so choosing index 0 leaves an unsaved change, confirmed by the
            // next check, for the question to be about.
            page->findChild<QComboBox*>("picTypeComboBox")->setCurrentIndex(0);
            QVERIFY(page->isSettingsChanged());
            run = [&page] { page->isNeedSave(); };
        } else if (kind == QLatin1String("progress")) {
            run = [] {
                zemui::Progress progress;
                progress.exec();
            };
        } else if (kind == QLatin1String("folder")) {
            run = [&program] { QFileDialog::getExistingDirectory(nullptr, QString(), program.path()); };
        } else {
            // A package that comes slowly: the download is still on its way at the request.
            server = std::make_unique<testsupport::LocalHttpServer>();
            // The digest only has the right form, 64 hex digits for SHA-256. Whether it fits the
            // package does not matter, as the request comes before the download is complete.
            server->answer("/updates/update.xml",
                           {200,
                            "<Update><Product key=\"korvane\"><Version>4.0</Version><Package>p.run</Package>"
                            "<Sha256>" +
                                QByteArray(64, 'a') + "</Sha256></Product></Update>",
                            1, 0, -1});
            server->answer("/updates/p.run", {200, QByteArray(64 * 1024, 'p'), 64, 500, -1});
            const QByteArray address = server->address().toUtf8();
            QFile file(program.filePath("Upgrade.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Both address entries name the local server, so the check reaches it whichever of the
            // two is read.
            file.write("<Upgrade><ServerAddressEn><Value>" + address +
                       "</Value></ServerAddressEn><ServerAddressZh>"
                       "<Value>" +
                       address + "</Value></ServerAddressZh><Prompt><Value>1</Value></Prompt></Upgrade>");
            file.close();
            upgrade::tagAppProperty property;
            property.product = "korvane";
            // Lower than the 4.0 the server offers, so the check has an update to report; its
            // first signal argument is verified below.
            property.version = "3.0";
            tool = std::make_unique<UpgradeTool>(property);
            // Connected before the check starts so that no answer is missed. The wait below counts
            // only signals emitted while it runs, so the answer has to come from the event loop.
            QSignalSpy over(tool.get(), &UpgradeTool::signalUpdateCheckOver);
            tool->checkUpdate();
            QVERIFY(over.wait(20000));
            QVERIFY(over.at(0).at(0).toBool());
            run = [&tool] { tool->onUpgrade(); };
        }

        // The request comes once the loop's dialog is up.
        bool up = false;
        bool closed = false;
        QTimer watch;
        watch.setInterval(20);
        // The timer keeps firing inside the nested modal loop, which is how the request can be
        // made while run() blocks.
        connect(&watch, &QTimer::timeout, qApp, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            watch.stop();
            up = true;
            QPointer<QWidget> dialog = modal;
            zem::ToolApplicationHull::requestQuit();
            // Read straight after the request, before any loop has unwound: the dialog must be
            // hidden, or already deleted, by the time requestQuit returns. The QPointer turns null
            // on deletion.
            closed = !dialog || !dialog->isVisible();
        });
        bool returned = false;
        // Fires on the first pass of the exec below, so the modal loop nests inside the program's
        // loop. The watch starts only here, just ahead of the dialog it looks for.
        QTimer::singleShot(0, qApp, [&] {
            watch.start();
            run();
            returned = true;
        });
        // A loop that hangs would never reach the checks below. The same holds if no dialog
        // appears, since then no request is made and the program's loop just runs on.
        testsupport::Watchdog watchdog(
            60000, QByteArray("the program's loop did not end after a termination request "
                              "(row: ") +
                       QTest::currentDataTag() + ")");
        // Returns only after the nested call has unwound; a plain quit gives 0.
        const int code = QApplication::exec();
        watchdog.disarm();
        watch.stop();
        QVERIFY(returned);
        QCOMPARE(code, 0);
        QVERIFY(up);
        QVERIFY(closed);
        // Only this row had a change pending, so only here could ending the loop have saved
        // something.
        if (kind == QLatin1String("settings"))
            QCOMPARE(readFile(program.filePath("Settings.xml")), settingsBefore);
    }
};

// Makes the QApplication but runs no event loop around the tests, so the exec in
// requestEndsModalLoop is the outermost loop, as in the program.
QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
