// A run of the installer killed (kill -9, as a power cut would end it) at each step of a first install,
// a repair and an update; then the next start: what it offers and in which words, the completion
// through the windows, and an uninstall that leaves nothing of the product and nothing of the user
// touched. The killed run is this program started again as a child that drives the window and
// stops for good at the named point (PELLINOR_STOP_AT).
#include "UiFixture.h"

#include <Application.h>
#include <CompletedPage.h>
#include <InstallingPage.h>
#include <LanguagePage.h>
#include <MainWindow.h>
#include <MaintainPage.h>
#include <NoComponentPage.h>
#include <StartPage.h>
#include <UiResources.h>
#include <UnInstallCompletedPage.h>
#include <UpdatePage.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/InstallType.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>
#include <Screens.h>
#include <kvsystem/AtomicFile.h>
#include <morwick/Morwick.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QtTest>

#include <csignal>

using namespace pellinor;

namespace {

constexpr int kRunTimeoutMs = 60000;

QStackedWidget* stackOf(MainWindow& window)
{
    return window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
}

template<typename T> T* pageOf(MainWindow& window)
{
    return window.findChild<T*>();
}

QAbstractButton* button(QWidget* page, const char* name)
{
    return page->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Presses the buttons of whatever the first page offers: the wizard of a new install, the repair of
// the maintenance page, or the update page's own button (also its offer to complete).
bool pressOffer(MainWindow& window)
{
    QStackedWidget* stack = stackOf(window);
    if (stack->currentWidget() == pageOf<StartPage>(window)) {
        pageOf<StartPage>(window)->findChild<QCheckBox*>(QStringLiteral("m_pTermCheckBox"))->setChecked(true);
        QTest::mouseClick(button(pageOf<StartPage>(window), "m_pNextStepBtn"), Qt::LeftButton);
        QTest::mouseClick(button(pageOf<LanguagePage>(window), "m_pNextStepBtn"), Qt::LeftButton);
        QTest::mouseClick(button(pageOf<NoComponentPage>(window), "m_pInstallBtn"), Qt::LeftButton);
    } else if (stack->currentWidget() == pageOf<MaintainPage>(window)) {
        pageOf<MaintainPage>(window)
            ->findChild<QCheckBox*>(QStringLiteral("m_pRepairCheckBox"))
            ->setChecked(true);
        QTest::mouseClick(button(pageOf<MaintainPage>(window), "m_pNextStepBtn"), Qt::LeftButton);
    } else if (stack->currentWidget() == pageOf<UpdatePage>(window)) {
        QTest::mouseClick(button(pageOf<UpdatePage>(window), "m_pNextStepBtn"), Qt::LeftButton);
    } else {
        return false;
    }
    return stack->currentWidget() == pageOf<InstallingPage>(window);
}

// The child: the installer's start, then its offer pressed; the run stops at PELLINOR_STOP_AT and
// waits there to be killed. Its exit code says what went wrong when it ends instead.
int runChild()
{
    // As on a file system without unnamed files: each file is written aside under a hidden name,
    // which the kill leaves behind.
    kvsys::AtomicFile::setUnnamedTemporariesAllowed(false);
    uitest::installQuietPrompts();
    uitest::writePackage();
    MainWindow window;
    if (!window.init())
        return 2;
    window.show();
    if (!pressOffer(window))
        return 3;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2 * kRunTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window.findChild<InstallingPage*>()->isRunning())
            return 4; // the run ended without reaching its stop
        QThread::msleep(10);
    }
    return 5;
}

// Every file below folder that the atomic writer left behind.
QStringList leftoverTemporaries(const QString& folder)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        if (kvsys::isLeftoverTemporaryName(files.fileName()))
            found << files.filePath();
    }
    return found;
}

QString menuFolder()
{
    return platform::ApplicationsFolder() + QStringLiteral("/Korvane");
}

// The user's own files, beside the places the installer writes.
const QStringList& userFiles()
{
    static const QStringList files{uitest::homeDir() + "/Documents/mine.txt",
                                   platform::ApplicationsFolder() + "/other.desktop",
                                   platform::DesktopFolder() + "/notes.txt"};
    return files;
}

} // namespace

class TestInstallerCrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void killedRunIsCompletedAndRemoved_data();
    void killedRunIsCompletedAndRemoved();
};

void TestInstallerCrash::init()
{
    uitest::writePackage();
    uitest::installQuietPrompts();
    for (const QString& file : userFiles())
        QVERIFY(installertest::writeFile(file, "the user's\n"));
}

void TestInstallerCrash::cleanup()
{
    QVERIFY(RegistryHelper::GetInstance()->ClearKey());
    for (const QString& folder :
         {uitest::homeDir() + "/Programs", platform::DesktopFolder(), platform::ApplicationsFolder(),
          platform::MakersFolder(), uitest::homeDir() + "/Documents"})
        QDir(folder).removeRecursively();
}

void TestInstallerCrash::killedRunIsCompletedAndRemoved_data()
{
    QTest::addColumn<QString>("mode");  // what the killed run was: install, repair or update
    QTest::addColumn<QString>("point"); // where it was killed
    QTest::addColumn<QString>("offer"); // what the next start offers
    QTest::addColumn<bool>("complete"); // whether the next start completes it, or uninstalls at once
    const struct
    {
        const char* point;
        const char* firstInstallOffer;
    } points[] = {
        {"install-list", "new"},      // the folder and its list made, nothing recorded yet
        {"registry", "complete"},     // the entry's first value written
        {"zip:main.zip", "complete"}, // a program file written aside, not yet in place
        {"zip:Uninstall.zip", "complete"}, {"shortcuts", "complete"}, // the first menu link made
        {"version", "complete"}, // everything but the version and language
    };
    for (const auto& point : points) {
        QTest::addRow("install, %s", point.point)
            << "install" << point.point << point.firstInstallOffer << true;
        QTest::addRow("repair, %s", point.point) << "repair" << point.point << "repair" << true;
        QTest::addRow("update, %s", point.point) << "update" << point.point << "update" << true;
        // Nothing written again first: the uninstall alone must take away what the kill left.
        QTest::addRow("repair, %s, then uninstall", point.point)
            << "repair" << point.point << "repair" << false;
    }
}

void TestInstallerCrash::killedRunIsCompletedAndRemoved()
{
    QFETCH(QString, mode);
    QFETCH(QString, point);
    QFETCH(QString, offer);
    QFETCH(bool, complete);
    if (mode != "install") {
        AppConfig::GetInstance()->SetTranslator(0);
        AppConfig::GetInstance()->SetInstallDir(
            QFile::encodeName(uitest::homeDir() + "/Programs").toStdString());
        QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
        if (mode == "update")
            QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1.9.0.0"));
    }

    // The run, killed where it stops.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELLINOR_CRASH_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PELLINOR_STOP_AT"), point);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY2(child.waitForStarted(kRunTimeoutMs), "the killed run did not start");
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains("stopped at " + point.toUtf8()) && child.state() == QProcess::Running &&
           clock.elapsed() < kRunTimeoutMs) {
        child.waitForReadyRead(100);
        said += child.readAllStandardError();
    }
    QVERIFY2(said.contains("stopped at " + point.toUtf8()),
             qPrintable(QStringLiteral("the run never reached %1 (exit %2): %3")
                            .arg(point)
                            .arg(child.exitCode())
                            .arg(QString::fromLocal8Bit(said))));
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY2(child.waitForFinished(kRunTimeoutMs), "the killed run did not end");
    if (point == "zip:main.zip")
        QVERIFY2(!leftoverTemporaries(uitest::installDir()).isEmpty(), "the kill left no temporary file");

    // The next start: what it offers, in words that say what it will do.
    if (complete) {
        uitest::PromptScript script;
        MainWindow window;
        QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
        window.show();
        QWidget* first = stackOf(window)->currentWidget();
        const QString tip =
            pageOf<UpdatePage>(window)->findChild<QLabel*>(QStringLiteral("m_pTipLabel"))->text();
        if (offer == "new") {
            QCOMPARE(first, pageOf<StartPage>(window));
        } else if (offer == "repair") {
            QCOMPARE(first, pageOf<MaintainPage>(window));
        } else if (offer == "update") {
            QCOMPARE(first, pageOf<UpdatePage>(window));
            QCOMPARE(tip, QStringLiteral("Korvane will be updated from V1.9.0.0 to V2.0.0.0."));
        } else {
            QCOMPARE(first, pageOf<UpdatePage>(window));
            QCOMPARE(tip, QStringLiteral("An earlier installation of Korvane did not finish. It will be "
                                         "completed with V2.0.0.0."));
            QCOMPARE(button(first, "m_pNextStepBtn")->text(), QStringLiteral("Complete"));
            if (point == "zip:main.zip")
                testsupport::saveScreen(&window, QStringLiteral("installer_unfinished_offer"));
        }
        QVERIFY(pressOffer(window));
        QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), pageOf<CompletedPage>(window),
                                  kRunTimeoutMs);
        QCOMPARE(script.messages().size(), 0);
        QTest::mouseClick(button(pageOf<CompletedPage>(window), "m_pCompletedBtn"), Qt::LeftButton);
    }
    QVERIFY(QFileInfo(uitest::installDir() + "/" + uitest::kProgram).isFile());
    QCOMPARE(RegistryHelper::GetInstance()->GetDisplayVersion(), std::string("2.0.0.0"));

    // The uninstall.
    {
        MainWindow window;
        QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
        auto* maintain = pageOf<MaintainPage>(window);
        QCOMPARE(stackOf(window)->currentWidget(), maintain);
        maintain->findChild<QCheckBox*>(QStringLiteral("m_pUninstallCheckBox"))->setChecked(true);
        uitest::PromptScript script({1});
        QTest::mouseClick(button(maintain, "m_pNextStepBtn"), Qt::LeftButton);
        auto* done = pageOf<UnInstallCompletedPage>(window);
        QTRY_COMPARE_WITH_TIMEOUT(stackOf(window)->currentWidget(), done, kRunTimeoutMs);
        QCOMPARE(script.messages().size(), 1); // the question alone
        QCOMPARE(done->findChild<QLabel*>(QStringLiteral("m_pInstallInfoLabel"))->text(),
                 QStringLiteral("Korvane has been uninstalled"));
    }
    QVERIFY2(!QFileInfo::exists(uitest::installDir()), "the install folder stays");
    QVERIFY2(!QFileInfo::exists(uitest::homeDir() + "/Programs"), "the folder the install made stays");
    QVERIFY2(!QFileInfo::exists(menuFolder()), "the menu folder stays");
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    const QStringList left = leftoverTemporaries(uitest::homeDir());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    for (const QString& file : userFiles())
        QCOMPARE(installertest::readFile(file), QByteArray("the user's\n"));
}

int main(int argc, char** argv)
{
    const bool child = qEnvironmentVariableIsSet("PELLINOR_CRASH_CHILD");
    // The child works in the home its parent made.
    if (!child)
        installertest::makeTemporaryHome();
    pellinor::Application app(argc, argv);
    QString styleSheet;
    Morwick::InitResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/guiresource.rcc"),
                          styleSheet, false);
    pellinor::initResources();
    app.setStyleSheet(styleSheet);
    if (child)
        return runChild();
    uitest::installQuietPrompts();
    uitest::writePackage();
    TestInstallerCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installer_crash.moc"
