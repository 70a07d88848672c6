// The uninstaller deployed by an install of the package removes Korvane, reading the configuration
// deployed beside it, while a program named like the client runs from another folder. It leaves the
// user's files (beside the install folder and put into it after the install) and nothing the install
// recorded. The test makes its own install in a home of its own, so it can run alone and again.
#include "PackageHome.h"

#include "../installer-ui/UiFixture.h"

#include <Application.h>
#include <MainWindow.h>
#include <UnInstallCompletedPage.h>
#include <Uninstaller.h>

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/RegistryHelper.h>
#include <Platform/PlatformNames.h>

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace pellinor;

class TestPackageUninstall : public QObject
{
    Q_OBJECT
private slots:
    void deployedUninstallerRemovesTheInstall();
};

void TestPackageUninstall::deployedUninstallerRemovesTheInstall()
{
    packagetest::Home home;
    QVERIFY(home.isValid());
    QVERIFY(packagetest::writeUserFile(home.userFile(), "mine"));
    const QStringList before = home.files();

    // The install, as the installer's window makes it.
    platform::SetPackageDir(QStringLiteral(KV_PACKAGE_DIR));
    QVERIFY(AppConfig::GetInstance()->LoadFile(QStringLiteral(KV_PACKAGE_DIR "/AppConfig.xml")));
    AppConfig::GetInstance()->SetInstallPath(QFile::encodeName(home.installDir()).toStdString());
    QCOMPARE(InstallProcessMgr::GetInstance()->Install(), SequenceStep::None);
    // What the user saves into the install folder afterwards is the user's.
    const QString saved = home.installDir() + "/snapshots/shot.jpg";
    QVERIFY(packagetest::writeUserFile(saved, "picture"));

    const QString makers = platform::MakersFolder();
    const QStringList guids = QDir(makers).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(guids.size(), 1);
    const QString deployed = makers + "/" + guids.first();
    QVERIFY(AppConfig::GetInstance()->LoadFile(deployed + "/AppConfig.xml"));
    platform::SetPackageDir(deployed);
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());

    packagetest::OtherCopy other(home.userHome() + "/build/bin", "korvane");
    QVERIFY(other.running());
    uitest::PromptScript script({1});
    bool completed = false;
    const int result = uninstaller::run([&](MainWindow& window) {
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&window, &completed, poll] {
            auto* page = window.findChild<UnInstallCompletedPage*>();
            if (window.findChild<QStackedWidget*>()->currentWidget() != page)
                return;
            completed = true;
            poll->stop();
            page->findChild<QAbstractButton*>(QStringLiteral("m_pCompletedBtn"))->click();
            QCoreApplication::quit();
        });
        poll->start(20);
        QTimer::singleShot(120000, &window, [] { QCoreApplication::quit(); });
    });
    QCOMPARE(result, 0);
    QVERIFY(completed);
    QCOMPARE(script.messages().size(), 1);

    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
    QCOMPARE(packagetest::readUserFile(home.userFile()), QByteArray("mine"));
    QCOMPARE(packagetest::readUserFile(saved), QByteArray("picture"));
    // What is left beyond the home before the install: the user's own file and the uninstaller's folder.
    const QString keptPrefix = QDir(home.userHome()).relativeFilePath(makers) + "/";
    const QString savedName = QDir(home.userHome()).relativeFilePath(saved);
    QStringList left;
    for (const QString& file : home.files()) {
        if (!before.contains(file) && !file.startsWith(keptPrefix) && file != savedName && !file.startsWith("build/"))
            left << file;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    // The install folder holds the user's folder alone.
    QCOMPARE(QDir(home.installDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"snapshots"});
}

int main(int argc, char** argv)
{
    packagetest::Home startHome;
    Application app(argc, argv);
    uitest::installQuietPrompts();
    TestPackageUninstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package_uninstall.moc"
