// The record tree's rows (disk, device, channel, file) and the rules the search panel applies to
// search results: the record-type filter, the files' span, and the row texts.
#pragma once

#include "EngineRecords.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

template<typename T> class QFutureWatcher;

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
QString fileRowText(std::int64_t start, std::int64_t end);
// A channel row's text: "channel" and the number as users count (backup trees' numbers as they are).
QString channelRowText(const ZEM_KVN::CChannel& channel);

// The record tree's rows over the records the panel shows: one disk row per disk text, one device
// row per device text under it, one channel row per record and one file row per file of it. Only
// disk, device and channel rows are made when the records are set; a file row is read from its
// record when a view or a caller asks for it, so a result of 100,000 files shows at once. The rows
// keep what they show of the records, but point at the files: setRecords or clear before the
// files go.
class RecordTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit RecordTreeModel(QObject* parent = nullptr);
    ~RecordTreeModel() override;

    void setRecords(const QVector<SearchCondition*>& records);
    void clear();
    // Draws these rows in the found colour; every other row keeps the view's text colour. Views
    // repaint the rows whose colour changed.
    void setFound(const QModelIndexList& rows);
    // Marks, as setFound does, every row whose text contains `text` in any case; an empty text
    // marks none. A result's file rows are many: their texts are made and matched on a worker
    // thread, never all on the GUI thread. The marks are set when it is done, unless the rows or
    // the text changed meanwhile.
    void findText(const QString& text);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    struct MatchSource;
    // Rows found, by their parent node.
    using Matches = std::vector<std::pair<Node*, std::vector<int>>>;
    struct MatchResult
    {
        quint64 asked = 0; // the generation it was asked for
        Matches found;
    };
    static std::shared_ptr<MatchResult> match(const std::shared_ptr<const MatchSource>& source,
                                              const QString& text,
                                              const std::shared_ptr<std::atomic<quint64>>& generation,
                                              quint64 asked);
    void applyMarks(const Matches& found);
    void onMatched();
    // The row's parent node (the root for top rows); null for an index of another model.
    Node* parentNode(const QModelIndex& index) const;
    // The row's own node; null for file rows, which have none.
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    void applyFound(Node* parent, const std::vector<int>& rows);

    std::unique_ptr<Node> m_root;
    // What the worker matches: the rows' texts and the files' times, copied when the rows are made.
    std::shared_ptr<const MatchSource> m_matchSource;
    // Counts the rows' and the text's changes: a match of an older one is dropped (and stops early).
    std::shared_ptr<std::atomic<quint64>> m_findGeneration;
    QFutureWatcher<std::shared_ptr<MatchResult>>* m_matchWatcher = nullptr;
    QIcon m_diskIcon;
    QIcon m_deviceIcon;
    QIcon m_channelIcon;
};

} // namespace recordtree
