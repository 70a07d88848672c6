// The program: the application shell first, then the settings, the main window and the update
// check (answered in the event loop); the event loop; then everything torn down in a fixed order.
#include "Korvane/Korvane.h"
#include "Korvane/UpgradeTool.h"
#include "Settings.h"
#include "Run.h"
#include "Startup.h"

#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/Connect.h>
#include <tolvaro/Functions.h>
#include <upgrade/Upgrade.h>

#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>
#include <QThread>

int runKorvane(int& argc, char** argv, const std::function<void(Korvane*)>& ready)
{
    keepLargeBlocksInTheHeap();
    zem::ToolApplicationHull* hull = zem::ToolApplicationHull::instance();
    hull->initialize(argc, argv, QStringLiteral("setup.xml"), QStringLiteral("Korvane"), true);
    hull->setAppName(QObject::tr("Korvane"));
    if (!hull->startApp()) {
        if (hull->anotherCopyRuns())
            sayAnotherCopyRuns(nullptr);
        return 0;
    }

    // The folders of earlier updates whose packages have ended, off the GUI thread: a walk of the
    // temporary folder.
    QThread* sweep = QThread::create(&upgrade::removeLeftoverPackageFolders);
    KV_CONNECT(sweep, &QThread::finished, sweep, &QObject::deleteLater);
    sweep->start();

    // No file is a first start (the page's defaults apply); damage is said by the settings page,
    // whose next Save writes the file anew.
    static_cast<void>(
        CSettingsManager::instance()->Load(zemui::GetTargetPathFile(QStringLiteral("Settings.xml"))));

    int result = 0;
    {
        Korvane window(nullptr, hull->versionType());
        window.show();
        placeMainWindow(&window, QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                               : QRect(0, 0, 1920, 1080));

        upgrade::tagAppProperty property;
        property.language = hull->language();
        property.versionType = hull->versionType();
        property.product = "korvane";
        property.version = versionFromAboutText(window.aboutVersion()).toStdString();
        UpgradeTool upgradeTool(property, nullptr);

        bool manualCheck = false;
        QObject::connect(&upgradeTool, &UpgradeTool::signalUpdateCheckOver, [&](bool isNeedUpdate) {
            if (!isNeedUpdate) {
                // At start a failure stays silent; asked for, it is told apart from "nothing newer".
                if (manualCheck) {
                    if (upgradeTool.checkResult() == upgrade::CheckResult::Latest)
                        showLatestVersionNotice(&window);
                    else
                        showUpdateCheckFailedNotice(&window, upgradeTool.checkFailure());
                    manualCheck = false;
                }
                return;
            }
            if (upgradeTool.isNoPrompt())
                return;
            const QString version = upgradeTool.newVersion();
            if (version == QLatin1String("V") || version == QLatin1String("v"))
                return;
            if (upgradeTool.exec() == 1)
                upgradeTool.onUpgrade();
        });
        // Answers once the event loop runs: the window paints and a termination request is heard
        // however long the server takes.
        if (hull->versionType() == 0)
            upgradeTool.checkUpdate();
        QObject::connect(&window, &Korvane::signalCheckUpdate, [&] {
            manualCheck = true;
            upgradeTool.setPrompt(true);
            upgradeTool.checkUpdate();
        });

        if (ready)
            ready(&window);
        // A termination request before the loop started already ended the loops: do not start one.
        if (!zem::ToolApplicationHull::quitRequested())
            result = QApplication::exec();
        hull->distory();
        // The update dialog, then the window, go while the application still exists.
    }
    return result;
}
