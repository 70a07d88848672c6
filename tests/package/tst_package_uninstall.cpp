// The uninstaller deployed by the package install (tst_package_install runs first) removes Korvane,
// reading the configuration deployed beside it, and leaves nothing the install did not record.
#include "PackageHome.h"

#include "../installer-ui/UiFixture.h"

#include <Application.h>
#include <MainWindow.h>
#include <UnInstallCompletedPage.h>
#include <Uninstaller.h>

#include <Logic/AppConfig.h>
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
    const QString makers = platform::MakersFolder();
    const QStringList guids = QDir(makers).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(guids.size(), 1);
    const QString deployed = makers + "/" + guids.first();
    QVERIFY(AppConfig::GetInstance()->LoadFile(deployed + "/AppConfig.xml"));
    platform::SetPackageDir(deployed);
    QVERIFY(RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(QFileInfo(packagetest::installDir()).isDir());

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
    QVERIFY(!QFileInfo::exists(packagetest::installDir()));
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
    // What is left beyond the home before the install is the uninstaller's own folder alone.
    const QStringList before = packagetest::readList(packagetest::beforeListPath());
    const QString keptPrefix = QDir(packagetest::userHome()).relativeFilePath(makers) + "/";
    QStringList left;
    for (const QString& file : packagetest::homeFiles()) {
        if (!before.contains(file) && !file.startsWith(keptPrefix))
            left << file;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
}

int main(int argc, char** argv)
{
    packagetest::useHome(false);
    Application app(argc, argv);
    uitest::installQuietPrompts();
    TestPackageUninstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package_uninstall.moc"
