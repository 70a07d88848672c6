// The main window: start check, page flow, the runs it starts, a whole install and uninstall through
// the widgets, and that no window shows an untranslated key.
#include "UiFixture.h"

#include <CancelPage.h>
#include <ClientLauncher.h>
#include <CompletedPage.h>
#include <ComponentPage.h>
#include <DiskSpacePage.h>
#include <InstallingPage.h>
#include <LanguagePage.h>
#include <LisencePage.h>
#include <MainWindow.h>
#include <MaintainPage.h>
#include <NoComponentPage.h>
#include <StartPage.h>
#include <UnInstallCompletedPage.h>
#include <UpdatePage.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/InstallType.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>
#include <Platform/ProductLock.h>
#include <Utils/FailureText.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/PathFrame.h>
#include <morwick/Prompts.h>

#include <Screens.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDomDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using namespace pellinor;

namespace {

// Upper bound in milliseconds for waiting on a run. The QTRY macros return as soon as their
// condition holds, so a passing test doesn't spend this time; only a run that hangs does.
constexpr int kRunTimeoutMs = 60000;

// Looks the widget up by object name among the window's descendants. The tests use the result
// unchecked, so a rename of that widget has to be made here too.
QStackedWidget* stackOf(MainWindow& window)
{
    return window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
}

// Looks a page up by its class, so it relies on the window holding one page of each type. Pages
// that are not current are still children of the stack and are found as well, which lets a test
// compare the current widget with a page that hasn't been shown yet.
template<typename T> T* pageOf(MainWindow& window)
{
    return window.findChild<T*>();
}

// Gives null when no descendant has both the name and the type. T defaults to QWidget for checks
// that need no more than visibility, such as those on the cancel button.
template<typename T = QWidget> T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Sends the press and release straight to the button, so its slots have run when this returns and
// callers can compare the current page on the next line. A missing button fails the test, but
// QVERIFY2 leaves only this helper: the calling test goes on to its next line.
void click(QWidget* parent, const char* name)
{
    QAbstractButton* button = child<QAbstractButton>(parent, name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Installs the package straight through the sequence, as an earlier run of the installer would have.
void installDirectly(int translator = 0)
{
    // AppConfig carries the choices that the wizard pages would have made, so they must be set
    // before Install() reads them. 0 stands for English and 1 for Chinese, as the rows of the
    // language repair test show.
    AppConfig::GetInstance()->SetTranslator(translator);
    // The folder given is the parent: the install adds the product's own folder, so
    // <home>/Programs ends up as <home>/Programs/Korvane, which is what uitest::installDir()
    // names.
    AppConfig::GetInstance()->SetInstallDir(QFile::encodeName(uitest::homeDir() + "/Programs").toStdString());
    // None means that no step failed. A failed check returns from this helper and not from the
    // test that called it.
    QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
}

// Runs `trigger` once more for each language with the real message window, saves the message as the
// user sees it under screens/<name>_<language>.png and presses its button.
void saveMessageScreen(const std::function<void()>& trigger, const QString& name)
{
    // The trigger runs once per language, so it must be repeatable: after the message is closed,
    // the window has to be back where the same action gives the same message.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("pellinor_") + language,
                                QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
        // Qt asks the translator installed last first, so this one wins over a translator that the
        // calling test has already installed, and the English picture is English even inside a
        // Chinese test.
        QCoreApplication::installTranslator(&translator);
        // With no handler the prompt opens its real dialog instead of taking a scripted answer.
        Morwick::Prompts::setHandler({});
        const QString file = name + QLatin1Char('_') + language;
        // The trigger blocks inside the dialog's exec(); the lambda is run from within that loop,
        // so everything that needs the open dialog has to happen here.
        const bool shown = uitest::whileModal(trigger, [&file](QDialog* dialog) {
            QVERIFY(!testsupport::saveScreen(dialog, file).isEmpty());
            auto* tip = qobject_cast<Morwick::CModalTipDialog*>(dialog);
            QVERIFY(tip);
            // The button has to close the dialog by itself. The visibility check comes before
            // whileModal() rejects the dialog, which would otherwise hide a button that does
            // nothing.
            QTest::mouseClick(tip->GetConfirmBtn(), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        // The quiet prompts come back before the result is checked: a failed QVERIFY returns at
        // once and would leave the real message windows on, on which a later test would wait.
        uitest::installQuietPrompts();
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(shown);
    }
}

// Holds the install's worker at its 25 % step (the registry written, the components next) until
// release(); lets go of the progress signal when destroyed.
class RunGate
{
public:
    RunGate()
    {
        // The connection is direct, so the lambda runs in the thread that emits the signal. That
        // is the worker during a run, and acquire() therefore stops the worker while the test's
        // thread stays free to click and to process events.
        InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
        m_connection = QObject::connect(
            mgr, &InstallProcessMgr::signalProcess, mgr,
            [this](int percent, const QString&) {
                // exchange() hands back the old value: the first report of 25 % gets true and
                // waits, a later one gets false and passes. One gate thus holds one run, and a
                // second run in the same test isn't stopped.
                if (percent == 25 && m_hold.exchange(false))
                    m_gate.acquire();
            },
            Qt::DirectConnection);
    }
    // This doesn't wake a worker that is waiting. A test must call release() first, because the
    // window's end waits for the run and the run would wait for the gate.
    ~RunGate() { QObject::disconnect(m_connection); }
    // True from the moment the worker arrives at 25 %, and it stays true after release(). It is
    // set just before the worker starts to wait, which is close enough since nothing else of the
    // run happens in between.
    bool reached() const { return !m_hold; }
    // The permit is kept if the worker hasn't arrived yet, so a test may call this without waiting
    // for reached(): the worker then passes straight through.
    void release() { m_gate.release(); }

private:
    // Starts with no permits, so the first acquire() blocks until release().
    QSemaphore m_gate;
    // Written by the worker and read by the test's thread, hence atomic.
    std::atomic<bool> m_hold{true};
    QMetaObject::Connection m_connection;
};

// Runs the maintenance page's repair or uninstall (answering its question) to its end.
void runMaintenance(MainWindow& window, const char* choice)
{
    // The window must be on the maintenance page. For an uninstall the caller needs a live
    // PromptScript that answers 1, since the answer 0 leaves the window on this page and the check
    // of the progress page below fails.
    auto* maintain = pageOf<MaintainPage>(window);
    QCOMPARE(stackOf(window)->currentWidget(), maintain);
    // The choice is the object name of the check box, m_pRepairCheckBox or m_pUninstallCheckBox.
    child<QCheckBox>(maintain, choice)->setChecked(true);
    click(maintain, "m_pNextStepBtn");
    // The page changes within the click, before the worker has finished. Which page follows the
    // run is left to the caller to check, as a failed run goes back instead of on.
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<InstallingPage>(window));
    // The window leaves the progress page once it has taken the run's end.
    QTRY_VERIFY_WITH_TIMEOUT(stackOf(window)->currentWidget() != pageOf<InstallingPage>(window),
                             kRunTimeoutMs);
}

// Reads the label whether or not its page is current, so callers check first that the uninstall
// ended on the completed page; otherwise they would read a text that was never shown.
QString completedText(MainWindow& window)
{
    return child<QLabel>(pageOf<UnInstallCompletedPage>(window), "m_pInstallInfoLabel")->text();
}

// Fills the file system of folder until it takes no more.
void fillUp(const QString& folder)
{
    // The filler stays on the disk after this returns and keeps the space taken during the run
    // that follows. Call this only for a small file system of the test's own, because it stops at
    // nothing but a full disk.
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'f');
    // write() may count bytes that are still in QFile's buffer. flush() passes them on to the file
    // system, so the loop ends at the block that no longer fits and not at a later close.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// One message of a translation source file. The translation is empty both when there is none and
// when it is marked unfinished, so a reader needs one test for "not translated".
struct TsEntry
{
    QString context;
    QString source;
    QString translation;
};

// Returns the messages of all contexts in file order. A file that can't be opened or parsed gives
// an empty list and no error, so callers have to check for entries where an empty list would let
// them pass.
QList<TsEntry> readTs(const QString& path)
{
    QList<TsEntry> entries;
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return entries;
    const QDomNodeList contexts = doc.elementsByTagName(QStringLiteral("context"));
    for (int c = 0; c < contexts.size(); ++c) {
        const QDomElement context = contexts.at(c).toElement();
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        // nextSiblingElement() with a name skips other elements between the messages and returns a
        // null element after the last one, which ends the loop.
        for (QDomElement message = context.firstChildElement(QStringLiteral("message")); !message.isNull();
             message = message.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement translation = message.firstChildElement(QStringLiteral("translation"));
            // Text inside an unfinished translation is dropped, even if it looks complete:
            // <translation type="unfinished">Close</translation> is read as an empty string and
            // not as "Close".
            entries.append({name, message.firstChildElement(QStringLiteral("source")).text(),
                            translation.attribute(QStringLiteral("type")) == QLatin1String("unfinished")
                                ? QString()
                                : translation.text()});
        }
    }
    return entries;
}

// For "zh" the path ends in translations/pellinor_zh.ts. This is the source form, which still
// tells which messages are unfinished; the QTranslator calls in the tests load the compiled form
// from the program's folder.
QString tsPath(const QString& language)
{
    return QStringLiteral(PELLINOR_UI_SOURCE_DIR "/translations/pellinor_") + language +
           QStringLiteral(".ts");
}

} // namespace

// Qt Test runs init() before and cleanup() after each test and each of its data rows. The tests
// share one process, one home folder and the AppConfig, RegistryHelper and InstallProcessMgr
// singletons, so what one test installs or records must be gone before the next begins. Slots that
// end in _data supply the rows of the test they are named after.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startCheckByInstallType_data();
    void startCheckByInstallType();
    void runningClientRefusesToStart();
    void invalidGuidStopsAtStart_data();
    void invalidGuidStopsAtStart();

    void newInstallFlow();
    void folderOfOtherFilesIsNotTakenOver();
    void failedInstallShowsTheStep_data();
    void failedInstallShowsTheStep();
    void secondRunRefusedAndCloseWaitsForTheRun();
    void secondInstallerRefused_data();
    void secondInstallerRefused();
    void cancelStopsTheRunAndTakesItBack_data();
    void cancelStopsTheRunAndTakesItBack();
    void destroyingTheWindowWaitsForTheRun();
    void repairRemovesOldClientUnlessItIsTheProgram_data();
    void repairRemovesOldClientUnlessItIsTheProgram();
    void repairKeepsTheInstalledLanguage_data();
    void repairKeepsTheInstalledLanguage();
    void repairRefusesUnusableFolder_data();
    void repairRefusesUnusableFolder();
    void repairMakesAGoneFolderAnew_data();
    void repairMakesAGoneFolderAnew();
    void repairOfAFolderThatLostItsMarker();
    void emptyRecordedFolderIsRepairedOrRemoved_data();
    void emptyRecordedFolderIsRepairedOrRemoved();
    void uninstallThatKeepsTheFolderSaysSo();
    void failuresSayTheirReasonInChinese_data();
    void failuresSayTheirReasonInChinese();
    void folderRefusalSaysWhy_data();
    void folderRefusalSaysWhy();
    void updateFlow();
    void uninstallFlow();
    void failedUninstallShowsTheStep();

    void wizardInstallsAndUninstalls();

    void noWindowShowsARawKey_data();
    void noWindowShowsARawKey();
    void everyKeyHasBothTranslations();
};

// The package is written again each time because tests put elements of their own into
// AppConfig.xml or replace a component archive. A PromptScript made in a test takes over from the
// quiet prompts while it lives.
void TestMainWindow::init()
{
    uitest::writePackage();
    uitest::installQuietPrompts();
}

void TestMainWindow::cleanup()
{
    // A test of an invalid GUID has no entry to clear.
    QVERIFY(RegistryHelper::GetInstance()->ClearKey() || !IsValidGuid(AppConfig::GetInstance()->GetGuid()));
    // These are the install targets and link folders that several tests write to. Removing them
    // also takes away what an uninstall kept on purpose, such as the notes.txt of a user.
    for (const QString& folder : {uitest::homeDir() + "/Programs", uitest::homeDir() + "/Apps",
                                  platform::DesktopFolder(), platform::ApplicationsFolder()})
        QDir(folder).removeRecursively();
    // The wizard test installs a starter that holds a reference to one of its local lists.
    // Dropping it here, even after a failed check, keeps a later test from calling into a list
    // that no longer exists.
    setClientStarter({});
}

// The numbers are the install types that InstallTypeDetector::Detect() hands to openFirstPage(). 5
// is refused with a message; 4 is refused without one, so the empty page and message in its row
// are the expectation and not a gap.
void TestMainWindow::startCheckByInstallType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("message");
    QTest::newRow("new install") << 1 << true << "StartPageUI" << QString();
    QTest::newRow("same version") << 2 << true << "MaintainPageUI" << QString();
    QTest::newRow("older installed") << 3 << true << "UpdatePageUI" << QString();
    // The expected text goes through the same tr() context as the window's own, so the row holds
    // whichever translator is active.
    QTest::newRow("newer installed") << 5 << false << QString()
                                     << MainWindow::tr("TheCurrentSoftwareVeDmRBfFHV");
    QTest::newRow("unexpected") << 4 << false << QString() << QString();
}

void TestMainWindow::startCheckByInstallType()
{
    // The type is passed in directly, which lets one test reach each branch without setting up an
    // installation for it.
    QFETCH(int, type);
    QFETCH(bool, runs);
    QFETCH(QString, page);
    QFETCH(QString, message);
    // The update page takes its "from" version from this record.
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.5.0.0"));
    uitest::PromptScript script;
    MainWindow window;
    QCOMPARE(window.size(), QSize(744, 504));
    // The pages have fixed places in the stack. The page at index 2 is checked by name, so a page
    // added or moved in front of it shows up here.
    QCOMPARE(stackOf(window)->count(), 10);
    QCOMPARE(stackOf(window)->widget(2)->objectName(), QStringLiteral("ComponentPageUI"));
    QCOMPARE(window.openFirstPage(type), runs);
    if (runs)
        QCOMPARE(stackOf(window)->currentWidget()->objectName(), page);
    // A row without a message expects silence, not just a different text: a prompt on a normal
    // start would fail here.
    QCOMPARE(script.messages().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(script.messages().first().text, message);
    if (type == 3) {
        QCOMPARE(child<QLabel>(pageOf<UpdatePage>(window), "m_pTipLabel")->text(),
                 QStringLiteral("Korvane will be updated from V1.5.0.0 to V2.0.0.0."));
    }
}

void TestMainWindow::runningClientRefusesToStart()
{
    // The installed client running from the install folder blocks the installer; a program of the same
    // name started from another folder does not, nor does the installed one once it has ended. The
    // client's name is this test run's own, so parallel runs never see each other's client.
    const QByteArray name = "kvc" + QByteArray::number(QCoreApplication::applicationPid());
    // The element given here wins over the default ProgramName, so the installer looks for a
    // client called, for example, kvc4321 in process 4321.
    uitest::writePackage("<ProgramName>" + name + "</ProgramName>");
    installDirectly();
    const QString installed = uitest::installDir() + "/" + QString::fromLatin1(name);
    const QString elsewhere = uitest::homeDir() + QStringLiteral("/bin/") + QString::fromLatin1(name);
    QDir().mkpath(QFileInfo(elsewhere).path());
    // A copy of /bin/sleep gives a real process whose program path is the one wanted. The old file
    // is removed first because QFile::copy() refuses to overwrite, and the install has already
    // written into the first of the two folders.
    for (const QString& copy : {installed, elsewhere}) {
        QFile::remove(copy);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    }
    QProcess other;
    other.start(elsewhere, {QStringLiteral("60")});
    QVERIFY(other.waitForStarted());
    // The process must be visible under its path before the window is asked. Otherwise the start
    // could succeed just because the program had not appeared yet, and the check below would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(elsewhere), 10000);
    {
        // Script and window live in a block of their own. A window holds the product lock until it
        // is destroyed, so one that outlived its block would make the next init() fail for a
        // different reason.
        uitest::PromptScript script;
        MainWindow window;
        QVERIFY(window.init());
        QCOMPARE(script.messages().size(), 0);
    }
    QProcess running;
    running.start(installed, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    {
        uitest::PromptScript script;
        MainWindow window;
        // Here the wait guards the opposite case: init() must find the client already running, or
        // the expected refusal would depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(installed), 10000);
        QVERIFY(!window.init());
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, MainWindow::tr("TheClientIsRunningPrnptTrdtT"));
    }
    // waitForFinished() also collects the ended child, so the start below doesn't meet a process
    // that was killed but still listed.
    for (QProcess* process : {&running, &other}) {
        process->kill();
        process->waitForFinished();
    }
    uitest::PromptScript script;
    MainWindow window;
    QVERIFY(window.init());
    QCOMPARE(script.messages().size(), 0);
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<MaintainPage>(window));
}

// The GUID names a folder on disk, as the uninstaller's path in the wizard test shows. A value
// such as .. or ../x would lead out of the folder meant to hold it.
void TestMainWindow::invalidGuidStopsAtStart_data()
{
    QTest::addColumn<QByteArray>("guid");
    QTest::newRow("dots") << QByteArray("..");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a path") << QByteArray("../x");
}

void TestMainWindow::invalidGuidStopsAtStart()
{
    // Said before any page, not after the whole wizard.
    QFETCH(QByteArray, guid);
    // The element overrides the fixture's valid GUID. cleanup() allows for this, since no entry
    // can be cleared under such a name.
    uitest::writePackage("<GUID>" + guid + "</GUID>");
    uitest::PromptScript script;
    MainWindow window;
    QVERIFY(!window.init());
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().first().text, MainWindow::tr("TheInstallerKnowsNoProductVdLsQe"));
    // The installer's own sentence: nothing is said about an uninstall or a removal.
    QTranslator english;
    // The checks on wording need a real sentence, so the English translation is installed for them
    // on purpose.
    QVERIFY(
        english.load(QStringLiteral("pellinor_en"), QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
    QCoreApplication::installTranslator(&english);
    uitest::PromptScript english_script;
    // The temporary window is gone at the end of this statement; the script keeps the recorded
    // prompts after that.
    QVERIFY(!MainWindow().init());
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(english_script.messages().size(), 1);
    const QString text = english_script.messages().first().text;
    // "installer" is also part of "uninstaller", so the first condition alone would accept a
    // sentence about the wrong program. The second, which ignores case, rejects it.
    QVERIFY2(text.contains(QStringLiteral("installer")) &&
                 !text.contains(QStringLiteral("uninstall"), Qt::CaseInsensitive) &&
                 !text.contains(QStringLiteral("removed")),
             qPrintable(text));
    // The message is the same for the three rows, so one row is enough for the pictures.
    if (guid.isEmpty())
        saveMessageScreen([] { QVERIFY(!MainWindow().init()); },
                          QStringLiteral("installer_message_invalid_guid"));
}

// Walks the wizard with one step back, then installs into a chosen folder. The window is told type
// 1 directly, so the test doesn't depend on detection.
void TestMainWindow::newInstallFlow()
{
    MainWindow window;
    QVERIFY(window.openFirstPage(1));
    window.show();
    QStackedWidget* stack = stackOf(window);
    auto* start = pageOf<StartPage>(window);
    child<QCheckBox>(start, "m_pTermCheckBox")->setChecked(true);
    click(start, "m_pNextStepBtn");
    QCOMPARE(stack->currentWidget(), pageOf<LanguagePage>(window));
    click(pageOf<LanguagePage>(window), "m_pNextStepBtn");
    auto* folder = pageOf<NoComponentPage>(window);
    QCOMPARE(stack->currentWidget(), folder);
    // The step back from the folder page must lead to the language page and the way forward must
    // still work after it; a page that connected or advanced twice would show in the comparisons
    // that follow.
    click(folder, "m_pPreviousStepBtn");
    QCOMPARE(stack->currentWidget(), pageOf<LanguagePage>(window));
    click(pageOf<LanguagePage>(window), "m_pNextStepBtn");

    // A chosen folder gets the product's own folder inside it; the page shows the folder really used.
    auto* frame = child<Morwick::CPathFrame>(folder, "m_pDirLineEdit");
    QCOMPARE(frame->GetDirectory(), uitest::installDir());
    {
        // The answer ends in a slash on purpose: <home>/Apps/ has to become <home>/Apps/Korvane,
        // with one separator and one product folder.
        uitest::PromptScript script({uitest::homeDir() + "/Apps/"});
        QTest::mouseClick(frame->browseButton(), Qt::LeftButton);
    }
    QCOMPARE(frame->GetDirectory(), uitest::homeDir() + "/Apps/Korvane");
    click(folder, "m_pInstallBtn");
    QCOMPARE(stack->currentWidget(), pageOf<InstallingPage>(window));
    // The install path must equal the folder that the page shows. If the product folder were added
    // again on the way to the run, this would read Apps/Korvane/Korvane.
    QCOMPARE(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()),
             uitest::homeDir() + "/Apps/Korvane");
    // The macro processes events while it waits, which the window needs in order to receive the
    // worker's progress and the end of its run.
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), pageOf<CompletedPage>(window), kRunTimeoutMs);
    QVERIFY(QFileInfo(uitest::homeDir() + "/Apps/Korvane/" + uitest::kProgram).isFile());
    QVERIFY(stack->currentWidget() != pageOf<CancelPage>(window));
}

void TestMainWindow::folderOfOtherFilesIsNotTakenOver()
{
    // A Korvane folder of the user's own inside the chosen folder: the page says so and stays.
    const QString mine = uitest::homeDir() + "/Apps/Korvane";
    QVERIFY(installertest::writeFile(mine + "/notes.txt", "mine"));
    // The one answer is for the folder prompt. The message that follows finds the list empty and
    // is answered with 0.
    uitest::PromptScript script({uitest::homeDir() + "/Apps"});
    MainWindow window;
    QVERIFY(window.openFirstPage(1));
    window.show();
    auto* folder = pageOf<NoComponentPage>(window);
    // Jumps over the first pages, which this test isn't about. Setting the current widget works
    // without the clicks because the pages exist from the window's start.
    stackOf(window)->setCurrentWidget(folder);
    QTest::mouseClick(child<Morwick::CPathFrame>(folder, "m_pDirLineEdit")->browseButton(), Qt::LeftButton);
    click(folder, "m_pInstallBtn");
    QCOMPARE(stackOf(window)->currentWidget(), folder);
    // messages() leaves out the folder prompt, although that was recorded as well, so the count is
    // 1.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().first().text, MainWindow::tr("TheFolderHoldsOtherFilesXrTqLw").arg(mine));
    // Hidden files are listed too, so a marker or a temporary file left in the user's folder would
    // be noticed.
    QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"notes.txt"});
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
}

// The expected sentences are written out and not taken from tr(). Taken from tr(), a missing
// translation would give the same key on both sides and the comparison would pass.
void TestMainWindow::failedInstallShowsTheStep_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("extract");
    QTest::newRow("en") << "en"
                        << "The installation failed: could not install the program files.";
    QTest::newRow("zh") << "zh"
                        << QString::fromUtf8("\xe5\xae\x89\xe8\xa3\x85\xe5\xa4\xb1\xe8\xb4\xa5\xef\xbc\x9a"
                                             "\xe6\x97\xa0\xe6\xb3\x95\xe5\xae\x8c\xe6\x88\x90\xe6\xad\xa4"
                                             "\xe6\xad\xa5\xe9\xaa\xa4\xef\xbc\x88\xe5\xae\x89\xe8\xa3\x85"
                                             "\xe7\xa8\x8b\xe5\xba\x8f\xe6\x96\x87\xe4\xbb\xb6\xef\xbc\x89"
                                             "\xe3\x80\x82");
}

void TestMainWindow::failedInstallShowsTheStep()
{
    // The failure names the step, in one language: no English step name inside a Chinese sentence.
    QFETCH(QString, language);
    QFETCH(QString, extract);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("pellinor_") + language,
                            QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
    QCoreApplication::installTranslator(&translator);
    // The package names an archive that it doesn't hold. The run therefore gets through its early
    // steps and fails while it installs the components.
    uitest::writePackage(
        "<Components><x><Name>Gone</Name><FilePath>Components/missing.zip</FilePath></x></Components>");
    {
        // The block ends the window and the script while the translator is still installed, so
        // texts made during their end are in the right language too.
        uitest::PromptScript script;
        MainWindow window;
        QVERIFY(window.openFirstPage(1));
        window.show();
        auto* folder = pageOf<NoComponentPage>(window);
        stackOf(window)->setCurrentWidget(folder);
        click(folder, "m_pInstallBtn");
        // Waits for the message and not for a page, because the message comes at the end of the
        // run and its text is what the next lines take apart.
        QTRY_VERIFY_WITH_TIMEOUT(!script.messages().isEmpty(), kRunTimeoutMs);
        // The step, then why it failed.
        const QStringList lines = script.messages().first().text.split('\n');
        // Line one is the translated step and line two the reason, which has to name the file. A
        // reason that went missing would leave one line.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), extract);
        QVERIFY2(lines.last().contains("missing.zip"), qPrintable(lines.last()));
        // The folder shown at first is the folder used, with no second product folder inside it.
        QCOMPARE(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()), uitest::installDir());
        // A failed install returns to the page it was started from, so the user can choose again,
        // and no entry is left for the product.
        QCOMPARE(stackOf(window)->currentWidget(), folder);
        QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    }
    if (language == "zh") {
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // Goes through the steps by their numeric order, both ends included. A step added to the
        // enum after WriteInstallList is not covered until this bound is moved.
        for (int step = int(SequenceStep::None); step <= int(SequenceStep::WriteInstallList); ++step)
            QVERIFY2(!SequenceStepName(SequenceStep(step)).contains(latin),
                     qPrintable(SequenceStepName(SequenceStep(step))));
    }
    QCoreApplication::removeTranslator(&translator);
}

void TestMainWindow::secondRunRefusedAndCloseWaitsForTheRun()
{
    // Declared before the window and so destroyed after it: the window's destructor waits for the
    // worker, and the worker may still be in the gate's lambda.
    RunGate gate;

    MainWindow window;
    QVERIFY(window.openFirstPage(1));
    window.show();
    auto* folder = pageOf<NoComponentPage>(window);
    auto* installing = pageOf<InstallingPage>(window);
    stackOf(window)->setCurrentWidget(folder);
    click(folder, "m_pInstallBtn");
    // The run is held at 25 % at the latest, so it can't end between this check and the later
    // ones.
    QVERIFY(installing->isRunning());
    {
        uitest::PromptScript script;
        // Brings the folder page back by hand to press the button a second time, a thing the
        // progress page normally prevents. The refusal has to come from the window itself.
        stackOf(window)->setCurrentWidget(folder);
        click(folder, "m_pInstallBtn");
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().last().text, MainWindow::tr("AnotherRunIsStillGoingOnWtqPzKd"));
        QCOMPARE(stackOf(window)->currentWidget(), folder);
    }
    // The refused click must not have created a second worker; the page still owns one thread.
    QCOMPARE(installing->findChildren<QThread*>().size(), 1);

    // close() returns false because the window turns the close down for now. It hides at once,
    // remembers the wish in closePending() and lets the run go on.
    QVERIFY(!window.close());
    QVERIFY(window.closePending());
    QVERIFY(!window.isVisible());
    QVERIFY(installing->isRunning());

    gate.release();
    // The pending close ends after the worker has. The window stays hidden then and doesn't come
    // back to show its last page.
    QTRY_VERIFY_WITH_TIMEOUT(!window.closePending(), kRunTimeoutMs);
    QVERIFY(!installing->isRunning());
    QVERIFY(!window.isVisible());
    // The run ends on the completed page.
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window));
}

void TestMainWindow::secondInstallerRefused_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Chinese") << "zh";
}

// Checks the refusal twice: against a bare lock, and against another window that holds it.
void TestMainWindow::secondInstallerRefused()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("pellinor_") + language,
                            QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
    QCoreApplication::installTranslator(&translator);
    const QString refused = MainWindow::tr("AnotherInstallerIsRunningHvNqTs");
    // tr() returns the key when there is no translation. Without this check, the comparisons below
    // could match a raw key with itself.
    QVERIFY(refused != QLatin1String("AnotherInstallerIsRunningHvNqTs"));
    {
        // Another installer or uninstaller of the product holds the lock: this one says so and ends.
        uitest::PromptScript script;
        // The lock is taken under the product's GUID, before the window is made. It refuses a
        // second holder inside the same process too, which is what makes this test possible
        // without starting a second installer.
        platform::ProductLock other;
        QCOMPARE(other.take(QString::fromStdString(AppConfig::GetInstance()->GetGuid())),
                 platform::ProductLock::Taken);
        MainWindow window;
        QVERIFY(!window.init());
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, refused);
    }
    {
        // Once it has ended this one runs, and holds the lock for as long as its window lives.
        uitest::PromptScript script;
        // The lock taken in the first block went with its object, so this init() succeeds. While
        // this window lives, the second one below is refused in the same words.
        MainWindow window;
        QVERIFY(window.init());
        QVERIFY(script.messages().isEmpty());
        MainWindow second;
        QVERIFY(!second.init());
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, refused);

        // The dialog is built by hand for the picture. open() returns at once, unlike exec(), so
        // the picture can be taken from here and the dialog rejected.
        Morwick::CModalTipDialog tip(&window);
        tip.setDialogModel(Morwick::ModalTipWarn);
        tip.setContentText(refused);
        tip.open();
        testsupport::saveScreen(&tip, QStringLiteral("installer_second_refused_") + language);
        tip.reject();
    }
    QCoreApplication::removeTranslator(&translator);
}

void TestMainWindow::cancelStopsTheRunAndTakesItBack_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("first install") << false;
    QTest::newRow("update") << true;
}

// A cancel during a first install takes everything back; during an update it keeps the old entry.
// Both stop at the same held step, so what differs is the result and the page the window returns
// to.
void TestMainWindow::cancelStopsTheRunAndTakesItBack()
{
    QFETCH(bool, update);
    if (update) {
        installDirectly();
        QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.9.0.0"));
    }
    RunGate gate;
    // Counts the progress reports above 25 %. The direct connection counts them in the worker's
    // thread as they are emitted, so the number is complete when the run has ended and doesn't
    // depend on queued events.
    std::atomic<int> stepsAfter{0};
    const QMetaObject::Connection count = connect(
        InstallProcessMgr::GetInstance(), &InstallProcessMgr::signalProcess, InstallProcessMgr::GetInstance(),
        [&](int percent, const QString&) {
            if (percent > 25)
                ++stepsAfter;
        },
        Qt::DirectConnection);

    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    window.show();
    auto* installing = pageOf<InstallingPage>(window);
    QWidget* flow = nullptr;
    if (update) {
        flow = pageOf<UpdatePage>(window);
        click(flow, "m_pNextStepBtn");
    } else {
        flow = pageOf<NoComponentPage>(window);
        stackOf(window)->setCurrentWidget(flow);
        click(flow, "m_pInstallBtn");
    }
    // The cancel must fall inside the run. Waiting for the gate makes sure that the registry step
    // is done and the components are still to come.
    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), kRunTimeoutMs);
    // The 1 confirms the cancel. The message about the outcome comes second, finds no answer left
    // and gets 0.
    uitest::PromptScript script({1});
    click(installing, "m_pCancelBtn");
    // The running step goes on: the page stays, with no second cancel to offer.
    QCOMPARE(stackOf(window)->currentWidget(), installing);
    QVERIFY(!child<QWidget>(installing, "m_pCancelBtn")->isVisible());
    // Progress the worker reported before it stopped does not hide that the run is being cancelled.
    QCoreApplication::processEvents();
    QCOMPARE(child<QLabel>(installing, "m_pInstallingLabel")->text(),
             InstallingPage::tr("CancellingAfterTheRunningStepQzTwMb"));
    if (!update)
        testsupport::saveScreen(&window, QStringLiteral("installer_cancelling"));
    gate.release();
    // The worker ends first, and the window leaves the progress page once it has handled that. The
    // two waits keep the order apart, so a failure tells which of them did not happen.
    QTRY_VERIFY_WITH_TIMEOUT(!installing->isRunning(), kRunTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), flow, kRunTimeoutMs);
    // The lambda refers to a local counter, so the connection must not outlive this test.
    disconnect(count);

    QCOMPARE(installing->lastResult(), SequenceStep::Cancelled);
    // Two messages: the question whether to cancel, then what became of the run.
    QCOMPARE(script.messages().size(), 2);
    const QString said = update ? MainWindow::tr("TheRunWasCancelledVersionKeptNwYhTs")
                                : MainWindow::tr("TheInstallationWasCancelledTakenBackRvXkPd");
    QCOMPARE(script.messages().last().text, said);
    // It stopped after the components: no later step ran.
    QCOMPARE(stepsAfter.load(), 0);
    RegistryHelper* registry = RegistryHelper::GetInstance();
    if (update) {
        QVERIFY(registry->IsInstalled());
        QCOMPARE(registry->GetDisplayVersion(), std::string("1.9.0.0"));
    } else {
        QVERIFY(!registry->IsInstalled());
        QVERIFY(!QFileInfo::exists(uitest::installDir()));
    }

    // The message was answered by the script and never drawn, so it is shown once more here for
    // the picture.
    Morwick::CModalTipDialog tip(&window);
    tip.setDialogModel(Morwick::ModalTipWarn);
    tip.setContentText(said);
    tip.open();
    testsupport::saveScreen(&tip, update ? QStringLiteral("installer_update_cancelled")
                                         : QStringLiteral("installer_install_cancelled"));
    tip.reject();
}

// Deletes the window in the middle of a run. Its destructor has to wait for the worker.
void TestMainWindow::destroyingTheWindowWaitsForTheRun()
{
    RunGate gate;
    // Held by pointer so that the test chooses the moment of destruction, ahead of the checks and
    // while the gate still exists.
    auto window = std::make_unique<MainWindow>();
    QVERIFY(window->openFirstPage(1));
    auto* folder = pageOf<NoComponentPage>(*window);
    stackOf(*window)->setCurrentWidget(folder);
    click(folder, "m_pInstallBtn");
    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), kRunTimeoutMs);
    // Let the run go on only once the window is being destroyed: a thread destroyed while it runs
    // would abort the program here.
    std::thread release([&gate] {
        // The pause gives reset() time to reach its wait. The release has to come from another
        // thread because this one is blocked in the destructor and could no longer call it.
        QThread::msleep(200);
        gate.release();
    });
    window.reset();
    // The helper thread uses the gate by reference, so it is joined before the gate goes out of
    // scope.
    release.join();
    // The run was waited for and not broken off: the entry is there although the window that
    // started it is gone.
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
}

void TestMainWindow::repairRemovesOldClientUnlessItIsTheProgram_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("oldClientRemoved");
    QTest::newRow("older client beside the program") << QByteArray(uitest::kProgram) << true;
    QTest::newRow("the program bears the older name") << QByteArray("Ferrolin.exe") << false;
}

// A repair clears away the client of an older name and its desktop link. The file stays if the
// package's own program bears that name; the link goes in both cases.
void TestMainWindow::repairRemovesOldClientUnlessItIsTheProgram()
{
    QFETCH(QByteArray, program);
    QFETCH(bool, oldClientRemoved);
    uitest::writePackage("<ProgramName>" + program + "</ProgramName>");
    installDirectly();
    // Planted after the install, as a leftover the package knows nothing of. In the second row
    // this path is the program itself, and removing it would break the repaired product.
    const QString oldClient = uitest::installDir() + "/Ferrolin.exe";
    installertest::writeFile(oldClient, "old client");
    const QString oldLink = platform::DesktopFolder() + "/Ferrolin" + platform::Names().linkSuffix;
    installertest::writeFile(oldLink, "[Desktop Entry]\n");

    MainWindow window;
    QVERIFY(window.openFirstPage(2));
    window.show();
    auto* maintain = pageOf<MaintainPage>(window);
    child<QCheckBox>(maintain, "m_pRepairCheckBox")->setChecked(true);
    click(maintain, "m_pNextStepBtn");
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<InstallingPage>(window));
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window), kRunTimeoutMs);
    // The row's bool tells whether the file must be gone, so the comparison is on the negated
    // existence.
    QCOMPARE(!QFileInfo::exists(oldClient), oldClientRemoved);
    QVERIFY(!QFileInfo::exists(oldLink));
}

// The second column is the language the repair must end with. Values other than 0 and 1 fall back
// to 0.
void TestMainWindow::repairKeepsTheInstalledLanguage_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << QByteArray("1") << 1;
    QTest::newRow("English") << QByteArray("0") << 0;
    QTest::newRow("unknown 7 counts as English") << QByteArray("7") << 0;
    QTest::newRow("unknown -1 counts as English") << QByteArray("-1") << 0;
}

void TestMainWindow::repairKeepsTheInstalledLanguage()
{
    QFETCH(QByteArray, value);
    QFETCH(int, language);
    // Installs in the language that is not expected, so a repair that merely kept the recorded one
    // would fail. For the value 7 the expected language is 0: the install uses 1, and the repair
    // must arrive at 0 by way of the settings file.
    installDirectly(language == 1 ? 0 : 1);
    installertest::writeFile(uitest::installDir() + "/Settings.xml",
                             "<Settings><Translator><Value>" + value + "</Value></Translator></Settings>\n");
    MainWindow window;
    QVERIFY(window.openFirstPage(2));
    auto* maintain = pageOf<MaintainPage>(window);
    child<QCheckBox>(maintain, "m_pRepairCheckBox")->setChecked(true);
    click(maintain, "m_pNextStepBtn");
    // Checked straight after the click, while the run has just started: the language and the
    // folder are settled before the worker begins to use them.
    QCOMPARE(AppConfig::GetInstance()->GetTranslator(), language);
    QCOMPARE(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()), uitest::installDir());
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window), kRunTimeoutMs);
    // The entry gets the language as text, so it is compared after the run has finished and
    // against "0" or "1".
    QCOMPARE(RegistryHelper::GetInstance()->ReadValue("LanguageType", uitest::kGuid),
             std::to_string(language));
}

// The recorded folder is read from the entry and could be anything. The rows cover both ways in,
// the repair of type 2 and the update of type 3.
void TestMainWindow::repairRefusesUnusableFolder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folder");
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    QTest::newRow("no folder recorded") << 2 << QString();
    QTest::newRow("the file system root") << 2 << "/";
    QTest::newRow("the home folder, by update") << 3 << home;
    QTest::newRow("a folder that is not ours") << 2 << home + "/Foreign";
    QTest::newRow("a relative folder") << 3 << "Programs/Korvane";
}

void TestMainWindow::repairRefusesUnusableFolder()
{
    QFETCH(int, type);
    QFETCH(QString, folder);
    QDir().mkpath(uitest::homeDir() + "/Foreign");
    installertest::writeFile(uitest::homeDir() + "/Foreign/keep.txt", "someone else's");
    // This value alone makes the product count as installed. There are no files and, at this
    // point, no folder on record.
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.0.0.0"));
    // For the first row the value is left out altogether, so the window meets an entry without an
    // install path.
    if (!folder.isEmpty())
        QVERIFY(RegistryHelper::GetInstance()->SetInstallPath(folder.toStdString()));

    uitest::PromptScript script;
    MainWindow window;
    QVERIFY(window.openFirstPage(type));
    QWidget* first = stackOf(window)->currentWidget();
    // The maintenance page needs a choice before its button acts on it; the update page has just
    // the button.
    if (type == 2) {
        child<QCheckBox>(first, "m_pRepairCheckBox")->setChecked(true);
        click(first, "m_pNextStepBtn");
    } else {
        click(first, "m_pNextStepBtn");
    }
    // The refusal comes within the click, before a worker is started, so there is nothing to wait
    // for.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().first().text,
             MainWindow::tr("TheInstalledFolderCannotBeUsedQmVrJx").arg(folder));
    QCOMPARE(stackOf(window)->currentWidget(), first);
    QVERIFY(!pageOf<InstallingPage>(window)->isRunning());
    // A missing folder joined with the program's name would point into the current directory, so
    // that is where a wrongly started run would leave the program.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/" + uitest::kProgram));
    QVERIFY(QFileInfo::exists(uitest::homeDir() + "/Foreign/keep.txt"));
    QDir(uitest::homeDir() + "/Foreign").removeRecursively();
}

void TestMainWindow::repairMakesAGoneFolderAnew_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("gone"); // relative to the home folder
    QTest::newRow("repair") << 2 << "Programs";
    QTest::newRow("update") << 3 << "Programs";
    // The folder alone deleted: the one the install made around it is still known.
    QTest::newRow("repair, install folder alone") << 2 << "Programs/Korvane";
}

// A folder that is gone is not the same as one that can't be used: no message appears and the run
// makes it again.
void TestMainWindow::repairMakesAGoneFolderAnew()
{
    // The install folder deleted by hand: the very case a repair is for.
    QFETCH(int, type);
    QFETCH(QString, gone);
    installDirectly();
    if (type == 3)
        QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.9.0.0"));
    QVERIFY(QDir(uitest::homeDir() + "/" + gone).removeRecursively());
    uitest::PromptScript script;
    MainWindow window;
    // The detector goes by the entry, which survived the deletion, and still gives type 2 or 3.
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    QWidget* first = stackOf(window)->currentWidget();
    if (type == 2)
        child<QCheckBox>(first, "m_pRepairCheckBox")->setChecked(true);
    click(first, "m_pNextStepBtn");
    QCOMPARE(script.messages().size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window), kRunTimeoutMs);
    QVERIFY(QFileInfo(uitest::installDir() + "/" + uitest::kProgram).isFile());
    // The folder made anew must count as the install's own again, or the uninstall below would
    // have to leave it.
    QVERIFY(InstallProcessMgr::CanRemoveInstallDir(uitest::installDir()));
    QCOMPARE(RegistryHelper::GetInstance()->GetDisplayVersion(), std::string("2.0.0.0"));
    // The uninstall after it removes the folders the first install made.
    QCOMPARE(InstallProcessMgr::GetInstance()->UnInstall(), SequenceStep::None);
    // <home>/Programs was made by the first install. That this is known must survive the repair,
    // even in the rows where the folder itself was deleted in between.
    QVERIFY(!QFileInfo::exists(uitest::homeDir() + "/Programs"));
}

void TestMainWindow::repairOfAFolderThatLostItsMarker()
{
    installDirectly();
    const QString marker = uitest::installDir() + "/" + InstallProcessMgr::InstallMarkerName();
    // Kept to compare the new marker byte for byte: the repair has to write the same content and
    // not just a file of that name.
    const QByteArray markerText = installertest::readFile(marker);
    // One window serves the whole test. It is sent back to the maintenance page by hand between
    // the runs, and the chosen check box stays as set.
    MainWindow window;
    QVERIFY(window.openFirstPage(2));
    auto* maintain = pageOf<MaintainPage>(window);
    child<QCheckBox>(maintain, "m_pRepairCheckBox")->setChecked(true);

    // Only the marker gone: the repair marks the folder again.
    QVERIFY(QFile::remove(marker));
    {
        uitest::PromptScript script;
        click(maintain, "m_pNextStepBtn");
        QCOMPARE(script.messages().size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window),
                                  kRunTimeoutMs);
        QCOMPARE(installertest::readFile(marker), markerText);
    }

    // Gone with a file of the user's beside the product's: the message names the lost file and the way out.
    stackOf(window)->setCurrentWidget(maintain);
    QVERIFY(QFile::remove(marker));
    QVERIFY(installertest::writeFile(uitest::installDir() + "/notes.txt", "mine"));
    // Used directly and by saveMessageScreen(), which runs it twice more. That works because a
    // refused repair leaves the window on this page and the folder as it was.
    const auto repair = [&] { click(maintain, "m_pNextStepBtn"); };
    {
        uitest::PromptScript script;
        repair();
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text,
                 MainWindow::tr("TheInstallFolderLostItsMarkerPvRtYk")
                     .arg(uitest::installDir(), InstallProcessMgr::InstallMarkerName()));
        QCOMPARE(stackOf(window)->currentWidget(), maintain);
    }
    saveMessageScreen(repair, QStringLiteral("installer_message_marker_lost"));
    QCOMPARE(installertest::readFile(uitest::installDir() + "/notes.txt"), QByteArray("mine"));
    // The refusal must not write the marker after all: with it, a later uninstall would treat the
    // user's folder as the install's.
    QVERIFY(!QFileInfo::exists(marker));

    // The uninstall leaves such a folder too, and says the same way out.
    child<QCheckBox>(maintain, "m_pUninstallCheckBox")->setChecked(true);
    {
        // The repair was refused before a run began, but this refusal comes after the question and
        // from the run itself. Hence the wait, and a count of 2.
        uitest::PromptScript script({1});
        click(maintain, "m_pNextStepBtn");
        QTRY_COMPARE_WITH_TIMEOUT(script.messages().size(), 2, kRunTimeoutMs);
        QCOMPARE(script.messages().last().text,
                 QObject::tr("TheUninstallFolderLostItsMarkerJmQwRs")
                     .arg(uitest::installDir(), InstallProcessMgr::InstallMarkerName()));
        QCOMPARE(stackOf(window)->currentWidget(), maintain);
    }
    QCOMPARE(installertest::readFile(uitest::installDir() + "/notes.txt"), QByteArray("mine"));
    // The entry is kept when the folder is refused, so the product is still known and the
    // uninstall can be tried again once the user has cleared the way.
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
}

void TestMainWindow::emptyRecordedFolderIsRepairedOrRemoved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("language");
    for (const char* kind : {"unmounted disk", "emptied folder"}) {
        QTest::addRow("%s, repair", kind) << kind << "m_pRepairCheckBox"
                                          << "en";
        QTest::addRow("%s, uninstall", kind) << kind << "m_pUninstallCheckBox"
                                             << "en";
    }
    QTest::newRow("unmounted disk, uninstall in Chinese") << "unmounted disk"
                                                          << "m_pUninstallCheckBox"
                                                          << "zh";
}

void TestMainWindow::emptyRecordedFolderIsRepairedOrRemoved()
{
    // The recorded folder is there but holds nothing: the install lives on a disk that is not mounted
    // now (its mount point is empty), or its contents were deleted.
    QFETCH(QString, kind);
    QFETCH(QString, choice);
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("pellinor_") + language,
                            QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
    QCoreApplication::installTranslator(&translator);
    // A guard and not a plain call at the end, because the test can leave early through a failed
    // check, the skip below or the return of the repair branch.
    const auto removeTranslator =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    std::unique_ptr<installertest::TmpfsMount> disk;
    QString folder = uitest::installDir();
    if (kind == "unmounted disk") {
        // The mount point is the install folder itself. The install is given the parent,
        // <home>/Disk, and adds Korvane to it, which lands on the mounted disk.
        folder = uitest::homeDir() + "/Disk/Korvane";
        disk = std::make_unique<installertest::TmpfsMount>(folder, 16);
        if (!disk->mounted())
            QSKIP("no file system can be mounted here");
        AppConfig::GetInstance()->SetTranslator(0);
        AppConfig::GetInstance()->SetInstallDir(QFile::encodeName(uitest::homeDir() + "/Disk").toStdString());
        QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
        // Unmounting uncovers the empty folder beneath. The files still exist on the disk but
        // can't be seen, while the entry and the links stay in place.
        disk->unmount();
    } else {
        installDirectly();
        // Hidden entries are deleted as well, so neither the marker nor the list of the install
        // can tell whose folder this is.
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QVERIFY(QFileInfo(folder + "/" + name).isDir() ? QDir(folder + "/" + name).removeRecursively()
                                                           : QFile::remove(folder + "/" + name));
        }
    }
    const auto removeDisk = qScopeGuard([] { QDir(uitest::homeDir() + "/Disk").removeRecursively(); });
    // Confirms the starting point: one leftover file would turn this into the case of a folder
    // that lost its marker.
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // The 1 answers the uninstall's question. A repair asks nothing and leaves it unused.
    uitest::PromptScript script({1});
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    window.show();
    runMaintenance(window, qPrintable(choice));
    QCOMPARE(script.messages().size(), choice == "m_pUninstallCheckBox" ? 1 : 0); // the question alone
    // The repair branch ends with its own uninstall to clear the folder again, then returns; the
    // checks below it are for the uninstall alone.
    if (choice == "m_pRepairCheckBox") {
        QCOMPARE(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window));
        QVERIFY(QFileInfo(folder + "/" + uitest::kProgram).isFile());
        QVERIFY(InstallProcessMgr::CanRemoveInstallDir(folder));
        QCOMPARE(InstallProcessMgr::GetInstance()->UnInstall(), SequenceStep::None);
        return;
    }
    // The entry and the links go; the message says why no files were removed and where they may be.
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<UnInstallCompletedPage>(window));
    // The success page says that the folder was not found, so the user learns that files may
    // remain elsewhere. The uninstall itself counts as done.
    QCOMPARE(completedText(window), QObject::tr("TheInstallFolderWasNotFoundZpKwRd").arg(folder));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
    if (kind == "unmounted disk") {
        // A mount point is not the install's to remove.
        QVERIFY(QFileInfo(folder).isDir());
        testsupport::saveScreen(&window, QStringLiteral("installer_uninstall_folder_not_found_") + language);
    } else {
        // The folders the install made go, though their list went with the files.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(uitest::homeDir() + "/Programs"));
    }
}

// Unlike the folder that lost its marker, this one is still known as the install's. The product's
// files and the entry go, and the folder stays for the sake of the user's file.
void TestMainWindow::uninstallThatKeepsTheFolderSaysSo()
{
    installDirectly();
    QVERIFY(installertest::writeFile(uitest::installDir() + "/notes.txt", "mine"));
    uitest::PromptScript script({1});
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    window.show();
    runMaintenance(window, "m_pUninstallCheckBox");
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<UnInstallCompletedPage>(window));
    QCOMPARE(completedText(window), QObject::tr("TheInstallFolderWasKeptMbTqWs").arg(uitest::installDir()));
    testsupport::saveScreen(&window, QStringLiteral("installer_uninstall_folder_kept"));
    // The list includes hidden entries, so the marker must be gone as well: what stays is an
    // ordinary folder of the user's.
    QCOMPARE(QDir(uitest::installDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"notes.txt"});
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
}

// An error number becomes the system's reason in the message; 0 marks a failure that the program
// explains in its own words. The "text" rows check the sentences without a run.
void TestMainWindow::failuresSayTheirReasonInChinese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error"); // 0: a reason of the program's own
    // Met by a real run through the window.
    QTest::newRow("repair on a full disk") << "full disk" << ENOSPC;
    QTest::newRow("repair of a deleted folder on a read-only disk") << "read-only" << EROFS;
    QTest::newRow("install of a name too long for the disk") << "long name" << ENAMETOOLONG;
    QTest::newRow("repair with an archive missing") << "missing archive" << 0;
    // The reasons the window cannot meet here, in the sentences that carry them.
    for (const int error : {ENOSPC, EROFS, EACCES, EPERM, EDQUOT, ENAMETOOLONG})
        QTest::addRow("reason %d", error) << "text" << error;
}

void TestMainWindow::failuresSayTheirReasonInChinese()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QTranslator chinese;
    QVERIFY(
        chinese.load(QStringLiteral("pellinor_zh"), QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
    QCoreApplication::installTranslator(&chinese);
    const QString diskFolder = uitest::homeDir() + "/Disk";
    // The disk below is declared after this guard and so is destroyed before it; by the time the
    // guard removes the folder, the test no longer uses the mount.
    const auto restore = qScopeGuard([&chinese, diskFolder] {
        QCoreApplication::removeTranslator(&chinese);
        QDir(diskFolder).removeRecursively();
    });
    // What is left once the paths, the product's and the component's names are taken out: no
    // English sentence frame, no English reason.
    const QRegularExpression path(QStringLiteral("/[^\\s\\x{201c}\\x{201d}\\x{ff1a}\\x{3002}]*"));
    // Takes the text by value because remove() changes it in place; the copy in shown keeps the
    // full message for the failure report. A path ends at white space or at a Chinese quotation
    // mark, colon or full stop, so the sentence around it remains to be checked.
    const auto checkChinese = [&path](QString text) {
        const QString shown = text;
        text.remove(path)
            .remove(QStringLiteral("Korvane"))
            .remove(QStringLiteral("Main"))
            .remove(QStringLiteral("Gone"));
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(shown));
    };
    // With error 0 the reason is empty. Every text contains an empty one, so the check of the
    // message's second line then asks only that there is a second line.
    const QString reason = error ? SystemReason(error) : QString();
    QVERIFY2(!reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(reason));
    if (kind == "text") {
        const QString file = uitest::installDir() + "/korvane-client";
        // Has the form "path: reason", with the reason in the C library's words. For ENOSPC that
        // is usually "No space left on device", which the functions below have to turn into
        // Chinese while they keep the path.
        const QString failure = file + ": " + QString::fromLocal8Bit(strerror(error));
        for (const QString& text :
             {CannotWriteText(failure), CannotMakeFolderText(uitest::installDir(), error),
              Translated("FailureComponentNotInstalledTzPfMa").arg("Main", CannotWriteText(failure))}) {
            QVERIFY2(text.contains(reason) && text.contains(uitest::installDir()), qPrintable(text));
            checkChinese(text);
        }
        return;
    }

    std::unique_ptr<installertest::TmpfsMount> disk;
    if (kind == "full disk" || kind == "read-only") {
        disk = std::make_unique<installertest::TmpfsMount>(diskFolder, 16);
        if (!disk->mounted())
            QSKIP("no file system can be mounted here");
    }
    // With a disk the product folder lies inside the mount, one level below it, so it can be
    // deleted while the disk itself stays.
    const QString folder = disk ? diskFolder + "/Korvane" : uitest::installDir();
    // The long name is met by a first install, so that row starts with nothing installed. The
    // others need an installation to repair.
    if (kind != "long name") {
        AppConfig::GetInstance()->SetTranslator(1);
        AppConfig::GetInstance()->SetInstallDir(QFile::encodeName(QFileInfo(folder).path()).toStdString());
        QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    }
    if (kind == "full disk") {
        fillUp(diskFolder);
    } else if (kind == "read-only") {
        // The folder has to go before the disk turns read-only, since afterwards it could not be
        // deleted. The repair then fails as it tries to make the folder again.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(disk->makeReadOnly());
    } else if (kind == "missing archive") {
        // The order of the two components matters: Main is replaced first and Gone fails after it,
        // so this run has already changed files when it stops.
        uitest::writePackage(
            "<Components><Component><Name>Main</Name><FilePath>Components/main.zip</FilePath>"
            "</Component><Component><Name>Gone</Name><FilePath>Components/missing.zip</FilePath>"
            "</Component></Components>");
    } else {
        // A file name on the usual Linux file systems holds at most 255 bytes, so 256 letters are
        // one too many and writing the file gives ENAMETOOLONG.
        installertest::writeZip(uitest::packageDir() + "/Components/main.zip",
                                {{QString(256, 'k'), "too long a name", 0100644}});
    }

    uitest::PromptScript script;
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    window.show();
    QWidget* first = stackOf(window)->currentWidget();
    // One attempt from the first page to its end. It puts the page back before it starts, so
    // saveMessageScreen() can repeat it after the check below.
    const auto run = [&] {
        stackOf(window)->setCurrentWidget(first);
        // A first install starts on the welcome page, but its run starts from the folder page and
        // fails back to it. So first is moved there, which also makes the later comparison with
        // the current page right.
        if (first == pageOf<StartPage>(window)) {
            first = pageOf<NoComponentPage>(window);
            stackOf(window)->setCurrentWidget(first);
        }
        if (first == pageOf<MaintainPage>(window))
            child<QCheckBox>(first, "m_pRepairCheckBox")->setChecked(true);
        click(first, first == pageOf<MaintainPage>(window) ? "m_pNextStepBtn" : "m_pInstallBtn");
        QTRY_VERIFY_WITH_TIMEOUT(stackOf(window)->currentWidget() != pageOf<InstallingPage>(window),
                                 kRunTimeoutMs);
    };
    run();
    QCOMPARE(stackOf(window)->currentWidget(), first);
    QCOMPARE(script.messages().size(), 1);
    const QString message = script.messages().first().text;
    const QStringList lines = message.split('\n');
    // A full disk already stops the writing of the list, before any component. A read-only one
    // stops the making of the folder. The long name and the missing archive get as far as the
    // components.
    const SequenceStep step = kind == "full disk"   ? SequenceStep::WriteInstallList
                              : kind == "read-only" ? SequenceStep::CreateInstallDir
                                                    : SequenceStep::ExtractComponents;
    QCOMPARE(lines.first(), MainWindow::tr("TheInstallationFailedAtStepKdWqPz").arg(SequenceStepName(step)));
    QVERIFY2(lines.size() >= 2 && lines.at(1).contains(reason), qPrintable(message));
    checkChinese(message);
    // A repair that failed once it had replaced files says so, and how to mend it; one that failed
    // before does not. A recorded folder that cannot be made again names the likely cause.
    QCOMPARE(lines.last() == MainWindow::tr("ReplacedFilesStayRunTheRepairPkWvLd"),
             kind == "missing archive");
    QCOMPARE(message.contains(MainWindow::tr("TheFolderMayBeOnAnUnmountedDiskHsZqVc").arg(folder)),
             kind == "read-only");
    // The message as the user sees it, in both languages, from the same run again (a name of 256
    // letters does not wrap, and shows no more than that it is long).
    if (kind == "long name")
        return;
    // replace() works in place, so it is given a copy. "full disk" gives
    // installer_message_reason_full_disk, to which the language is added.
    saveMessageScreen(run, QStringLiteral("installer_message_reason_") + QString(kind).replace(' ', '_'));
}

// Each kind of folder has a message of its own. The key is stored as text because the row decides
// which one the test asks tr() for.
void TestMainWindow::folderRefusalSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("chosen"); // relative to the home folder
    QTest::addColumn<QString>("key");
    QTest::newRow("link") << "link"
                          << "Apps/Korvane"
                          << "TheFolderIsALinkHsWqTe";
    QTest::newRow("file") << "file"
                          << "Apps/Korvane"
                          << "TheFolderIsAFileJdKmRv";
    QTest::newRow("other files") << "other files"
                                 << "Apps/Korvane"
                                 << "TheFolderHoldsOtherFilesXrTqLw";
    QTest::newRow("percent sign") << "percent"
                                  << "Apps/50%"
                                  << "TheFolderHoldsAPercentSignLtVxGn";
    // The user's music folder named Korvane, which an uninstall could never remove.
    QTest::newRow("standard folder") << "standard"
                                     << "Korvane"
                                     << "TheFolderCannotHoldTheInstallZbNcQy";
}

void TestMainWindow::folderRefusalSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, key);
    const QString home = uitest::homeDir();
    const QString product = home + "/Apps/Korvane";
    // QStandardPaths reads the user's standard folders from this file on Linux, so writing it is
    // enough to make <home>/Korvane the music folder.
    const QString userDirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/user-dirs.dirs");
    // The file affects each later lookup of a standard folder in this process, so it must go even
    // when a check fails.
    const auto restore = qScopeGuard([&] {
        QFile::remove(userDirs);
        QDir(home + "/Korvane").removeRecursively();
    });
    if (kind == "link") {
        // The link leads to an empty folder, which by itself would hold nothing to object to. What
        // is refused is the link.
        QVERIFY(QDir().mkpath(home + "/Apps/empty"));
        QVERIFY(QFile::link(home + "/Apps/empty", product));
    } else if (kind == "file") {
        QVERIFY(installertest::writeFile(product, "a file"));
    } else if (kind == "other files") {
        QVERIFY(installertest::writeFile(product + "/notes.txt", "mine"));
    } else if (kind == "standard") {
        QVERIFY(QDir().mkpath(home + "/Korvane"));
        QVERIFY(installertest::writeFile(userDirs, "XDG_MUSIC_DIR=\"$HOME/Korvane\"\n"));
        // Makes sure that the setting was taken up; without it, the refusal below could come from
        // another rule.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::MusicLocation), home + "/Korvane");
    }
    MainWindow window;
    QVERIFY(window.openFirstPage(1));
    window.show();
    auto* folder = pageOf<NoComponentPage>(window);
    stackOf(window)->setCurrentWidget(folder);
    {
        uitest::PromptScript script({home + "/" + chosen});
        QTest::mouseClick(child<Morwick::CPathFrame>(folder, "m_pDirLineEdit")->browseButton(),
                          Qt::LeftButton);
    }
    // The path is read back from the page, since the page may add the product folder to the
    // answer. The message has to name what the user sees there.
    const QString shown = child<Morwick::CPathFrame>(folder, "m_pDirLineEdit")->GetDirectory();
    const auto install = [&] { click(folder, "m_pInstallBtn"); };
    {
        uitest::PromptScript script;
        install();
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, MainWindow::tr(qPrintable(key)).arg(shown));
    }
    QCOMPARE(stackOf(window)->currentWidget(), folder);
    saveMessageScreen(install, QStringLiteral("installer_message_folder_") + kind.replace(' ', '_'));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    // Looks behind the link: the program must not have been written through it into the folder it
    // points to.
    QVERIFY(!QFileInfo::exists(home + "/Apps/empty/" + uitest::kProgram));
    QVERIFY(!QFileInfo::exists(home + "/Apps/50%"));
}

// The plain way through an update. The version written at the end is what tells the next start
// that it is finished.
void TestMainWindow::updateFlow()
{
    installDirectly();
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.9.0.0"));
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<UpdatePage>(window));
    click(pageOf<UpdatePage>(window), "m_pNextStepBtn");
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<InstallingPage>(window));
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window), kRunTimeoutMs);
    QCOMPARE(RegistryHelper::GetInstance()->GetDisplayVersion(), std::string("2.0.0.0"));
}

void TestMainWindow::uninstallFlow()
{
    installDirectly();
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    auto* maintain = pageOf<MaintainPage>(window);
    QCOMPARE(stackOf(window)->currentWidget(), maintain);
    child<QCheckBox>(maintain, "m_pUninstallCheckBox")->setChecked(true);
    {
        // 0 declines the question. The page must stay and no run may start, which the second round
        // with the answer 1 then does from the same page.
        uitest::PromptScript script({0});
        click(maintain, "m_pNextStepBtn");
        QCOMPARE(stackOf(window)->currentWidget(), maintain);
    }
    uitest::PromptScript script({1});
    click(maintain, "m_pNextStepBtn");
    QCOMPARE(stackOf(window)->currentWidget(), pageOf<InstallingPage>(window));
    // isVisibleTo() asks whether the button would show if its page did. This window is never
    // shown, so isVisible() would be false for any button and prove nothing.
    QVERIFY(!child<QWidget>(pageOf<InstallingPage>(window), "m_pCancelBtn")
                 ->isVisibleTo(pageOf<InstallingPage>(window)));
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<UnInstallCompletedPage>(window),
                              kRunTimeoutMs);
    QVERIFY(!QFileInfo::exists(uitest::installDir()));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    // The spy has to be connected before the click, or it would miss the signal.
    QSignalSpy closed(pageOf<UnInstallCompletedPage>(window), &UnInstallCompletedPage::signalClose);
    click(pageOf<UnInstallCompletedPage>(window), "m_pCompletedBtn");
    QCOMPARE(closed.count(), 1);
}

void TestMainWindow::failedUninstallShowsTheStep()
{
    // Installed (the entry holds a value) but no folder recorded: nothing can be removed on disk.
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("2.0.0.0"));
    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    auto* maintain = pageOf<MaintainPage>(window);
    child<QCheckBox>(maintain, "m_pUninstallCheckBox")->setChecked(true);
    uitest::PromptScript script({1});
    click(maintain, "m_pNextStepBtn");
    // The question comes first and the failure second. The text is compared as a whole, so this
    // failure carries the step and no further line.
    QTRY_COMPARE_WITH_TIMEOUT(script.messages().size(), 2, kRunTimeoutMs);
    QCOMPARE(script.messages().last().text, MainWindow::tr("TheUninstallFailedAtStepRwNcXe")
                                                .arg(SequenceStepName(SequenceStep::ReadInstallPath)));
    QCOMPARE(stackOf(window)->currentWidget(), maintain);
}

// The complete life of the product in one test: real clicks through each wizard page, what is on
// disk and on record afterwards, and the uninstall from a second window.
void TestMainWindow::wizardInstallsAndUninstalls()
{
    QStringList started;
    // Notes the program's path in place of starting it; true tells the caller that the start
    // worked. No client process is left running that would block the second window.
    setClientStarter([&started](const QString& program) {
        started << program;
        return true;
    });
    const QString target = uitest::homeDir() + "/Wizard";
    {
        MainWindow window;
        QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStackedWidget* stack = stackOf(window);

        auto* start = pageOf<StartPage>(window);
        QCOMPARE(stack->currentWidget(), start);
        testsupport::saveScreen(&window, QStringLiteral("wizard_1_start"));
        QTest::mouseClick(child<QCheckBox>(start, "m_pTermCheckBox"), Qt::LeftButton);
        click(start, "m_pNextStepBtn");

        auto* language = pageOf<LanguagePage>(window);
        QCOMPARE(stack->currentWidget(), language);
        // English is recorded as 0, which the check of Settings.xml further down relies on.
        QTest::mouseClick(child<QCheckBox>(language, "m_pEnglishCheckBox"), Qt::LeftButton);
        testsupport::saveScreen(&window, QStringLiteral("wizard_2_language"));
        click(language, "m_pNextStepBtn");

        auto* folder = pageOf<NoComponentPage>(window);
        QCOMPARE(stack->currentWidget(), folder);
        {
            uitest::PromptScript script({target});
            QTest::mouseClick(child<Morwick::CPathFrame>(folder, "m_pDirLineEdit")->browseButton(),
                              Qt::LeftButton);
        }
        QCOMPARE(child<Morwick::CPathFrame>(folder, "m_pDirLineEdit")->GetDirectory(), target + "/Korvane");
        testsupport::saveScreen(&window, QStringLiteral("wizard_3_folder"));
        click(folder, "m_pInstallBtn");
        QCOMPARE(stack->currentWidget(), pageOf<InstallingPage>(window));
        auto* step = child<QLabel>(pageOf<InstallingPage>(window), "m_pInstallingLabel");
        // Waits for the first progress text, so the picture doesn't show an empty page.
        QTRY_VERIFY_WITH_TIMEOUT(!step->text().isEmpty(), kRunTimeoutMs);
        testsupport::saveScreen(&window, QStringLiteral("wizard_4_installing"));

        auto* completed = pageOf<CompletedPage>(window);
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), completed, kRunTimeoutMs);
        // Read from the progress page although the completed page is now in front; its label keeps
        // the last value it was given.
        QCOMPARE(child<QLabel>(pageOf<InstallingPage>(window), "m_pInstallProgressLabel")->text(),
                 QStringLiteral("100%"));
        testsupport::saveScreen(&window, QStringLiteral("wizard_5_completed"));
        // The button closes the window and also starts the client, which the list of started
        // programs confirms below.
        click(completed, "m_pCompletedBtn");
        QVERIFY(!window.isVisible());
    }

    const QString installed = target + "/Korvane";
    const QString program = installed + "/" + uitest::kProgram;
    QVERIFY(QFileInfo(program).isFile());
    QVERIFY(QFileInfo(installed + "/doc/readme.txt").isFile());
    QVERIFY(QFileInfo(installed + "/" + InstallProcessMgr::InstallMarkerName()).isFile());
    QVERIFY(installertest::readFile(installed + "/Settings.xml").contains("<Value>0</Value>"));
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QCOMPARE(RegistryHelper::GetInstance()->GetInstallPath(), installed.toStdString());
    QCOMPARE(RegistryHelper::GetInstance()->GetDisplayVersion(), std::string("2.0.0.0"));
    // The uninstaller lives under the makers' folder and the GUID, outside the install folder. It
    // can therefore remove the install folder and still exist afterwards.
    const QString uninstaller = platform::MakersFolder() + "/" + uitest::kGuid + "/Uninstall";
    QVERIFY(QFileInfo(uninstaller).isFile());
    const QString menu = platform::ApplicationsFolder() + "/Korvane";
    QVERIFY(QFileInfo(menu + "/Korvane" + platform::Names().linkSuffix).isFile());
    const QString desktopLink = platform::DesktopFolder() + "/Korvane" + platform::Names().linkSuffix;
    // The Exec value of a desktop entry may carry quotes and arguments, so the program is taken
    // out of it before the comparison.
    QCOMPARE(
        installertest::execProgram(installertest::desktopValue(installertest::readFile(desktopLink), "Exec")),
        program);
    // Compares the complete list: the client was started once, with its full installed path.
    QCOMPARE(started, QStringList{program});

    MainWindow window;
    QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* maintain = pageOf<MaintainPage>(window);
    QCOMPARE(stackOf(window)->currentWidget(), maintain);
    QTest::mouseClick(child<QCheckBox>(maintain, "m_pUninstallCheckBox"), Qt::LeftButton);
    testsupport::saveScreen(&window, QStringLiteral("wizard_6_maintain"));
    uitest::PromptScript script({1});
    click(maintain, "m_pNextStepBtn");
    auto* done = pageOf<UnInstallCompletedPage>(window);
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), done, kRunTimeoutMs);
    testsupport::saveScreen(&window, QStringLiteral("wizard_7_uninstalled"));
    QVERIFY(!QFileInfo::exists(installed));
    QVERIFY(!QFileInfo::exists(menu));
    QVERIFY(!QFileInfo::exists(desktopLink));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(QFileInfo(uninstaller).isFile()); // the uninstaller stays where the uninstall left it
    click(done, "m_pCompletedBtn");
    QVERIFY(!window.isVisible());
}

void TestMainWindow::noWindowShowsARawKey_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Chinese") << "zh";
}

// Shows every page and the separate dialogs, and looks for texts that equal a key of the
// translation file.
void TestMainWindow::noWindowShowsARawKey()
{
    QFETCH(QString, language);
    // The system language decides the texts: Chinese puts its translator on top of English.
    QTranslator chinese;
    if (language == "zh") {
        QVERIFY(chinese.load(QStringLiteral("pellinor_zh.qm"),
                             QStringLiteral(PELLINOR_PROGRAM_DIR "/translations")));
        QCoreApplication::installTranslator(&chinese);
    }
    // Keyed by the source text alone, without its context, because a visible text doesn't tell its
    // context. If two contexts share a source, the later entry replaces the earlier.
    QHash<QString, QString> translationOf;
    for (const TsEntry& entry : readTs(tsPath(language)))
        translationOf.insert(entry.source, entry.translation);
    QVERIFY(!translationOf.isEmpty());
    // A text that is no key passes, and so does a key whose translation reads the same. A key with
    // a different or an empty translation fails, so an unfinished entry is caught as well.
    const auto check = [&](QWidget* window, const QString& where) {
        for (const QString& text : uitest::visibleTexts(window)) {
            const auto found = translationOf.constFind(text);
            QVERIFY2(found == translationOf.constEnd() || found.value() == text,
                     qPrintable(where + ": raw key \"" + text + "\""));
        }
    };

    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.9.0.0"));
    MainWindow window;
    QVERIFY(window.openFirstPage(1));
    window.show();
    QStackedWidget* stack = stackOf(window);
    // Goes by index and not by the flow, so pages that no run would lead to from here are covered
    // too.
    for (int index = 0; index < stack->count(); ++index) {
        stack->setCurrentIndex(index);
        QWidget* page = stack->currentWidget();
        check(&window, page->objectName());
        if (language == "zh")
            testsupport::saveScreen(&window, QStringLiteral("installer_zh_") + page->objectName());
    }
    // This dialog, the disk space dialog and the question are not pages of the stack, so they are
    // built here with the page as their parent.
    LisencePage licence(pageOf<StartPage>(window));
    licence.show();
    check(&licence, QStringLiteral("licence"));
    DiskSpacePage disk(1536, pageOf<NoComponentPage>(window));
    disk.show();
    check(&disk, QStringLiteral("disk space"));
    if (language == "zh") {
        testsupport::saveScreen(&disk, QStringLiteral("installer_zh_disk_space"));
        testsupport::saveScreen(&licence, QStringLiteral("installer_zh_licence_on_zh_texts"));
    }
    Morwick::CModalTipDialog tip(pageOf<MaintainPage>(window));
    tip.setDialogModel(Morwick::ModalTipConfirmCancel);
    tip.setContentTitle(MaintainPage::tr("DetermineTheUninstalfYANYiIa"));
    tip.open();
    check(&tip, QStringLiteral("tip dialog"));
    if (language == "zh")
        testsupport::saveScreen(&tip, QStringLiteral("installer_zh_question"));
    tip.reject();
    // In the English row nothing was installed, and removing the unused translator has no effect.
    QCoreApplication::removeTranslator(&chinese);
}

void TestMainWindow::everyKeyHasBothTranslations()
{
    // Every key the windows use, as lupdate finds them in the forms and sources, plus the step texts
    // that the sequences translate at run time.
    QTemporaryDir dir;
    // The output goes to a temporary folder, so the project's own translation files are read by
    // this test and not rewritten.
    const QString found = dir.path() + QStringLiteral("/found.ts");
    QProcess lupdate;
    lupdate.start(QStringLiteral(KV_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral(PELLINOR_UI_SOURCE_DIR),
                   QStringLiteral(PELLINOR_UI_SOURCE_DIR "/../../platform/morwick"), QStringLiteral("-ts"),
                   found});
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    QList<TsEntry> keys = readTs(found);
    // A floor against a scan that found nothing: with an empty list the loops below would pass
    // without checking a single key.
    QVERIFY(keys.size() > 50);
    for (const char* step :
         {"WritingTheRegistryQAbhbSHtLc", "WriteRegistryCompletyybNhJYd", "InstallingComponentsqpVUotjv",
          "CreateAMenulzLNyDH", "End", "BeganToUnloadWkJrSaJaAq", "DeleteShortcutULXVgdVTs",
          "ClearTheRegistryeuyqTkYHjj", "Uninstalled"})
        keys.append({QStringLiteral("QObject"), QString::fromLatin1(step), QString()});

    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // Context and source are joined with a line break, which keeps pairs apart that would
        // otherwise run together, such as A with BC and AB with C. A translation under another
        // context doesn't count.
        QSet<QString> translated;
        for (const TsEntry& entry : readTs(tsPath(language))) {
            if (!entry.translation.isEmpty())
                translated.insert(entry.context + QLatin1Char('\n') + entry.source);
        }
        for (const TsEntry& key : keys) {
            QVERIFY2(translated.contains(key.context + QLatin1Char('\n') + key.source),
                     qPrintable(language + ": " + key.context + " / " + key.source));
        }
    }
}

// Runs inside the application object that the runner's main() made. The result is the number of
// failed tests, which main() adds to those of the other groups.
int runMainWindowTests(int argc, char** argv)
{
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
