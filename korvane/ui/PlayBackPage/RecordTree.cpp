#include "RecordTree.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QStandardItemModel>

#include <ctime>
#include <limits>

namespace recordtree {

namespace {

const QColor kRowColour(102, 102, 102);
const char kDiskIcon[] = ":/Korvane/Images/PlayBack/Search/cipan.png";
const char kDeviceIcon[] = ":/Korvane/Images/PlayBack/Search/device.png";
const char kChannelIcon[] = ":/Korvane/Images/PlayBack/Search/tongdao.png";

QStandardItem* newRow(const QString& text, const QIcon& icon, const char* kind)
{
    auto* item = new QStandardItem(icon, text);
    item->setForeground(QBrush(kRowColour));
    item->setData(QString::fromLatin1(kind), RowKindRole);
    return item;
}

void setChannelRoles(QStandardItem* item, const SearchCondition& record)
{
    item->setData(record.m_channel.m_number, ChannelNumberRole);
    item->setData(record.m_channel.m_bBackup, BackupFlagRole);
    item->setData(record.m_deviceText, DeviceTextRole);
    item->setData(record.m_diskText, DiskTextRole);
}

QStandardItem* channelRow(const SearchCondition& record, const QIcon& icon)
{
    QStandardItem* channel = newRow(channelRowText(record.m_channel), icon, "channel");
    setChannelRoles(channel, record);
    QList<QStandardItem*> files;
    files.reserve(int(record.m_files.size()));
    for (ZEM_KVN::CSingleFile* file : record.m_files) {
        if (!file)
            continue;
        QStandardItem* row = newRow(fileRowText(*file), icon, "file");
        row->setData(QString::fromLocal8Bit(file->m_fileName.c_str()), FileNameRole);
        setChannelRoles(row, record);
        row->setData(QVariant::fromValue(static_cast<void*>(file)), RecordFileRole);
        files << row;
    }
    channel->appendRows(files);
    return channel;
}

} // namespace

bool recordTypePasses(int selectedType, int recordType, bool backup)
{
    if (selectedType == kAllTypes)
        return true;
    if (!backup) {
        if (selectedType >= 0 && selectedType <= 14)
            return recordType == selectedType;
        if (selectedType == 15)
            return recordType >= 15 && recordType <= 254;
        return false;
    }
    // Backup indexes count from 1 and put some types elsewhere.
    switch (selectedType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return recordType == selectedType + 1;
    case 6:
        return recordType == 8;
    case 14:
        return recordType == 7;
    case 15:
        return recordType >= 8;
    default:
        return false;
    }
}

bool filePasses(const ZEM_KVN::CSingleFile& file, bool backup, int selectedType, const QDateTime& from,
                const QDateTime& to)
{
    if (!recordTypePasses(selectedType, file.m_recordType, backup))
        return false;
    return file.m_startTime >= from.toSecsSinceEpoch() && file.m_startTime <= to.toSecsSinceEpoch();
}

Span filesSpan(const QVector<SearchCondition*>& records)
{
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    bool any = false;
    for (const SearchCondition* record : records) {
        for (const ZEM_KVN::CSingleFile* file : record->m_files) {
            if (!file)
                continue;
            any = true;
            first = std::min(first, file->m_startTime);
            last = std::max(last, file->m_endTime);
        }
    }
    if (!any)
        return {};
    return {QDateTime::fromSecsSinceEpoch(first), QDateTime::fromSecsSinceEpoch(last)};
}

QString rowTimeText(std::int64_t secondsSinceEpoch)
{
    // The C library's conversion is many times faster than QDateTime's local time, which matters
    // for a tree of 100,000 files; a time it cannot convert is shown empty instead of formatting a
    // null result.
    const std::time_t time = std::time_t(secondsSinceEpoch);
    std::tm local{};
    if (std::int64_t(time) != secondsSinceEpoch || !localtime_r(&time, &local))
        return QString();
    char text[100];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M:%S", &local);
    return QString::fromLatin1(text, int(length));
}

QString fileRowText(const ZEM_KVN::CSingleFile& file)
{
    return rowTimeText(file.m_startTime) + QLatin1Char('~') + rowTimeText(file.m_endTime);
}

QString channelRowText(const ZEM_KVN::CChannel& channel)
{
    const int shown = channel.m_bBackup ? channel.m_number : channel.m_number + 1;
    return QCoreApplication::translate("SearchBarWidget", "channel") + QString::number(shown);
}

void buildTree(QStandardItemModel& model, const QVector<SearchCondition*>& records)
{
    model.clear();
    model.setColumnCount(1);
    const QIcon diskIcon(QString::fromLatin1(kDiskIcon));
    const QIcon deviceIcon(QString::fromLatin1(kDeviceIcon));
    const QIcon channelIcon(QString::fromLatin1(kChannelIcon));

    QList<QStandardItem*> disks;
    QHash<QString, QStandardItem*> diskByText;
    QHash<QStandardItem*, QHash<QString, QStandardItem*>> deviceByText;
    for (const SearchCondition* record : records) {
        QStandardItem*& disk = diskByText[record->m_diskText];
        if (!disk) {
            disk = newRow(record->m_diskText, diskIcon, "disk");
            disks << disk;
        }
        QStandardItem*& device = deviceByText[disk][record->m_deviceText];
        if (!device) {
            device = newRow(record->m_deviceText, deviceIcon, "device");
            disk->appendRow(device);
        }
        device->appendRow(channelRow(*record, channelIcon));
    }
    model.invisibleRootItem()->appendRows(disks);
}

} // namespace recordtree
