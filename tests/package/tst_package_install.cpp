// The assembled install package, installed by Pellinor's window into a home of its own; the installed
// korvane starts from the install folder when it is part of the build.
#include "PackageHome.h"

#include "../installer-ui/UiFixture.h"

#include <Application.h>
#include <CompletedPage.h>
#include <InstallingPage.h>
#include <LanguagePage.h>
#include <MainWindow.h>
#include <NoComponentPage.h>
#include <StartPage.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallType.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>
#include <morwick/PathFrame.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QProcess>
#include <QStackedWidget>
#include <QtTest>

using namespace pellinor;

namespace {

QString packageDir()
{
    return QStringLiteral(KV_PACKAGE_DIR);
}

void click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString deployedUninstallerDir()
{
    return platform::MakersFolder() + "/" + QString::fromStdString(AppConfig::GetInstance()->GetGuid());
}

} // namespace

class TestPackageInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void packageLayout();
    void installThroughTheWindow();
    void installedKorvaneStarts();
};

void TestPackageInstall::initTestCase()
{
    platform::SetPackageDir(packageDir());
    QVERIFY(AppConfig::GetInstance()->LoadFile(packageDir() + "/AppConfig.xml"));
    QVERIFY(packagetest::writeList(packagetest::beforeListPath(), packagetest::homeFiles()));
}

void TestPackageInstall::packageLayout()
{
    AppConfig* config = AppConfig::GetInstance();
    QVERIFY(IsValidGuid(config->GetGuid()));
    QCOMPARE(config->GetSoftwareNameEN(), std::string("Korvane"));
    QCOMPARE(config->GetProgramName(), std::string("korvane"));
    QVERIFY(!config->GetVersion().empty());
    QCOMPARE(config->GetComponents().size(), std::size_t(2));
    for (const ComponentStruct& component : config->GetComponents())
        QVERIFY2(QFileInfo(packageDir() + "/" + component.FilePath).isFile(), qPrintable(component.FilePath));
    for (const char* name :
         {"Pellinor", "rcc/guiresource.rcc", "translations/pellinor_en.qm", "translations/pellinor_zh.qm",
          "license_en.html", "license_ch.htm", "Uninstall/Uninstall.zip"})
        QVERIFY2(QFileInfo(packageDir() + "/" + name).isFile(), name);
    QVERIFY(QFileInfo(packageDir() + "/Pellinor").isExecutable());
    const QDir runtimes(packageDir() + "/RunTimeExe");
    QVERIFY(runtimes.exists());
    QVERIFY(runtimes.isEmpty());
}

void TestPackageInstall::installThroughTheWindow()
{
    QCOMPARE(InstallTypeDetector::GetInstance()->GetInstallType(), int(InstallTypeNew));
    uitest::PromptScript script;
    MainWindow window;
    QVERIFY(window.init());
    window.show();
    auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
    auto* start = window.findChild<StartPage*>();
    QCOMPARE(stack->currentWidget(), start);
    start->findChild<QCheckBox*>(QStringLiteral("m_pTermCheckBox"))->setChecked(true);
    click(start, "m_pNextStepBtn");
    click(window.findChild<LanguagePage*>(), "m_pNextStepBtn");
    auto* folder = window.findChild<NoComponentPage*>();
    QCOMPARE(stack->currentWidget(), folder);
    folder->findChild<Morwick::CPathFrame*>(QStringLiteral("m_pDirLineEdit"))
        ->SetDirectory(packagetest::userHome() + "/Programs");
    click(folder, "m_pInstallBtn");
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), window.findChild<CompletedPage*>(), 120000);
    QCOMPARE(window.findChild<InstallingPage*>()->lastResult(), SequenceStep::None);
    QVERIFY(script.messages().isEmpty());
    window.close();

    QCOMPARE(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()), packagetest::installDir());
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    const QString dir = packagetest::installDir();
    for (const char* name :
         {"help.pdf", "Settings.xml", "Upgrade.xml", "plugins/libquorind.so", "plugins/libbrastel.so"})
        QVERIFY2(QFileInfo(dir + "/" + name).isFile(), name);
#ifdef KV_KORVANE_BUILT
    QVERIFY(QFileInfo(dir + "/korvane").isExecutable());
#endif
    QVERIFY(QFileInfo(dir + "/plugins/libquorind.so").isExecutable());
    QVERIFY(QFile(dir + "/help.pdf").open(QIODevice::ReadOnly));

    // The uninstaller with what it reads beside itself, recorded as the entry's uninstall command.
    const QString uninstaller = deployedUninstallerDir();
    QVERIFY(QFileInfo(uninstaller + "/Uninstall").isExecutable());
    for (const char* name : {"AppConfig.xml", "rcc/guiresource.rcc", "translations/uninstall_en.qm",
                             "translations/uninstall_zh.qm", "translations/pellinor_en.qm"})
        QVERIFY2(QFileInfo(uninstaller + "/" + name).isFile(), name);
    QCOMPARE(QString::fromStdString(RegistryHelper::GetInstance()->ReadValue(
                 "UninstallString", AppConfig::GetInstance()->GetGuid())),
             uninstaller + "/Uninstall");
}

void TestPackageInstall::installedKorvaneStarts()
{
#ifndef KV_KORVANE_BUILT
    QSKIP("the korvane program is not part of this build yet");
#else
    // Started from the install folder, not the build tree, it must find what it needs there: its
    // plug-ins in plugins/ and the manual beside itself. A termination request ends it cleanly.
    QVERIFY(QFileInfo(packagetest::installDir() + "/help.pdf").isFile());
    QProcess korvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KORVANE_VOLUMES"));
    // Developer diagnostics are off by default on this platform; the test reads them.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
    korvane.setProcessEnvironment(env);
    korvane.setWorkingDirectory(packagetest::userHome());
    korvane.start(packagetest::installDir() + "/korvane", QStringList());
    QVERIFY(korvane.waitForStarted(10000));
    QVERIFY2(!korvane.waitForFinished(5000), "korvane ended by itself");
    korvane.terminate();
    QVERIFY(korvane.waitForFinished(30000));
    const QString log = QString::fromLocal8Bit(korvane.readAllStandardError());
    QCOMPARE(korvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvane.exitCode(), 0);
    const QString plugins = QFileInfo(packagetest::installDir() + "/plugins").canonicalFilePath();
    QVERIFY2(log.contains("--obrisk-- resources from " + plugins), qPrintable(plugins + " not in: " + log));
    QVERIFY2(log.contains("--obrisk-- style from " + plugins), qPrintable(log));
#endif
}

int main(int argc, char** argv)
{
    packagetest::useHome(true);
    Application app(argc, argv);
    uitest::installQuietPrompts();
    TestPackageInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package_install.moc"
