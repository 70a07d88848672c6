#include "DiskSpacePage.h"

#include "SpaceFigures.h"
#include "ui_DiskSpacePage.h"

#include <kvsystem/Volumes.h>
#include <morwick/Morwick.h>
#include <tolvaro/Connect.h>

namespace pellinor {

DiskSpacePage::DiskSpacePage(quint64 requiredSpace, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DiskSpaceUI)
    , m_requiredSpace(requiredSpace)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    init();
}

DiskSpacePage::~DiskSpacePage() = default;

void DiskSpacePage::init()
{
    refreshDrives();
    showRequiredSpace();
    onDiskChange(0);
    KV_CONNECT(ui->m_pSelectDiskComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &DiskSpacePage::onDiskChange);
    KV_CONNECT(ui->m_pCloseButton, &QAbstractButton::clicked, this, &DiskSpacePage::onClosePage);

    Morwick::SetShadowCard(this, ui->m_pContainerWidget, QColor(0, 0, 0, 31), 16);
}

void DiskSpacePage::setRequiredSpace(quint64 requiredSpace)
{
    m_requiredSpace = requiredSpace;
    showRequiredSpace();
    refreshDrives();
    onDiskChange(0);
}

void DiskSpacePage::showRequiredSpace()
{
    ui->m_pRequiredSpaceNumLabel->setText(QStringLiteral(": ") + FormatSpaceMB(m_requiredSpace));
}

void DiskSpacePage::refreshDrives()
{
    // Drive letters stand for the mounted file systems here; the volume table lists "/" first.
    m_driveList.clear();
    for (const kvsys::DriveLetter& drive : kvsys::driveLetters()) {
        if (!drive.raw)
            m_driveList.push_back(QString::fromStdString(drive.target));
    }
    const QSignalBlocker blocker(ui->m_pSelectDiskComboBox);
    ui->m_pSelectDiskComboBox->clear();
    for (const QString& path : m_driveList)
        ui->m_pSelectDiskComboBox->addItem(path, path);
}

void DiskSpacePage::onDiskChange(int /*index*/)
{
    const QString path = ui->m_pSelectDiskComboBox->currentData(Qt::UserRole).toString();
    const quint64 freeMB = path.isEmpty() ? 0 : FreeSpaceMB(path);
    ui->m_pFreeSpaceNumLabel->setText(QStringLiteral(" : ") + FormatSpaceMB(freeMB));
}

void DiskSpacePage::onClosePage()
{
    reject();
}

void DiskSpacePage::mousePressEvent(QMouseEvent* event)
{
    m_drag.press(this, event);
}

void DiskSpacePage::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
}

void DiskSpacePage::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_drag.release();
}

} // namespace pellinor
