// The uninstaller's start checks and runs, on an install made by the installer's own sequence.
#include "../installer-ui/UiFixture.h"

#include <Application.h>
#include <InstallingPage.h>
#include <MainWindow.h>
#include <Screens.h>
#include <UnInstallCompletedPage.h>
#include <Uninstaller.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>
#include <Platform/ProductLock.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/Morwick.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace pellinor;

namespace {

// Lies in the parent of the install folder. Tests read it back afterwards to show that the removal
// did not reach upwards.
QString sentinel()
{
    return uitest::homeDir() + QStringLiteral("/Programs/sentinel.txt");
}

// This is the folder name for translator 0. An install in the other language has another name, so
// menuFolderKeepsTheUsersFiles builds its own path.
QString startMenuFolder()
{
    return platform::ApplicationsFolder() + QStringLiteral("/Korvane");
}

// Installs the fixture package with the installer's sequence and puts a file beside the install
// folder that no uninstall may touch.
void installFixture()
{
    uitest::writePackage();
    QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(QFileInfo(uitest::installDir() + "/" + uitest::kProgram).isFile());
    QVERIFY(QFileInfo(startMenuFolder()).isDir());
    QVERIFY(installertest::writeFile(sentinel(), "keep me\n"));
}

QStackedWidget* stackOf(MainWindow& window)
{
    // The callers use the result unchecked, so the name here must stay the same as the object name
    // the window gives its stack.
    return window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
}

// Runs the uninstaller; once its run has started, `watch` is polled every 20 ms with the window until
// it returns true, then the event loop ends. Gives up after 60 s.
int runWatching(const std::function<bool(MainWindow&)>& watch, bool* sawWindow = nullptr)
{
    // Cleared first, so that false after the run means the start was refused before a window came
    // up.
    if (sawWindow)
        *sawWindow = false;
    return uninstaller::run([&](MainWindow& window) {
        if (sawWindow)
            *sawWindow = true;
        // The window owns the timer, so polling cannot outlive the window that it looks at.
        auto* poll = new QTimer(&window);
        QElapsedTimer clock;
        clock.start();
        // The timer pointer, the clock and the watch function are captured by value, because this
        // callback has returned, and its locals are gone, before the first timeout fires. The
        // copied clock keeps its start time.
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock, watch] {
            // The watch function is asked before the clock, so it gets a last look even on the
            // final poll. Giving up ends the loop just as success does; a test tells them apart by
            // what it checks afterwards.
            if (watch(window) || clock.elapsed() > 60000) {
                poll->stop();
                QCoreApplication::quit();
            }
        });
        poll->start(20);
    });
}

} // namespace

class TestUninstall : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after each test function and each data row, so a row never starts on the
    // install of the row before.
    void cleanup();
    void refusedStarts_data();
    void refusedStarts();
    void confirmedUninstallRemovesWhatTheInstallMade();
    void removalThatCannotFinishIsReported();
    void menuFolderKeepsTheUsersFiles_data();
    void menuFolderKeepsTheUsersFiles();
    void lostMarker_data();
    void lostMarker();
    void startDialogsAsShown();
};

void TestUninstall::cleanup()
{
    QVERIFY(RegistryHelper::GetInstance()->ClearKey());
    QDir(uitest::homeDir() + "/Programs").removeRecursively();
    QDir(uitest::homeDir() + "/Elsewhere").removeRecursively();
    QDir(startMenuFolder()).removeRecursively();
    // refusedStarts writes packages with another program name or GUID, so the fixture's own is put
    // back for the next test.
    uitest::writePackage();
}

void TestUninstall::refusedStarts_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("extraXml");
    QTest::addColumn<bool>("clientRunning");
    // Answer given to a prompt: 1 goes ahead with the uninstall, 0 declines it.
    QTest::addColumn<int>("answer");
    // The translation key of the expected message. Empty means the single prompt is the
    // confirmation itself, which the row then declines.
    QTest::addColumn<QString>("message");
    QTest::newRow("client running") << true << QByteArray() << true << 1 << "TheClientIsRunningPrnptTrdtT";
    // A program of that name started from another folder is not the installed client: the question comes.
    QTest::newRow("same name elsewhere, declined") << true << QByteArray() << true << 0 << QString();
    QTest::newRow("not installed") << false << QByteArray() << false << 1 << "ThisSoftwareIsNotCurmXqDCfI";
    QTest::newRow("declined") << true << QByteArray() << false << 0 << QString();
    // The test compares this row's name to decide whether to hold the lock, so the two texts must
    // change together. The "same name elsewhere" row is picked out by its name as well.
    QTest::newRow("another installer runs")
        << true << QByteArray() << false << 1 << "AnotherInstallerIsRunningHvNqTs";
    // The first GUID element wins, so these stand in for the fixture's.
    QTest::newRow("dots for a GUID") << true << QByteArray("<GUID>..</GUID>") << false << 1
                                     << "TheUninstallerKnowsNoProductKpZrWq";
    QTest::newRow("empty GUID") << true << QByteArray("<GUID></GUID>") << false << 1
                                << "TheUninstallerKnowsNoProductKpZrWq";
}

void TestUninstall::refusedStarts()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, extraXml);
    QFETCH(bool, clientRunning);
    QFETCH(int, answer);
    QFETCH(QString, message);
    // The running program lies outside the install folder.
    const bool clientElsewhere = QByteArray(QTest::currentDataTag()).startsWith("same name elsewhere");

    // A client name of this run's own, so parallel runs never see each other's client.
    const QByteArray name = "kvu" + QByteArray::number(QCoreApplication::applicationPid());
    // The install is made from the fixture's package, and only then is the package rewritten with
    // this run's client name. The other way round, installFixture would write its own package over
    // it.
    if (installed)
        installFixture();
    uitest::writePackage("<ProgramName>" + name + "</ProgramName>" + extraXml);

    QProcess client;
    if (clientRunning) {
        const QString path = (clientElsewhere ? uitest::homeDir() + QStringLiteral("/bin/")
                                              : uitest::installDir() + QStringLiteral("/")) +
                             QString::fromLatin1(name);
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy() does not overwrite, so a file already at this path would make the copy
        // fail.
        QFile::remove(path);
        // A copy of sleep under the client's name, such as kvu4711 for process 4711, shows up as a
        // running program of that name without doing anything.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), path));
        client.start(path, {QStringLiteral("60")});
        QVERIFY(client.waitForStarted());
        // The row means nothing until the process can be found by name, so this waits up to 10 s
        // for that.
        QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(QString::fromLatin1(name)), 10000);
    }

    // An installer or uninstaller of the product that is still running holds its lock.
    platform::ProductLock other;
    // The lock object lives until the end of the test, so the lock is held during the whole run
    // below. It uses the GUID of the package just written.
    if (QByteArray(QTest::currentDataTag()) == "another installer runs")
        QCOMPARE(other.take(QString::fromStdString(AppConfig::GetInstance()->GetGuid())),
                 platform::ProductLock::Taken);

    uitest::PromptScript script({answer});
    bool sawWindow = false;
    // The watch function returns true at once, so a window that opens against expectation ends the
    // run on the first poll, and sawWindow records it.
    const int result = runWatching([](MainWindow&) { return true; }, &sawWindow);
    // Stopped before the checks, because a failed check leaves the function at once.
    if (clientRunning) {
        client.kill();
        client.waitForFinished();
    }

    // A refused start gives -1, while a run that opened its window gives 0, as the other tests
    // show.
    QCOMPARE(result, -1);
    QVERIFY(!sawWindow);
    const QList<Morwick::Prompt> messages = script.messages();
    // Exactly one prompt: a start that is refused with a message must not ask for the confirmation
    // as well.
    QCOMPARE(messages.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(messages.first().model, 3);
        QCOMPARE(messages.first().text, QObject::tr("DetermineTheUninstalfYANYiIa"));
    } else {
        QCOMPARE(messages.first().text, QObject::tr(message.toLatin1().constData()));
    }
    // Nothing was removed.
    if (installed) {
        // The row's package may name another GUID and program, so the fixture's is written back
        // before its install is looked up.
        uitest::writePackage();
        QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
        QVERIFY(QFileInfo(uitest::installDir() + "/" + uitest::kProgram).isFile());
        QVERIFY(QFileInfo(startMenuFolder()).isDir());
    }
}

void TestUninstall::confirmedUninstallRemovesWhatTheInstallMade()
{
    installFixture();
    // Fetched while the install is complete. The checks at the end find this file still there with
    // the install folder gone, so it has to lie outside that folder.
    const QString uninstaller =
        QString::fromStdString(InstallProcessMgr::GetInstance()->GetUninstallerPath());
    QVERIFY(QFileInfo(uninstaller).isFile());

    // The worker waits before its 60 % step until the progress page has shown the 30 % step (at most
    // 60 s, so a failing test never hangs).
    QSemaphore gate;
    // Atomic because the removal's thread changes it while the poll reads it. False means the 60 %
    // step has been reached.
    std::atomic<bool> hold{true};
    // A direct connection runs the lambda in the thread that emits the signal, which is what lets
    // it hold the removal up. A queued one would let the work run on while the lambda waited
    // elsewhere.
    const QMetaObject::Connection stop = connect(
        InstallProcessMgr::GetInstance(), &InstallProcessMgr::signalProcess, InstallProcessMgr::GetInstance(),
        [&](int percent, const QString&) {
            // exchange() returns the old value, so the wait happens the first time only.
            if (percent == 60 && hold.exchange(false))
                gate.tryAcquire(1, 60000);
        },
        Qt::DirectConnection);

    uitest::PromptScript script({1});
    bool cancelHidden = false;
    bool completedShown = false;
    bool closedByButton = false;
    const int result = runWatching([&](MainWindow& window) {
        auto* progress = window.findChild<InstallingPage*>();
        auto* completed = window.findChild<UnInstallCompletedPage*>();
        if (stackOf(window)->currentWidget() == progress) {
            auto* percent = progress->findChild<QLabel*>(QStringLiteral("m_pInstallProgressLabel"));
            // With hold false the removal stands at the gate, and the label has caught up with the
            // 30 % step. The page therefore stays still while its button is checked and its
            // picture taken.
            if (!hold && percent->text().startsWith(QLatin1String("30"))) {
                cancelHidden = !progress->findChild<QWidget*>(QStringLiteral("m_pCancelBtn"))->isVisible();
                testsupport::saveScreen(&window, QStringLiteral("uninstall-progress"));
                // A later poll may still see 30 % and release again. That does no harm, because
                // nothing waits on the gate a second time.
                gate.release();
            }
            return false;
        }
        // Reached on the first poll that finds a page other than the progress page; the flag
        // records whether it is the right one.
        completedShown = stackOf(window)->currentWidget() == completed;
        testsupport::saveScreen(&window, QStringLiteral("uninstall-completed"));
        // click() runs directly connected slots before it returns, so the next line can already
        // see whether the button closed the window.
        completed->findChild<QAbstractButton*>(QStringLiteral("m_pCompletedBtn"))->click();
        closedByButton = !window.isVisible();
        return true;
    });

    // The lambda refers to locals of this test, while the sender is a singleton that outlives
    // them, so the connection must end here.
    disconnect(stop);
    QCOMPARE(result, 0);
    QVERIFY(cancelHidden);
    QVERIFY(completedShown);
    QVERIFY(closedByButton);
    QCOMPARE(script.messages().size(), 1); // the confirmation alone
    QVERIFY(!QFileInfo::exists(uitest::installDir()));
    QVERIFY(!QFileInfo::exists(startMenuFolder()));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QCOMPARE(installertest::readFile(sentinel()), QByteArray("keep me\n"));
    // The uninstaller does not remove itself.
    QVERIFY(QFileInfo(uninstaller).isFile());

    // A second start finds nothing to remove.
    uitest::PromptScript again({1});
    // The confirmation is not reached this time: the one message says that nothing is installed.
    QCOMPARE(runWatching([](MainWindow&) { return true; }), -1);
    QCOMPARE(again.messages().size(), 1);
    QCOMPARE(again.messages().first().text, QObject::tr("ThisSoftwareIsNotCurmXqDCfI"));
}

void TestUninstall::menuFolderKeepsTheUsersFiles_data()
{
    QTest::addColumn<int>("translator");
    QTest::newRow("English menu folder") << 0;
    QTest::newRow("Chinese menu folder") << 1;
}

void TestUninstall::menuFolderKeepsTheUsersFiles()
{
    // A note and a folder of the user's beside the links: only the links the install wrote go.
    QFETCH(int, translator);
    uitest::writePackage();
    // Set after the package is written and before the install, so that the menu folder is created
    // under the name in this language. installFixture does not fit here, because it expects the
    // folder name of translator 0.
    AppConfig::GetInstance()->SetTranslator(translator);
    QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    const QString menu = platform::ApplicationsFolder() + "/" +
                         QString::fromLocal8Bit(AppConfig::GetInstance()->GetSoftwareName().c_str());
    // Listed before the user's files are added, so these are exactly the links the install wrote.
    const QStringList links = QDir(menu).entryList(QDir::Files);
    QCOMPARE(links.size(), 2); // the client and the uninstaller
    QCOMPARE(QFileInfo(menu).fileName(), translator == 0
                                             ? QStringLiteral("Korvane")
                                             : QString::fromUtf8("Korvane \xe5\xbd\x95\xe5\x83\x8f"));
    QVERIFY(installertest::writeFile(menu + "/note.txt", "mine\n"));
    QVERIFY(installertest::writeFile(menu + "/Tools/tool.desktop", "[Desktop Entry]\n"));

    uitest::PromptScript script({1});
    const int result = runWatching([](MainWindow& window) {
        // The completed page must appear even though the menu folder itself cannot go: files of
        // the user's do not make the uninstall a failure.
        return stackOf(window)->currentWidget() == window.findChild<UnInstallCompletedPage*>();
    });
    QCOMPARE(result, 0);
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    for (const QString& link : links)
        QVERIFY2(!QFileInfo::exists(menu + "/" + link), qPrintable(link));
    QCOMPARE(installertest::readFile(menu + "/note.txt"), QByteArray("mine\n"));
    QCOMPARE(installertest::readFile(menu + "/Tools/tool.desktop"), QByteArray("[Desktop Entry]\n"));
    // cleanup() knows only the folder name of translator 0, so the test removes its own folder.
    QVERIFY(QDir(menu).removeRecursively());
}

void TestUninstall::removalThatCannotFinishIsReported()
{
    // The entry names a folder that this install did not make: it must survive, and the user must
    // learn that the uninstall did not finish.
    installFixture();
    const QString foreign = uitest::homeDir() + QStringLiteral("/Elsewhere/Data");
    QVERIFY(installertest::writeFile(foreign + "/precious.txt", "mine\n"));
    // Only the entry is redirected; the real install stays where it was. encodeName() gives the
    // path in the bytes the file system uses.
    QVERIFY(RegistryHelper::GetInstance()->SetInstallPath(QFile::encodeName(foreign).toStdString()));

    // The first answer confirms the uninstall, the second closes the warning that it did not
    // finish.
    uitest::PromptScript script({1, 0});
    QWidget* pageAtEnd = nullptr;
    QWidget* progressPage = nullptr;
    QString stepText;
    const int result = runWatching([&](MainWindow& window) {
        // The second prompt is the sign that the removal has failed; before it the pages are still
        // changing.
        if (script.messages().size() < 2)
            return false;
        // The window may be gone once the run returns, so the two page pointers are only compared
        // afterwards, never followed, and the step text is copied now.
        progressPage = window.findChild<InstallingPage*>();
        stepText = progressPage->findChild<QLabel*>(QStringLiteral("m_pInstallingLabel"))->text();
        pageAtEnd = stackOf(window)->currentWidget();
        testsupport::saveScreen(&window, QStringLiteral("uninstall-failed"));
        window.close();
        return true;
    });

    // Zero although the removal failed, so the result alone does not tell whether the product is
    // gone.
    QCOMPARE(result, 0);
    QCOMPARE(pageAtEnd, progressPage);
    QCOMPARE(stepText, QObject::tr("TheUninstallDidNotFinishWqPzLm"));
    const QString warning = script.messages().at(1).text;
    // The warning has to name the step that failed, here the removal of the install folder.
    QVERIFY2(warning.contains(SequenceStepName(SequenceStep::RemoveInstallDir)), qPrintable(warning));
    QCOMPARE(installertest::readFile(foreign + "/precious.txt"), QByteArray("mine\n"));
    QCOMPARE(installertest::readFile(sentinel()), QByteArray("keep me\n"));
    // The entry and the links stay with the install, so the uninstall can be run again.
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(QFileInfo(startMenuFolder()).isDir());
}

void TestUninstall::lostMarker_data()
{
    // Whether the folder also holds a file that the install did not write. That decides if it may
    // be removed without its marker.
    QTest::addColumn<bool>("userFile");
    QTest::newRow("only the marker lost: removed") << false;
    QTest::newRow("and a file of the user's: said what to do") << true;
}

void TestUninstall::lostMarker()
{
    QFETCH(bool, userFile);
    installFixture();
    const QString folder = uitest::installDir();
    QVERIFY(QFile::remove(folder + "/" + InstallProcessMgr::InstallMarkerName()));
    if (userFile)
        QVERIFY(installertest::writeFile(folder + "/notes.txt", "mine\n"));

    // The second answer is for the warning in the row with the user's file; the other row is
    // confirmed once and needs no more.
    uitest::PromptScript script({1, 0});
    bool completed = false;
    const int result = runWatching([&](MainWindow& window) {
        // The cast gives null for another page. The value is renewed on each poll, so the one from
        // the last poll is checked after the run.
        completed = qobject_cast<UnInstallCompletedPage*>(stackOf(window)->currentWidget());
        // Either end will do: the second prompt when the folder is kept, or the completed page
        // when it is removed.
        if (script.messages().size() < 2 && !completed)
            return false;
        window.close();
        return true;
    });
    QCOMPARE(result, 0);
    // Without a foreign file the lost marker does not matter: folder and entry both go.
    if (!userFile) {
        QVERIFY(completed);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
        return;
    }
    QCOMPARE(script.messages().size(), 2);
    // The text must carry the folder and the marker's file name, filled in in that order.
    QCOMPARE(script.messages().at(1).text, QObject::tr("TheUninstallFolderLostItsMarkerJmQwRs")
                                               .arg(folder, InstallProcessMgr::InstallMarkerName()));
    QCOMPARE(installertest::readFile(folder + "/notes.txt"), QByteArray("mine\n"));
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QCOMPARE(installertest::readFile(sentinel()), QByteArray("keep me\n"));
    // The message as the window shows it, for a person to look at.
    Morwick::CModalTipDialog message(nullptr);
    message.setDialogModel(Morwick::ModalTipWarn);
    message.setContentText(script.messages().at(1).text);
    message.setDialogSize(Morwick::ModalTipLarge);
    message.show();
    QVERIFY(!testsupport::saveScreen(&message, QStringLiteral("uninstall-marker-lost")).isEmpty());
}

void TestUninstall::startDialogsAsShown()
{
    // The confirmation and a start message, built as the start builds them, for a person to look at.
    Morwick::CModalTipDialog question(nullptr);
    question.setDialogModel(Morwick::ModalTipConfirmCancel);
    question.setContentText(QObject::tr("DetermineTheUninstalfYANYiIa"));
    question.setDialogSize(Morwick::ModalTipLarge);
    // show() returns at once, where exec() would wait for an answer that nobody gives here.
    question.show();
    QVERIFY(!testsupport::saveScreen(&question, QStringLiteral("uninstall-confirm")).isEmpty());
    Morwick::CModalTipDialog message(nullptr);
    message.setDialogModel(Morwick::ModalTipWarn);
    message.setContentText(QObject::tr("ThisSoftwareIsNotCurmXqDCfI"));
    message.setDialogSize(Morwick::ModalTipSmall);
    message.show();
    QVERIFY(!testsupport::saveScreen(&message, QStringLiteral("uninstall-not-installed")).isEmpty());
    Morwick::CModalTipDialog running(nullptr);
    running.setDialogModel(Morwick::ModalTipWarn);
    running.setContentText(QObject::tr("AnotherInstallerIsRunningHvNqTs"));
    running.setDialogSize(Morwick::ModalTipSmall);
    running.show();
    QVERIFY(!testsupport::saveScreen(&running, QStringLiteral("uninstall-another-running")).isEmpty());
}

int main(int argc, char** argv)
{
    // Comes before the application object, so that paths taken from the home folder lead into the
    // temporary one. The tests delete whole folders below it.
    installertest::makeTemporaryHome();
    Application app(argc, argv);
    QString styleSheet;
    Morwick::InitResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/guiresource.rcc"),
                          styleSheet, false);
    // InitResource fills the style sheet through its reference argument, so it has to run before
    // this line. The saved pictures depend on it.
    app.setStyleSheet(styleSheet);
    uitest::installQuietPrompts();
    TestUninstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uninstall.moc"
