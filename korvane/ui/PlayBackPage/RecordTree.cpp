/*
 * Turns search records into a tree of disk, device, channel and file rows and marks the rows that
 * contain a searched text. Building the rows also takes a snapshot of their texts and times, which
 * a worker thread matches without touching the nodes. A shared counter goes up with each new set
 * of rows and each new text, so that the worker and the receiver of its result can drop what is
 * out of date. Marks are set back on the model's own thread, and the views hear just of the spans
 * that changed.
 */
#include "RecordTree.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <ctime>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace recordtree {

namespace {

const QColor kFoundColour(21, 164, 250);
const char kDiskIcon[] = ":/Korvane/Images/PlayBack/Search/cipan.png";
const char kDeviceIcon[] = ":/Korvane/Images/PlayBack/Search/device.png";
const char kChannelIcon[] = ":/Korvane/Images/PlayBack/Search/tongdao.png";

} // namespace

// selectedType is an index in the type filter, recordType the type stored with the file. How one
// maps to the other depends on whether the file is a backup.
bool recordTypePasses(int selectedType, int recordType, bool backup)
{
    if (selectedType == kAllTypes)
        return true;
    if (!backup) {
        if (selectedType >= 0 && selectedType <= 14)
            return recordType == selectedType;
        // The last index gathers the remaining types up to 254; type 255 passes only under
        // kAllTypes.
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
        // Index 0 takes type 1, index 5 takes type 6.
        return recordType == selectedType + 1;
    case 6:
        return recordType == 8;
    case 14:
        return recordType == 7;
    case 15:
        return recordType >= 8;
    // Indexes 7 to 13 have no backup type, so no backup file passes under them.
    default:
        return false;
    }
}

bool filePasses(const ZEM_KVN::CSingleFile& file, bool backup, int selectedType, const QDateTime& from,
                const QDateTime& to)
{
    if (!recordTypePasses(selectedType, file.m_recordType, backup))
        return false;
    // Only the start time counts, with both ends included. For 10:00 to 11:00, a file from 09:59
    // to 10:30 is left out and one that starts at 11:00 passes.
    return file.m_startTime >= from.toSecsSinceEpoch() && file.m_startTime <= to.toSecsSinceEpoch();
}

// The files may come in any order, since all are looked at. Null files are skipped, but the
// records themselves must not be null. Without a file the result is a default Span.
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
    // The comparison catches a time_t too narrow for the value. localtime_r fills a local buffer
    // instead of a shared one, which matters because the GUI thread and the match worker both come
    // here.
    std::tm local{};
    if (std::int64_t(time) != secondsSinceEpoch || !localtime_r(&time, &local))
        return QString();
    char text[100];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M:%S", &local);
    return QString::fromLatin1(text, int(length));
}

QString fileRowText(const ZEM_KVN::CSingleFile& file)
{
    return fileRowText(file.m_startTime, file.m_endTime);
}

// Even if neither time converts, the result is "~" and not a null string. Node::fileText depends
// on this to tell a made text from a missing one.
QString fileRowText(std::int64_t start, std::int64_t end)
{
    return rowTimeText(start) + QLatin1Char('~') + rowTimeText(end);
}

QString channelRowText(const ZEM_KVN::CChannel& channel)
{
    // Recorder channels count from 0 and are shown from 1: number 0 reads as 1. Backup channels
    // are shown with the number they have.
    const int shown = channel.m_bBackup ? channel.m_number : channel.m_number + 1;
    return QCoreApplication::translate("SearchBarWidget", "channel") + QString::number(shown);
}

// A row with possible children. Files get no node of their own: a file is a position in its
// channel's vectors, which keeps large trees small. Model indexes therefore carry the parent's
// node and a row number.
struct RecordTreeModel::Node
{
    enum Kind
    {
        Root,
        Disk,
        Device,
        Channel
    };

    // The row is the parent's child count before this node is added, so a new node must be
    // appended to that parent at once.
    Node(Kind kind, Node* parent, QString text)
        : kind(kind)
        , parent(parent)
        , row(parent ? int(parent->children.size()) : 0)
        , text(std::move(text))
    {
    }

    int childCount() const { return kind == Channel ? int(files.size()) : int(children.size()); }

    const QString& fileText(int row) const
    {
        // A null string means not made yet. The vector must already have one slot per file;
        // setRecords sees to that.
        QString& text = fileTexts[std::size_t(row)];
        if (text.isNull())
            text = fileRowText(*files[std::size_t(row)]);
        return text;
    }

    bool childFound(int row) const
    {
        if (kind != Channel)
            return children[std::size_t(row)]->found;
        // The empty vector must be tested first: it stands for a channel without marks and has no
        // elements to read.
        return !filesFound.empty() && filesFound[std::size_t(row)];
    }

    Kind kind;
    Node* parent;
    int row;
    QString text;
    // The mark of a disk, device or channel row; a file's mark is in its channel's filesFound.
    bool found = false;
    std::vector<std::unique_ptr<Node>> children; // disk, device and root nodes
    // Channel nodes: what the record says of its channel, and its files (which live with the search
    // results, not with the record: a filter pass frees its copies of records before the rows go).
    int channelNumber = 0;
    bool backup = false;
    QString deviceText;
    QString diskText;
    std::vector<ZEM_KVN::CSingleFile*> files;
    mutable std::vector<QString> fileTexts; // made when first read
    std::vector<char> filesFound;           // empty while no file row is found
};

// One parent's rows as the worker matches them: the texts of disk, device and channel rows, or the
// times of a channel's files, whose texts the first match makes.
struct RecordTreeModel::MatchSource
{
    struct Rows
    {
        Node* parent = nullptr; // a key only: never read off the GUI thread
        std::vector<QString> texts;
        std::vector<std::pair<std::int64_t, std::int64_t>> files;
    };
    // Filled before the source is shared and left alone afterwards, so workers can read it without
    // a lock. Only the file texts are added later, under fileTextsMade.
    std::vector<Rows> parents;
    mutable std::once_flag fileTextsMade;
    mutable std::vector<std::vector<QString>> fileTexts; // by parent
};

RecordTreeModel::RecordTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>(Node::Root, nullptr, QString()))
    , m_matchSource(std::make_shared<MatchSource>())
    , m_findGeneration(std::make_shared<std::atomic<quint64>>(0))
    , m_matchWatcher(new QFutureWatcher<std::shared_ptr<MatchResult>>(this))
    , m_diskIcon(QString::fromLatin1(kDiskIcon))
    , m_deviceIcon(QString::fromLatin1(kDeviceIcon))
    , m_channelIcon(QString::fromLatin1(kChannelIcon))
{
    // The watcher lives in the model's thread and signals there, so onMatched may touch the nodes.
    connect(m_matchWatcher, &QFutureWatcherBase::finished, this, &RecordTreeModel::onMatched);
}

// Defined here because Node is complete only in this file. A match still running holds its own
// shares of the source and the counter and can end after the model has gone.
RecordTreeModel::~RecordTreeModel() = default;

// Records with the same disk text share a disk row, and those with the same device text under it a
// device row; each record gets its own channel row. The model borrows the files, so they must
// outlive the rows.
void RecordTreeModel::setRecords(const QVector<SearchCondition*>& records)
{
    beginResetModel();
    // Existing indexes point to the old nodes, so these may be freed only inside the reset.
    m_root = std::make_unique<Node>(Node::Root, nullptr, QString());
    QHash<QString, Node*> diskByText;
    QHash<Node*, QHash<QString, Node*>> deviceByText;
    for (const SearchCondition* record : records) {
        if (!record)
            continue;
        Node*& disk = diskByText[record->m_diskText];
        if (!disk) {
            m_root->children.push_back(std::make_unique<Node>(Node::Disk, m_root.get(), record->m_diskText));
            disk = m_root->children.back().get();
        }
        // Devices are looked up per disk: the same device text under two disks gives two rows. A
        // new text yields a null pointer, which the next lines fill through the reference.
        Node*& device = deviceByText[disk][record->m_deviceText];
        if (!device) {
            disk->children.push_back(std::make_unique<Node>(Node::Device, disk, record->m_deviceText));
            device = disk->children.back().get();
        }
        device->children.push_back(
            std::make_unique<Node>(Node::Channel, device, channelRowText(record->m_channel)));
        Node* channel = device->children.back().get();
        channel->channelNumber = record->m_channel.m_number;
        channel->backup = record->m_channel.m_bBackup;
        channel->deviceText = record->m_deviceText;
        channel->diskText = record->m_diskText;
        channel->files.reserve(record->m_files.size());
        for (ZEM_KVN::CSingleFile* file : record->m_files) {
            if (file)
                channel->files.push_back(file);
        }
        // Sized after null files were left out, so that row numbers agree in both vectors.
        channel->fileTexts.resize(channel->files.size());
    }
    // A match of the old rows is dropped; the new rows show no marks.
    ++*m_findGeneration;
    auto source = std::make_shared<MatchSource>();
    std::vector<Node*> pending{m_root.get()};
    while (!pending.empty()) {
        Node* parent = pending.back();
        pending.pop_back();
        MatchSource::Rows rows;
        rows.parent = parent;
        for (const auto& child : parent->children) {
            rows.texts.push_back(child->text);
            pending.push_back(child.get());
        }
        rows.files.reserve(parent->files.size());
        for (const ZEM_KVN::CSingleFile* file : parent->files)
            rows.files.emplace_back(file->m_startTime, file->m_endTime);
        source->parents.push_back(std::move(rows));
    }
    // Replaced, not changed in place: a match still running goes on reading the old source through
    // its own pointer.
    m_matchSource = std::move(source);
    endResetModel();
}

void RecordTreeModel::clear()
{
    setRecords({});
}

// For a valid index this is the node above the row, not the row's own; an invalid index gives the
// root.
RecordTreeModel::Node* RecordTreeModel::parentNode(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    if (index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

// The row's own node, or null for a file row, which has none.
RecordTreeModel::Node* RecordTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    Node* parent = parentNode(index);
    if (!parent || parent->kind == Node::Channel || index.row() >= int(parent->children.size()))
        return nullptr;
    return parent->children[std::size_t(index.row())].get();
}

QModelIndex RecordTreeModel::indexOf(const Node* node) const
{
    if (!node || node->kind == Node::Root)
        return {};
    // The stored row stays right because children are only appended until the next reset replaces
    // them all.
    return createIndex(node->row, 0, node->parent);
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* node = nodeOf(parent);
    if (!node || column != 0 || row < 0 || row >= node->childCount())
        return {};
    return createIndex(row, column, node);
}

QModelIndex RecordTreeModel::parent(const QModelIndex& child) const
{
    Node* parent = parentNode(child);
    if (!child.isValid() || !parent)
        return {};
    // A file's index carries its channel node, so its parent index is the channel's row, carrying
    // the device node. For a disk row the node is the root, which gives an invalid index.
    return indexOf(parent);
}

int RecordTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* node = nodeOf(parent);
    return node ? node->childCount() : 0;
}

int RecordTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    const Node* parent = parentNode(index);
    if (parent && parent->kind == Node::Channel)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant RecordTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* parent = parentNode(index);
    if (!index.isValid() || !parent || index.row() >= parent->childCount())
        return {};
    const int row = index.row();
    const bool fileRow = parent->kind == Node::Channel;
    const Node* node = fileRow ? nullptr : parent->children[std::size_t(row)].get();
    // For a file row node is null and channel is its parent, so the channel roles answer alike for
    // a channel and its files. A case that reads node must first rule out file rows.
    const Node* channel = fileRow ? parent : (node->kind == Node::Channel ? node : nullptr);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return fileRow ? parent->fileText(row) : node->text;
    case Qt::DecorationRole:
        if (channel)
            return m_channelIcon;
        return node->kind == Node::Disk ? m_diskIcon : m_deviceIcon;
    case Qt::ForegroundRole:
        // Other rows keep the view's own text colour, which the skin gives.
        return parent->childFound(row) ? QVariant(QBrush(kFoundColour)) : QVariant();
    // GroupTreeView compares these strings to choose the drag picture and to ignore double-clicks
    // on disks.
    case RowKindRole:
        if (fileRow)
            return QStringLiteral("file");
        return node->kind == Node::Disk     ? QStringLiteral("disk")
               : node->kind == Node::Device ? QStringLiteral("device")
                                            : QStringLiteral("channel");
    case ChannelNumberRole:
        return channel ? QVariant(channel->channelNumber) : QVariant();
    case BackupFlagRole:
        return channel ? QVariant(channel->backup) : QVariant();
    case DeviceTextRole:
        return channel ? QVariant(channel->deviceText) : QVariant();
    case DiskTextRole:
        return channel ? QVariant(channel->diskText) : QVariant();
    case FileNameRole:
        if (!fileRow)
            return {};
        return QString::fromLocal8Bit(parent->files[std::size_t(row)]->m_fileName.c_str());
    case RecordFileRole:
        if (!fileRow)
            return {};
        // A plain pointer to a borrowed file, good only as long as the search results are.
        return QVariant::fromValue(static_cast<void*>(parent->files[std::size_t(row)]));
    default:
        return {};
    }
}

void RecordTreeModel::setFound(const QModelIndexList& rows)
{
    std::unordered_map<Node*, std::vector<int>> marked;
    for (const QModelIndex& row : rows) {
        // An invalid index is ruled out first, since parentNode would turn it into the root.
        Node* parent = row.isValid() ? parentNode(row) : nullptr;
        if (parent && row.row() < parent->childCount())
            marked[parent].push_back(row.row());
    }
    applyMarks(Matches(marked.begin(), marked.end()));
}

void RecordTreeModel::findText(const QString& text)
{
    // Raising the counter first makes a running match give up at its next check.
    const quint64 asked = ++*m_findGeneration;
    // Every string contains the empty text, so matching it would mark all rows; it clears the
    // marks instead.
    if (text.isEmpty()) {
        applyMarks({});
        return;
    }
    m_matchWatcher->setFuture(
        QtConcurrent::run(&RecordTreeModel::match, m_matchSource, text, m_findGeneration, asked));
}

// Runs on a worker thread and returns null once a later search or new rows have overtaken it. The
// node pointers are passed through as keys and not followed.
std::shared_ptr<RecordTreeModel::MatchResult>
RecordTreeModel::match(const std::shared_ptr<const MatchSource>& source, const QString& text,
                       const std::shared_ptr<std::atomic<quint64>>& generation, quint64 asked)
{
    if (*generation != asked)
        return nullptr;
    // Made once for these rows: later keys match the texts made for the first.
    std::call_once(source->fileTextsMade, [&] {
        // An overtaken match may still be running beside a newer one on the same source; call_once
        // lets one make the texts while the other waits. This step is not broken off, so its work
        // serves the next text too.
        source->fileTexts.resize(source->parents.size());
        for (std::size_t p = 0; p < source->parents.size(); ++p) {
            const auto& files = source->parents[p].files;
            auto& texts = source->fileTexts[p];
            texts.reserve(files.size());
            for (const auto& file : files)
                texts.push_back(fileRowText(file.first, file.second));
        }
    });
    auto result = std::make_shared<MatchResult>();
    result->asked = asked;
    for (std::size_t p = 0; p < source->parents.size(); ++p) {
        if (*generation != asked)
            return nullptr;
        std::vector<int> rows;
        const auto collect = [&](const std::vector<QString>& texts) {
            for (std::size_t row = 0; row < texts.size(); ++row)
                if (texts[row].contains(text, Qt::CaseInsensitive))
                    rows.push_back(int(row));
        };
        // A parent has either child texts or files, so both calls can add to the same list and the
        // numbers are still its row numbers.
        collect(source->parents[p].texts);
        collect(source->fileTexts[p]);
        if (!rows.empty())
            result->found.emplace_back(source->parents[p].parent, std::move(rows));
    }
    return result;
}

void RecordTreeModel::onMatched()
{
    // The future has finished, so this does not wait. Null comes from a match that gave up; the
    // comparison catches one that ended just before the counter moved on.
    const std::shared_ptr<MatchResult> result = m_matchWatcher->future().result();
    // A result for rows or a text that changed since is no longer wanted (its nodes may be gone).
    if (!result || result->asked != *m_findGeneration)
        return;
    applyMarks(result->found);
}

// Replaces all marks: nodes missing from found are visited too, with an empty list, so that their
// old marks go.
void RecordTreeModel::applyMarks(const Matches& found)
{
    std::unordered_map<Node*, std::vector<int>> marked(found.begin(), found.end());
    // Every node with children, parents before their children.
    std::vector<Node*> pending{m_root.get()};
    while (!pending.empty()) {
        Node* parent = pending.back();
        pending.pop_back();
        const auto found = marked.find(parent);
        applyFound(parent, found == marked.end() ? std::vector<int>() : found->second);
        for (const auto& child : parent->children)
            pending.push_back(child.get());
    }
}

// The rows must be in range. With row 1 marked before and row 3 now, first is 1 and last is 3, and
// one signal covers rows 1 to 3. If nothing differs, no signal is sent.
void RecordTreeModel::applyFound(Node* parent, const std::vector<int>& rows)
{
    const int count = parent->childCount();
    std::vector<char> next(std::size_t(count), 0);
    for (int row : rows)
        next[std::size_t(row)] = 1;
    int first = -1;
    int last = -1;
    for (int row = 0; row < count; ++row) {
        if (bool(next[std::size_t(row)]) == parent->childFound(row))
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    if (first < 0)
        return;
    if (parent->kind == Node::Channel) {
        // Emptied rather than filled with zeros, to keep the rule that childFound reads.
        if (rows.empty())
            parent->filesFound.clear();
        else
            parent->filesFound = std::move(next);
    } else {
        // Rows outside the span already have the right mark.
        for (int row = first; row <= last; ++row)
            parent->children[std::size_t(row)]->found = next[std::size_t(row)];
    }
    // One report per parent: the views repaint the span that changed.
    const QModelIndex parentIndex = indexOf(parent);
    emit dataChanged(index(first, 0, parentIndex), index(last, 0, parentIndex), {Qt::ForegroundRole});
}

} // namespace recordtree
