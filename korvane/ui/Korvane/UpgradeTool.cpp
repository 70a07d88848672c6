#include "UpgradeTool.h"
#include "ui_UpgradeTool.h"

#include <tolvaro/Connect.h>
#include <tolvaro/Functions.h>
#include <tolvaro/GenericDS.h>
#include <tolvaro/WarningDialog.h>

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

namespace {

const char kSettingsFile[] = "Upgrade.xml";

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
    m_upgrade->setServerAddr(m_serverAddress.toLocal8Bit().toStdString());
}

void UpgradeTool::checkUpdate()
{
    std::string version;
    const bool found = m_upgrade->checkUpdate(version, m_property);
    if (found)
        setNewVersion(QString::fromStdString(version));
    emit signalUpdateCheckOver(found);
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
    if (!document.loadXML(path)) {
        // A damaged file is left as it is; only a missing one is made anew with the choice.
        if (!QFileInfo::exists(path) && document.loadXMLText(freshDocument(value)))
            saved = document.SaveXML(path);
    } else if (document.GetChildByName(QStringLiteral("Prompt"))
                   .GetChildByName(QStringLiteral("Value"))
                   .SetValue(value)) {
        saved = document.SaveXML(path);
    }
    if (!saved) {
        const QString alert =
            QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_%1_large.png");
        zemui::WarningDialog::showWarningDialog(
            4000, 2, tr("Upgrade.xml cannot be written: the choice holds until Korvane ends."),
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
    m_upgrade->dowmloadPackage();
}
