/*
 * Shows the space an install needs beside the free space of the file system picked in a combo box.
 * Each combo entry carries its full root path as data, and the free figure is measured from that
 * path whenever the choice changes. Refilling the list is silent, so whoever calls refreshDrives()
 * must call onDiskChange() afterwards to bring the free figure up to date.
 */
#include "DiskSpacePage.h"

#include "SpaceFigures.h"
#include "ui_DiskSpacePage.h"

#include <Utils/DiskSpace.h>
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
    refreshDrives(QString());
    showRequiredSpace();
    // Called by hand because the change signal is connected only below, after the list was filled.
    onDiskChange(0);
    KV_CONNECT(ui->m_pSelectDiskComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &DiskSpacePage::onDiskChange);
    KV_CONNECT(ui->m_pCloseButton, &QAbstractButton::clicked, this, &DiskSpacePage::onClosePage);

    Morwick::SetShadowCard(this, ui->m_pContainerWidget, QColor(0, 0, 0, 31), 16);
}

void DiskSpacePage::setRequiredSpace(quint64 requiredSpace, const QString& folder)
{
    m_requiredSpace = requiredSpace;
    showRequiredSpace();
    refreshDrives(folder);
    onDiskChange(0);
}

void DiskSpacePage::showRequiredSpace()
{
    ui->m_pRequiredSpaceNumLabel->setText(QStringLiteral(": ") + FormatSpaceMB(m_requiredSpace));
}

void DiskSpacePage::refreshDrives(const QString& folder)
{
    // Drive letters stand for the mounted file systems here; the volume table lists "/" first and
    // leaves out memory file systems, so the chosen folder's own comes before them.
    m_driveList.clear();
    // Becomes the root of the file system that holds the folder, so it can be compared with the
    // table's targets and not be listed twice.
    const QString chosen = folder.isEmpty() ? QString() : FileSystemRoot(folder);
    if (!chosen.isEmpty())
        m_driveList.push_back(chosen);
    for (const kvsys::DriveLetter& drive : kvsys::driveLetters()) {
        const QString target = QString::fromStdString(drive.target);
        if (!drive.raw && target != chosen)
            m_driveList.push_back(target);
    }
    // Without the blocker, clear() and the first addItem() would each trigger a measurement on a
    // half-filled list.
    const QSignalBlocker blocker(ui->m_pSelectDiskComboBox);
    ui->m_pSelectDiskComboBox->clear();
    // A long mount path keeps its end (the folder's own name) in sight.
    QComboBox* list = ui->m_pSelectDiskComboBox;
    // Keeps 48 pixels free beside the text: a box 300 wide leaves 252 for the path.
    const int room = list->width() - 48;
    for (const QString& path : m_driveList) {
        // The shown text may be shortened, so the full path goes in as user data, which
        // onDiskChange() reads.
        list->addItem(list->fontMetrics().elidedText(path, Qt::ElideMiddle, room), path);
        list->setItemData(list->count() - 1, path, Qt::ToolTipRole);
    }
}

void DiskSpacePage::onDiskChange(int /*index*/)
{
    const QString path = ui->m_pSelectDiskComboBox->currentData(Qt::UserRole).toString();
    // An empty list has no current data, which gives an empty path and a free figure of 0.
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
