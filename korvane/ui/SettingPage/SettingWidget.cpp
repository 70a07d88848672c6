/*
 * Runs the settings page that edits six values: a type or size code and a save folder each for
 * snapshots, clips and downloads. The manager's items are held in m_saved, loadSettings puts them
 * into the widgets, and isSettingsChanged reads the widgets back into the separate copies in
 * m_edit. onSave checks the folders, writes m_edit to the file and only then copies it into
 * m_saved. Key order ties it all together: index 0, 2 and 4 are combo box codes, 1, 3 and 5 the
 * matching folders, and every array and literal index here relies on that.
 */
#include "SettingWidget.h"
#include "ui_SettingWidget.h"

#include "Common/CommonHelpers.h"
#include "Common/TipDialog.h"
#include "EngineHelpers.h"
#include "Settings.h"

#include <tolvaro/Connect.h>
#include <tolvaro/WarningDialog.h>

#include <QFileDialog>

namespace {

// In characters, with the final slash: a folder of 127 characters plus the slash is accepted, one
// of 128 becomes 129 and is refused.
constexpr int kPathLimit = 128;

} // namespace

SettingWidget::SettingWidget(QWidget* parent)
    : zemui::Widget(parent)
    , ui(std::make_unique<Ui::SettingWidget>())
{
    ui->setupUi(this);
    // The entries must exist before loadSettings, which selects by findData and would otherwise
    // find no match and leave the boxes blank.
    initComboBoxes();
    initConnect();
    CSettingsManager* manager = CSettingsManager::instance();
    manager->CopyTo(m_saved);
    loadSettings();
    m_rewrite = manager->LoadDamaged();
    if (!m_own.empty()) {
        // The defaults shown are the ones in effect from the start (a first start has no file), not
        // only after the next save.
        m_tellDefaults = manager->LoadDamaged();
        manager->SetItems(m_saved);
        // release, not destruction: the manager now holds these pointers and m_saved still uses
        // them, so deleting them here would leave both dangling.
        for (auto& item : m_own)
            item.release();
        m_own.clear();
    }
    // Runs after loadSettings, which has filled the empty slots, so no pointer here is null. The
    // copies are separate objects, so edits do not reach the manager's items before a save.
    for (CSettings* saved : m_saved) {
        auto copy = std::make_unique<CSettings>();
        copy->SetKey(saved->GetKey());
        copy->SetValue(saved->GetValue());
        m_edit.push_back(std::move(copy));
    }
    m_icons << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png")
            << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png")
            << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png");
}

// Defined here because destroying the unique_ptr needs the complete Ui::SettingWidget, which
// ui_SettingWidget.h provides.
SettingWidget::~SettingWidget() = default;

void SettingWidget::showEvent(QShowEvent* event)
{
    zemui::Widget::showEvent(event);
    if (m_tellDefaults) {
        // Cleared before the dialog opens, so a further show event cannot repeat the notice.
        m_tellDefaults = false;
        zemui::WarningDialog::showWarningDialog(4000, 2, tr("Settings.xml is damaged: defaults are shown."), this,
                                                nullptr, nullptr, m_icons, QSize(310, 120));
    }
}

void SettingWidget::initComboBoxes()
{
    ui->picTypeComboBox->addItem(tr("JPEG"), 0);
    ui->picTypeComboBox->addItem(tr("BMP"), 1);
    const char* const sizes[] = {"32MB", "128MB", "256MB", "512MB", "1G", "2G", "3G", "4G"};
    // The code stored as item data is what goes into the settings, not the label: "32MB" is 0,
    // "128MB" is 1, "1G" is 4. Reordering the sizes would change the meaning of files already
    // saved.
    for (int code = 0; code < 8; ++code) {
        ui->clipFileSizeComboBox->addItem(tr(sizes[code]), code);
        ui->downLoadFileSizeCombobox->addItem(tr(sizes[code]), code);
    }
    for (QLineEdit* field : {static_cast<QLineEdit*>(ui->picSavePahtLineEdit),
                             static_cast<QLineEdit*>(ui->clipFileSavePathEdit),
                             static_cast<QLineEdit*>(ui->downLoadFileSavePathEdit)}) {
        // No length limit: a loaded folder is shown whole, as a cut one would be a change nobody
        // made. The user sets the field only through the chooser, which refuses long folders.
        field->setReadOnly(true);
        field->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

void SettingWidget::initConnect()
{
    KV_CONNECT(ui->savePicBtn, &QToolButton::clicked, this, &SettingWidget::onSavePicture);
    KV_CONNECT(ui->clipFileSaveBtn, &QToolButton::clicked, this, &SettingWidget::onSaveClipVedio);
    KV_CONNECT(ui->downLoadFileSaveBtn, &QToolButton::clicked, this, &SettingWidget::onSaveDownloadVedio);
    KV_CONNECT(ui->saveBtn, &QToolButton::clicked, this, &SettingWidget::onSave);
}

// Fills the widgets from m_saved. The constructor's call also creates an item for each missing
// key; when isNeedSave calls it to drop edits, every slot is filled and only the widgets change.
void SettingWidget::loadSettings()
{
    // Defaults of keys the file lacks: entry 0 of the type, 128 MB packages, the user's home.
    const QString folder = defaultSaveFolder();
    const QString defaults[CSettingsManager::KeyCount] = {QStringLiteral("0"), folder, QStringLiteral("1"),
                                                          folder, QStringLiteral("1"), folder};
    // Each index has a widget in exactly one of the two arrays. A new key needs an entry in one of
    // them, since the loop uses the field whenever the combo box is null.
    QComboBox* combos[CSettingsManager::KeyCount] = {ui->picTypeComboBox, nullptr, ui->clipFileSizeComboBox,
                                                     nullptr, ui->downLoadFileSizeCombobox, nullptr};
    QLineEdit* fields[CSettingsManager::KeyCount] = {nullptr, ui->picSavePahtLineEdit, nullptr,
                                                     ui->clipFileSavePathEdit, nullptr, ui->downLoadFileSavePathEdit};
    m_saved.resize(CSettingsManager::KeyCount);
    for (int i = 0; i < CSettingsManager::KeyCount; ++i) {
        if (!m_saved[i]) {
            auto item = std::make_unique<CSettings>();
            item->SetKey(CSettingsManager::KeyName(i));
            item->SetValue(defaults[i]);
            // m_saved takes the plain pointer while m_own keeps ownership, until the constructor
            // passes the item to the manager.
            m_saved[i] = item.get();
            m_own.push_back(std::move(item));
        }
        const QString value = m_saved[i]->GetValue();
        if (combos[i]) {
            bool ok = false;
            const uint code = value.toUInt(&ok);
            // Text that is no number, or a code without an entry such as "9", gives index -1: the
            // box stays blank instead of showing a value that was not saved.
            combos[i]->setCurrentIndex(ok ? combos[i]->findData(int(code)) : -1);
        } else {
            fields[i]->setText(value);
        }
    }
}

// Besides comparing, this refreshes m_edit from the widgets, and onSave writes what it leaves
// there. A blank combo box yields an empty string, so an unusable saved code such as "abc" counts
// as a change. The comparison is by text: a saved "01" selects code 1, reads back as "1" and
// differs too.
bool SettingWidget::isSettingsChanged()
{
    const QString values[CSettingsManager::KeyCount] = {
        ui->picTypeComboBox->currentIndex() < 0 ? QString() : ui->picTypeComboBox->currentData().toString(),
        ui->picSavePahtLineEdit->text(),
        ui->clipFileSizeComboBox->currentIndex() < 0 ? QString() : ui->clipFileSizeComboBox->currentData().toString(),
        ui->clipFileSavePathEdit->text(),
        ui->downLoadFileSizeCombobox->currentIndex() < 0 ? QString()
                                                         : ui->downLoadFileSizeCombobox->currentData().toString(),
        ui->downLoadFileSavePathEdit->text(),
    };
    // All values are copied before any comparison, as the loop below returns at the first
    // difference and would leave later entries stale.
    for (int i = 0; i < CSettingsManager::KeyCount; ++i)
        m_edit[i]->SetValue(values[i]);
    for (int i = 0; i < CSettingsManager::KeyCount; ++i)
        if (m_edit[i]->GetValue() != m_saved[i]->GetValue() || m_edit[i]->GetKey() != m_saved[i]->GetKey())
            return true;
    return false;
}

// pictureType follows the order of m_icons: 0 is the ok icon, 1 info, 2 error.
void SettingWidget::warn(const QString& text, int pictureType)
{
    zemui::WarningDialog::showWarningDialog(2000, pictureType, text, this, nullptr, nullptr, m_icons, QSize(310, 120));
}

// Returns true when the folder is refused. The field then goes back to the last saved folder, so a
// folder picked since then is dropped; index is the key index of that folder.
bool SettingWidget::refuseLowSpace(QLineEdit* field, int index, float gigabytes, const char* message)
{
    if (!IsDiskSpaceLow(gigabytes, -1, field->text()))
        return false;
    warn(tr(message), 2);
    field->setText(m_saved[index]->GetValue());
    return true;
}

bool SettingWidget::refuseUnwritable(QLineEdit* field, int index, const char* message)
{
    if (IsFolderWritable(field->text()))
        return false;
    warn(tr(message), 2);
    field->setText(m_saved[index]->GetValue());
    return true;
}

bool SettingWidget::onSave()
{
    // The chain stops at the first refusal, so one press gives at most one of these warnings and
    // resets one field. Folders are checked again here, although chooseFolder did so, because
    // space and write access can change after the choice and loaded folders never passed through
    // the chooser.
    if (refuseLowSpace(ui->picSavePahtLineEdit, 1, 0.5f, "At least 512M disk space is need.")
        || refuseLowSpace(ui->clipFileSavePathEdit, 3, 2.0f, "At least 2G disk space is need.")
        || refuseLowSpace(ui->downLoadFileSavePathEdit, 5, 2.0f, "At least 2G disk space is need.")
        || refuseUnwritable(ui->picSavePahtLineEdit, 1, QT_TR_NOOP("The snapshot folder cannot be written."))
        || refuseUnwritable(ui->clipFileSavePathEdit, 3, QT_TR_NOOP("The clip folder cannot be written."))
        || refuseUnwritable(ui->downLoadFileSavePathEdit, 5, QT_TR_NOOP("The download folder cannot be written.")))
        return false;
    // A file whose load found damage is written even unchanged, so the damage is not met again.
    if (isSettingsChanged() || m_rewrite) {
        // The saved items are the manager's, which the engine reads: they take the edits only once
        // the file holds them, so a failed save leaves them (and the pending change) as they were.
        const QVector<CSettings*> edited = {m_edit[0].get(), m_edit[1].get(), m_edit[2].get(),
                                            m_edit[3].get(), m_edit[4].get(), m_edit[5].get()};
        QString failure;
        if (!CSettingsManager::instance()->Save(absolutePathInAppDir(QStringLiteral("Settings.xml")), edited,
                                                &failure)) {
            // The writer's reason on a second line: a write-protected or unwritable file is named.
            warn(tr("Save failed.") + QLatin1Char('\n') + failure, 2);
            return true;
        }
        // Cleared only after a successful write: after a failed one, the next save still writes
        // the file even with no edits.
        m_rewrite = false;
        // Values are copied into the existing objects, so the manager's pointers stay valid.
        // Afterwards m_edit and m_saved agree, and isSettingsChanged returns false until the next
        // edit.
        for (int i = 0; i < CSettingsManager::KeyCount; ++i) {
            m_saved[i]->SetKey(m_edit[i]->GetKey());
            m_saved[i]->SetValue(m_edit[i]->GetValue());
        }
        CSettingsManager::instance()->SetItems(m_saved);
        // The manager keeps every item it lists: the ones this page made are its own from now on.
        for (auto& item : m_own)
            item.release();
        m_own.clear();
    }
    warn(tr("Save successful."), 0);
    return false;
}

// Asks only if the widgets differ from the saved items. Any answer other than 1 discards the edits
// by reloading the widgets; m_edit may keep the dropped values, which the next isSettingsChanged
// overwrites.
void SettingWidget::isNeedSave()
{
    if (!isSettingsChanged())
        return;
    TipDialog dialog(this);
    dialog.resize(350, 220);
    dialog.setTitle(tr("Information"));
    dialog.setText(tr("Save new settings?"));
    if (dialog.exec() == 1)
        static_cast<void>(onSave()); // it says itself whether the file was written
    else
        loadSettings();
}

QString SettingWidget::chooseDirectory(const QString& start)
{
    QString chosen = QFileDialog::getExistingDirectory(this, tr("Select Directory"), start,
                                                       QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog gives a null string, which must stay null: with a slash added it would
    // become "/" and chooseFolder would take it for the root folder. A root such as "C:/" already
    // ends in a slash and gets no second one.
    if (!chosen.isNull() && !chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    // The limit counts the final "/": the field would otherwise cut the folder's last character.
    if (chosen.size() > kPathLimit) {
        warn(tr("The file path is too long."), 2);
        // Returns the starting folder rather than null, so chooseFolder does not see a cancel and
        // puts that folder through its checks.
        return start;
    }
    return chosen;
}

// Shared by the three folder buttons. A cancel leaves the field alone, a refused folder brings
// back the last saved one, and an accepted one is only shown: nothing is stored until onSave.
void SettingWidget::chooseFolder(QLineEdit* field, int index, float gigabytes, const char* message,
                                 const char* unwritable)
{
    const QString start = field->text().isEmpty() ? QStringLiteral(".") : field->text();
    const QString chosen = chooseDirectory(start);
    if (chosen.isNull())
        return;
    if (IsDiskSpaceLow(gigabytes, -1, chosen)) {
        warn(tr(message), 2);
        field->setText(m_saved[index]->GetValue());
    } else if (!IsFolderWritable(chosen)) {
        warn(tr(unwritable), 2);
        field->setText(m_saved[index]->GetValue());
    } else {
        field->setText(chosen);
    }
}

void SettingWidget::onSavePicture()
{
    // QT_TR_NOOP marks the literals for translation, as chooseFolder passes tr only a variable;
    // index 1 is the snapshot folder's key.
    chooseFolder(ui->picSavePahtLineEdit, 1, 0.5f, QT_TR_NOOP("At least 512M disk space is need."),
                 QT_TR_NOOP("The snapshot folder cannot be written."));
}

void SettingWidget::onSaveClipVedio()
{
    chooseFolder(ui->clipFileSavePathEdit, 3, 2.0f, QT_TR_NOOP("At least 2G disk space is need."),
                 QT_TR_NOOP("The clip folder cannot be written."));
}

void SettingWidget::onSaveDownloadVedio()
{
    chooseFolder(ui->downLoadFileSavePathEdit, 5, 2.0f, QT_TR_NOOP("At least 2G disk space is need."),
                 QT_TR_NOOP("The download folder cannot be written."));
}
