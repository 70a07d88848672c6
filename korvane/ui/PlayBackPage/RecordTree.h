// The record tree's rows (disk, device, channel, file) and the rules the search panel applies to
// search results: the record-type filter, the files' span, and the row texts. No widgets here.
#pragma once

#include "EngineRecords.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <cstdint>

class QStandardItem;
class QStandardItemModel;

// Roles of the tree's rows.
enum RecordTreeRole
{
    FileNameRole = Qt::UserRole + 1, // file rows: the record file's name
    ChannelNumberRole,               // channel and file rows: the channel number as stored
    BackupFlagRole,                  // channel and file rows: recordings lie in a backup tree
    DeviceTextRole,                  // channel and file rows
    DiskTextRole,                    // channel and file rows
    RecordFileRole,                  // file rows: the CSingleFile (void*), owned by the search results
    RowKindRole                      // every row: "disk", "device", "channel" or "file"
};

namespace recordtree {

// Record type code of the type box's "All" entry.
constexpr int kAllTypes = 255;

// Whether a file of record type recordType passes the type box's selection selectedType. Backup
// trees code their types differently from recorder disks, hence the flag.
bool recordTypePasses(int selectedType, int recordType, bool backup);

// Whether a file passes the filter: type rule, and its start lies within from..to.
bool filePasses(const ZEM_KVN::CSingleFile& file, bool backup, int selectedType, const QDateTime& from,
                const QDateTime& to);

// The span of all files of the records: the earliest start and the latest end. Both invalid when
// no record holds a file.
struct Span
{
    QDateTime first;
    QDateTime last;
};
Span filesSpan(const QVector<SearchCondition*>& records);

// A time as a file row shows it ("2019-05-01  10:00:00", local time); empty for a time the C
// library cannot convert.
QString rowTimeText(std::int64_t secondsSinceEpoch);
// A file row's text: start "~" end.
QString fileRowText(const ZEM_KVN::CSingleFile& file);
// A channel row's text: "channel" and the number as users count (backup trees' numbers as they are).
QString channelRowText(const ZEM_KVN::CChannel& channel);

// Rebuilds the model from the records: one disk row per disk text, one device row per device text
// under it, one channel row per record and one file row per file. The rows are made apart from
// the model and put in at once, so a big result costs one insertion, not one per row.
void buildTree(QStandardItemModel& model, const QVector<SearchCondition*>& records);

} // namespace recordtree
