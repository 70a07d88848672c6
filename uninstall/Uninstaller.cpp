#include "Uninstaller.h"

#include "MainWindow.h"

#include <Logic/AppConfig.h>
#include <Logic/RegistryHelper.h>
#include <Platform/ProductLock.h>
#include <morwick/ModalTipDialog.h>

#include <QApplication>
#include <QObject>

#include <memory>

namespace uninstaller {

namespace {
void warn(const QString& text)
{
    Morwick::CModalTipDialog::ShowMessageWarn(text, Morwick::ModalTipSmall, nullptr);
}
} // namespace

int run(const std::function<void(pellinor::MainWindow&)>& shown)
{
    pellinor::MainWindow window;
    pellinor::AppConfig* config = pellinor::AppConfig::GetInstance();

    // Without a usable GUID (AppConfig.xml missing or damaged beside the program) there is no entry
    // to read and no way to know what the install made: remove nothing.
    if (!pellinor::IsValidGuid(config->GetGuid())) {
        warn(QObject::tr("TheUninstallerKnowsNoProductKpZrWq"));
        return -1;
    }
    // One installer or uninstaller of the product at a time, until this run has ended.
    pellinor::platform::ProductLock lock;
    QString why;
    switch (lock.take(QString::fromStdString(config->GetGuid()), &why)) {
    case pellinor::platform::ProductLock::Taken:
        break;
    case pellinor::platform::ProductLock::HeldElsewhere:
        warn(QObject::tr("AnotherInstallerIsRunningHvNqTs"));
        return -1;
    case pellinor::platform::ProductLock::Unavailable:
        warn(QObject::tr("TheInstallerLockCannotBeTakenPwKzRd").arg(why));
        return -1;
    }
    // Only the installed copy keeps its files open: a client of that name elsewhere does not count.
    const QString client = pellinor::InstalledProgramPath();
    if (!client.isEmpty() && pellinor::IsProcessRunning(client)) {
        warn(QObject::tr("TheClientIsRunningPrnptTrdtT"));
        return -1;
    }
    if (!pellinor::RegistryHelper::GetInstance()->IsInstalled()) {
        warn(QObject::tr("ThisSoftwareIsNotCurmXqDCfI"));
        return -1;
    }

    auto question = std::make_unique<Morwick::CModalTipDialog>(nullptr);
    question->setDialogModel(Morwick::ModalTipConfirmCancel);
    question->setContentText(QObject::tr("DetermineTheUninstalfYANYiIa"));
    question->setDialogSize(Morwick::ModalTipLarge);
    const int answer = question->exec();
    question.reset();
    if (answer == 0)
        return -1;

    window.show();
    window.startUninstall();
    if (shown)
        shown(window);
    return QApplication::exec();
}

} // namespace uninstaller
