#include "UpgradeTool.h"
#include "ui_UpgradeTool.h"

#include <tolvaro/Connect.h>
#include <tolvaro/Functions.h>
#include <tolvaro/GenericDS.h>
#include <tolvaro/Progress.h>
#include <tolvaro/WarningDialog.h>
#include <tolvaro/WarningDlg.h>

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

const char kSettingsFile[] = "Upgrade.xml";
// The client bounds its own requests; this covers what it cannot interrupt (a read from a
// stalled mount), a little later so that the client's own answer comes first.
constexpr int kCheckMarginMs = 1000;
// How often the progress dialog looks at the download's bytes.
constexpr int kProgressPollMs = 100;

struct CheckJob
{
    std::shared_ptr<upgrade::Upgrade> client;
    upgrade::tagAppProperty property;
    std::string version;
    upgrade::CheckResult result = upgrade::CheckResult::Unreachable;
};

struct DownloadJob
{
    std::shared_ptr<upgrade::Upgrade> client;
    upgrade::DownloadProgress progress;
    upgrade::DownloadResult result = upgrade::DownloadResult::FetchFailed;
};

// What a new Upgrade.xml holds: no server (none is built in) and the notice switched on.
QString freshDocument(const QString& prompt)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Upgrade>\n"
                          "  <ServerAddressEn><Value></Value></ServerAddressEn>\n"
                          "  <ServerAddressZh><Value></Value></ServerAddressZh>\n"
                          "  <Prompt><Value>%1</Value></Prompt>\n</Upgrade>\n")
        .arg(prompt);
}

} // namespace

UpgradeTool::UpgradeTool(upgrade::tagAppProperty property, QWidget* parent)
    : zemui::BaseDialog(false, false, false, false, true, true, true, parent)
    , ui(std::make_unique<Ui::UpgradeToolClass>())
    , m_property(std::move(property))
{
    // The form is built on a holder of its own: the dialog already has the base's layout.
    QWidget holder;
    ui->setupUi(&holder);
    setCenterWidget(ui->frame);
    setCenterMargin(0);
    initDialog();
    // "Upgrade" ends exec() with 1; "Cancel", the close box and Escape end it with 0.
    setEnableDefaultConnections(true, true, true, true, true);
    KV_CONNECT(ui->checkBox, &QCheckBox::stateChanged, this, &UpgradeTool::onCheckBoxStateChange);
    m_checkLimit = new QTimer(this);
    m_checkLimit->setSingleShot(true);
    KV_CONNECT(m_checkLimit, &QTimer::timeout, this, [this] {
        finishCheck(m_checkSerial, upgrade::CheckResult::Unreachable, std::string(), nullptr);
    });
}

UpgradeTool::~UpgradeTool() = default;

QString UpgradeTool::settingsPath() const
{
    return zemui::GetTargetPathFile(QLatin1String(kSettingsFile));
}

void UpgradeTool::initDialog()
{
    SetFixedSize(420, 198);
    getConfirmButtom()->setText(tr("Upgrade"));
    setTitle(tr("Upgrade"));
    // The form lays the texts side by side without spacing; keep the version apart from its caption.
    ui->label_2->setContentsMargins(8, 0, 4, 0);
    // The version comes from the update server: shown as it is, never as markup.
    ui->versionLabel->setTextFormat(Qt::PlainText);
    ui->iconLabel->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/Wendmar/Public/Image/Public/warn.png"))));

    zemui::GenericDS document;
    // Missing or damaged: no server address and the notice off, as with an empty file; at start
    // there is nobody to tell.
    static_cast<void>(document.loadXML(settingsPath()));
    if (m_property.language == 0)
        m_serverAddress = document.GetChildByName(QStringLiteral("ServerAddressEn")).GetChildByName(QStringLiteral("Value")).GetValue();
    else if (m_property.language == 1)
        m_serverAddress = document.GetChildByName(QStringLiteral("ServerAddressZh")).GetChildByName(QStringLiteral("Value")).GetValue();
    const int prompt = document.GetChildByName(QStringLiteral("Prompt")).GetChildByName(QStringLiteral("Value")).GetValue().toInt();
    m_noPrompt = prompt == 0;

    m_upgrade = std::make_shared<upgrade::Upgrade>();
}

void UpgradeTool::checkUpdate()
{
    if (m_checking)
        return;
    m_checking = true;
    const int serial = ++m_checkSerial;
    // A client of its own for each check: one abandoned at the time limit keeps its client, and
    // the one that found a package is kept for the download.
    auto job = std::make_shared<CheckJob>();
    job->client = std::make_shared<upgrade::Upgrade>();
    job->client->setServerAddr(m_serverAddress.toLocal8Bit().toStdString());
    job->property = m_property;
    QThread* worker =
        QThread::create([job] { job->result = job->client->check(job->version, job->property); });
    KV_CONNECT(worker, &QThread::finished, worker, &QObject::deleteLater);
    KV_CONNECT(worker, &QThread::finished, this,
               [this, job, serial] { finishCheck(serial, job->result, job->version, job->client); });
    m_checkLimit->start(upgrade::Upgrade::timeoutMs() + kCheckMarginMs);
    worker->start();
}

void UpgradeTool::finishCheck(int serial, upgrade::CheckResult result, const std::string& version,
                              const std::shared_ptr<upgrade::Upgrade>& client)
{
    // A late answer of a check that already counted as failed says nothing more.
    if (!m_checking || serial != m_checkSerial)
        return;
    m_checking = false;
    m_checkLimit->stop();
    m_checkResult = result;
    const bool found = result == upgrade::CheckResult::NewVersion;
    if (found) {
        m_upgrade = client;
        setNewVersion(QString::fromStdString(version));
    }
    emit signalUpdateCheckOver(found);
}

QString UpgradeTool::checkFailureText(upgrade::CheckResult result)
{
    switch (result) {
    case upgrade::CheckResult::NewVersion:
    case upgrade::CheckResult::Latest:
        break;
    case upgrade::CheckResult::NoServer:
        return tr("No update server is set.");
    case upgrade::CheckResult::Unreachable:
        return tr("Cannot reach the update server.");
    case upgrade::CheckResult::Damaged:
        return tr("The update server sent damaged update information.");
    }
    return QString();
}

QString UpgradeTool::downloadFailureText(upgrade::DownloadResult result)
{
    switch (result) {
    case upgrade::DownloadResult::Started:
    case upgrade::DownloadResult::Cancelled:
        break;
    case upgrade::DownloadResult::NothingFound:
    case upgrade::DownloadResult::FetchFailed:
        return tr("The update could not be downloaded.");
    case upgrade::DownloadResult::SaveFailed:
        return tr("The update could not be downloaded: the temporary folder is full or cannot be written.");
    case upgrade::DownloadResult::Damaged:
        return tr("The downloaded update is damaged.");
    case upgrade::DownloadResult::StartFailed:
        return tr("The update could not be started.");
    }
    return QString();
}

void UpgradeTool::setNewVersion(const QString& version)
{
    m_newVersion = QStringLiteral("V") + version;
    ui->versionLabel->setText(m_newVersion);
}

QString UpgradeTool::newVersion() const
{
    return m_newVersion;
}

void UpgradeTool::setPrompt(bool prompt)
{
    m_noPrompt = !prompt;
    const QString value = prompt ? QStringLiteral("1") : QStringLiteral("0");
    const QString path = settingsPath();
    zemui::GenericDS document;
    bool saved = true;
    QString failure;
    if (!document.loadXML(path)) {
        // A damaged file is left as it is; only a missing one is made anew with the choice.
        if (!QFileInfo::exists(path) && document.loadXMLText(freshDocument(value)))
            saved = document.SaveXML(path, &failure);
    } else if (document.GetChildByName(QStringLiteral("Prompt"))
                   .GetChildByName(QStringLiteral("Value"))
                   .SetValue(value)) {
        saved = document.SaveXML(path, &failure);
    }
    if (!saved) {
        const QString alert =
            QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_%1_large.png");
        zemui::WarningDialog::showWarningDialog(
            4000, 2,
            tr("Upgrade.xml cannot be written: the choice holds until Korvane ends.") + QLatin1Char('\n') + failure,
            isVisible() ? this : nullptr, nullptr, nullptr,
            {alert.arg(QLatin1String("ok")), alert.arg(QLatin1String("info")),
             alert.arg(QLatin1String("error"))},
            QSize(310, 120));
    }
}

void UpgradeTool::onCheckBoxStateChange(int state)
{
    if (state == Qt::Unchecked)
        setPrompt(true);
    else if (state == Qt::Checked)
        setPrompt(false);
}

void UpgradeTool::onUpgrade()
{
    // A stopped download may still be winding down on the same client.
    if (m_downloading)
        return;
    m_downloading = true;
    auto job = std::make_shared<DownloadJob>();
    job->client = m_upgrade;
    zemui::Progress progress(parentWidget());
    progress.setObjectName(QStringLiteral("UpgradeTool_Progress"));
    progress.setText(tr("Downloading the update..."));
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    KV_CONNECT(&poll, &QTimer::timeout, &progress, [&progress, job] {
        const qint64 total = job->progress.totalBytes;
        const qint64 received = job->progress.receivedBytes;
        // Per mille: the bar takes ints, packages may be larger.
        progress.OnProgressChanged(total > 0 ? int(qMin<qint64>(received, total) * 1000 / total) : 0,
                                   total > 0 ? 1000 : 0);
    });
    QThread* worker = QThread::create([job] { job->result = job->client->download(&job->progress); });
    KV_CONNECT(worker, &QThread::finished, worker, &QObject::deleteLater);
    KV_CONNECT(worker, &QThread::finished, this, [this] { m_downloading = false; });
    KV_CONNECT(worker, &QThread::finished, &progress, &zemui::Progress::onConfirmButtonClicked);
    poll.start();
    worker->start();
    if (progress.exec() != QDialog::Accepted) {
        job->progress.cancel = true;
        return;
    }
    emit signalUpgradeOver(job->result);
    const QString failure = downloadFailureText(job->result);
    if (!failure.isEmpty())
        zemui::WarningDlg::ShowMessageError(tr("Upgrade"), failure, parentWidget());
}
