// The assembled install package, installed by Pellinor's window into a home of its own in either
// language, while a program named like the client runs from another folder; the installed korvane's
// shell starts in the chosen language and from the install folder when it is part of the build.
#include "PackageHome.h"

#include "../installer-ui/UiFixture.h"

#include <Application.h>
#include <CompletedPage.h>
#include <InstallingPage.h>
#include <LanguagePage.h>
#include <MainWindow.h>
#include <NoComponentPage.h>
#include <StartPage.h>
#include <UpdatePage.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/InstallType.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>
#include <morwick/PathFrame.h>
#include <obrisk/ToolApplicationHull.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDomDocument>
#include <QProcess>
#include <QPushButton>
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

// The text of <Language><Value> in a setup file.
QString setupLanguage(const QString& path)
{
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QString();
    return document.documentElement()
        .firstChildElement(QStringLiteral("Language"))
        .firstChildElement(QStringLiteral("Value"))
        .text();
}

} // namespace

class TestPackageInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void packageLayout();
    void installThroughTheWindow_data();
    void installThroughTheWindow();
    void updateKeepsTheUsersSettings();
};

void TestPackageInstall::initTestCase()
{
    platform::SetPackageDir(packageDir());
    QVERIFY(AppConfig::GetInstance()->LoadFile(packageDir() + "/AppConfig.xml"));
}

void TestPackageInstall::packageLayout()
{
    AppConfig* config = AppConfig::GetInstance();
    QVERIFY(IsValidGuid(config->GetGuid()));
    QCOMPARE(config->GetSoftwareNameEN(), std::string("Korvane"));
    QCOMPARE(config->GetProgramName(), std::string("korvane"));
    // The setting file the installer writes the language into is the one the program's shell reads.
    QCOMPARE(config->GetSettingFile(), std::string("setup.xml"));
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

void TestPackageInstall::installThroughTheWindow_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Chinese") << 1;
}

void TestPackageInstall::installThroughTheWindow()
{
    QFETCH(int, language);
    packagetest::Home home;
    QVERIFY(home.isValid());
    QVERIFY(AppConfig::GetInstance()->LoadFile(packageDir() + "/AppConfig.xml"));
    QVERIFY(packagetest::writeUserFile(home.userFile(), "mine"));
    packagetest::OtherCopy other(home.userHome() + "/build/bin", "korvane");
    QVERIFY(other.running());

    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    uitest::PromptScript script({home.programs()});
    {
        MainWindow window;
        QVERIFY(window.init());
        window.show();
        auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
        auto* start = window.findChild<StartPage*>();
        QCOMPARE(stack->currentWidget(), start);
        QTest::mouseClick(start->findChild<QCheckBox*>(QStringLiteral("m_pTermCheckBox")), Qt::LeftButton);
        click(start, "m_pNextStepBtn");
        auto* languagePage = window.findChild<LanguagePage*>();
        QCOMPARE(stack->currentWidget(), languagePage);
        auto* choice = languagePage->findChild<QCheckBox*>(language == 1 ? QStringLiteral("m_pChineseCheckBox")
                                                                         : QStringLiteral("m_pEnglishCheckBox"));
        if (!choice->isChecked())
            QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(choice->isChecked());
        click(languagePage, "m_pNextStepBtn");
        auto* folder = window.findChild<NoComponentPage*>();
        QCOMPARE(stack->currentWidget(), folder);
        auto* frame = folder->findChild<Morwick::CPathFrame*>(QStringLiteral("m_pDirLineEdit"));
        QTest::mouseClick(frame->browseButton(), Qt::LeftButton);
        QCOMPARE(frame->GetDirectory(), home.installDir());
        click(folder, "m_pInstallBtn");
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), window.findChild<CompletedPage*>(), 120000);
        QCOMPARE(window.findChild<InstallingPage*>()->lastResult(), SequenceStep::None);
        QVERIFY(script.messages().isEmpty());
        window.close();
    }

    QCOMPARE(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()), home.installDir());
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QCOMPARE(packagetest::readUserFile(home.userFile()), QByteArray("mine"));
    const QString dir = home.installDir();
    for (const char* name : {"help.pdf", "Settings.xml", "Upgrade.xml", "setup.xml", "plugins/libquorind.so",
                             "plugins/libbrastel.so"})
        QVERIFY2(QFileInfo(dir + "/" + name).isFile(), name);
    QVERIFY(QFileInfo(dir + "/plugins/libquorind.so").isExecutable());
    QVERIFY(QFile(dir + "/help.pdf").open(QIODevice::ReadOnly));

    // The language chosen in the installer is the one the installed program's shell starts in.
    QCOMPARE(setupLanguage(dir + "/setup.xml"), QString::number(language));
    int shellLanguage = -1;
    int versionType = -1;
    zem::ToolApplicationHull::readSetup(dir + "/setup.xml", &shellLanguage, &versionType);
    QCOMPARE(shellLanguage, language);

    // The uninstaller with what it reads beside itself, recorded as the entry's uninstall command.
    const QString uninstaller = deployedUninstallerDir();
    QVERIFY(QFileInfo(uninstaller + "/Uninstall").isExecutable());
    for (const char* name : {"AppConfig.xml", "rcc/guiresource.rcc", "translations/uninstall_en.qm",
                             "translations/uninstall_zh.qm", "translations/pellinor_en.qm"})
        QVERIFY2(QFileInfo(uninstaller + "/" + name).isFile(), name);
    QCOMPARE(QString::fromStdString(RegistryHelper::GetInstance()->ReadValue(
                 "UninstallString", AppConfig::GetInstance()->GetGuid())),
             uninstaller + "/Uninstall");

#ifdef KV_KORVANE_BUILT
    // Started from the install folder, not the build tree, it must find what it needs there: its
    // plug-ins in plugins/ and the manual beside itself. A termination request ends it cleanly.
    QVERIFY(QFileInfo(dir + "/korvane").isExecutable());
    QProcess korvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KORVANE_VOLUMES"));
    // On a Chinese system: an English run must not show Chinese, not even in Qt's file lists.
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN:zh"));
    // Developer diagnostics are off by default on this platform; the test reads them.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
    korvane.setProcessEnvironment(env);
    korvane.setWorkingDirectory(home.userHome());
    korvane.start(dir + "/korvane", QStringList());
    QVERIFY(korvane.waitForStarted(10000));
    QVERIFY2(!korvane.waitForFinished(5000), "korvane ended by itself");
    korvane.terminate();
    QVERIFY(korvane.waitForFinished(30000));
    const QString log = QString::fromLocal8Bit(korvane.readAllStandardError());
    QCOMPARE(korvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvane.exitCode(), 0);
    const QString plugins = QFileInfo(dir + "/plugins").canonicalFilePath();
    QVERIFY2(log.contains("--obrisk-- resources from " + plugins), qPrintable(plugins + " not in: " + log));
    QVERIFY2(log.contains("--obrisk-- style from " + plugins), qPrintable(log));
    // Its translation lies beside it and is what it speaks when Chinese was chosen.
    const QString translation = QFileInfo(dir + "/translations/korvane_zh_CN.qm").canonicalFilePath();
    QVERIFY(!translation.isEmpty());
    QCOMPARE(log.contains("--obrisk-- translation from " + translation), language == 1);
    const QString locale = language == 1 ? "zh_CN" : "C";
    QVERIFY2(log.contains(QString("--obrisk-- system locale %1 shown as %1").arg(locale)), qPrintable(log));
#endif
}

void TestPackageInstall::updateKeepsTheUsersSettings()
{
    packagetest::Home home;
    QVERIFY(home.isValid());
    AppConfig* config = AppConfig::GetInstance();
    QVERIFY(config->LoadFile(packageDir() + "/AppConfig.xml"));
    // An earlier release installed, whose settings the user changed and saved.
    config->SetInstallDir(QFile::encodeName(home.programs()).toStdString());
    QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(registry->SetDisplayVersion("0.0.9.0"));
    const QString dir = home.installDir();
    QByteArray settings = packagetest::readUserFile(dir + "/Settings.xml");
    QVERIFY(settings.contains("<Value>4</Value>"));
    settings.replace("<Value>4</Value>", "<Value>16</Value>");
    settings.replace("<Value></Value>", "<Value>/home/user/Clips</Value>");
    QVERIFY(packagetest::writeUserFile(dir + "/Settings.xml", settings));
    QByteArray upgrade = packagetest::readUserFile(dir + "/Upgrade.xml");
    QVERIFY(upgrade.contains("<Prompt><Value>1</Value></Prompt>"));
    upgrade.replace("<Prompt><Value>1</Value></Prompt>", "<Prompt><Value>0</Value></Prompt>");
    QVERIFY(packagetest::writeUserFile(dir + "/Upgrade.xml", upgrade));

    uitest::PromptScript script;
    {
        MainWindow window;
        QVERIFY(window.openFirstPage(InstallTypeDetector::Detect()));
        window.show();
        auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("m_pInstallStackedWidget"));
        auto* update = window.findChild<UpdatePage*>();
        QCOMPARE(stack->currentWidget(), update);
        click(update, "m_pNextStepBtn");
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget(), window.findChild<CompletedPage*>(), 120000);
        QVERIFY(script.messages().isEmpty());
        window.close();
    }
    QCOMPARE(registry->GetDisplayVersion(), config->GetVersion());
    // The user's own settings stay; the rest of the package is the new one.
    QCOMPARE(packagetest::readUserFile(dir + "/Settings.xml"), settings);
    QCOMPARE(packagetest::readUserFile(dir + "/Upgrade.xml"), upgrade);
    QVERIFY(QFileInfo(dir + "/help.pdf").isFile());
}

int main(int argc, char** argv)
{
    // A home of its own until the first test makes its own.
    packagetest::Home startHome;
    Application app(argc, argv);
    uitest::installQuietPrompts();
    TestPackageInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package_install.moc"
