/*
 * Owns the outcome of a record search and turns it into the records on show and the tasks to play.
 * takeResults() brings the results in and shows them as they are, filter() swaps the shown list
 * for narrowed copies, and the two task methods find their way from tree rows back to records
 * through the data roles of the rows. Results, copies and tasks share one owner of the record
 * files. Lists that merely point, such as the shown records, are emptied together with the lists
 * that own what they point at.
 */
#include "SearchRecords.h"

#include "RecordTree.h"

#include <QAbstractItemModel>

#include <unordered_set>

namespace {

// An invalid index gives an empty string, which matches no kind, so tasksFromItem() returns no
// tasks for it.
QString rowKind(const QModelIndex& row)
{
    return row.data(RowKindRole).toString();
}

// The model carries the file as a plain void pointer. A row without one gives null, so callers
// check before use; the file still belongs to m_filesOwner.
ZEM_KVN::CSingleFile* rowFile(const QModelIndex& row)
{
    return static_cast<ZEM_KVN::CSingleFile*>(row.data(RecordFileRole).value<void*>());
}

} // namespace

// What the records of a search owned, taken out to be freed: the files of a big result take a good
// part of a second to free.
struct SearchRecords::Owned
{
    Owned() = default;
    // Moving leaves the source's lists empty, so the raw records in results are deleted once, by
    // the last holder.
    Owned(Owned&&) = default;
    // Assigning over a filled object would drop its raw result pointers without deleting them, so
    // it is ruled out.
    Owned& operator=(Owned&&) = delete;

    QVector<SearchCondition*> results;
    std::vector<std::unique_ptr<SearchCondition>> filtered;
    std::vector<std::unique_ptr<SearchCondition>> itemTasks;
    std::vector<std::unique_ptr<SearchCondition>> selectionMade;
    std::shared_ptr<const void> filesOwner;

    ~Owned()
    {
        // The copies and tasks point at the results' files: they go first.
        selectionMade.clear();
        itemTasks.clear();
        filtered.clear();
        for (SearchCondition* record : results)
            delete record;
        // The files go once no play task shares them either.
        filesOwner.reset();
    }
};

SearchRecords::~SearchRecords()
{
    Owned owned = takeOwned(); // freed here: whoever would free it for us may be gone
}

void SearchRecords::setDisposer(std::function<void(std::function<void()>)> dispose)
{
    m_dispose = std::move(dispose);
}

// Swaps each owning list with an empty one. The object can take a new search at once, and the
// freeing is left to whoever holds the returned value.
SearchRecords::Owned SearchRecords::takeOwned()
{
    // Nothing here points at them any more once they are taken out.
    m_selectionTasks.clear();
    m_shown.clear();
    Owned owned;
    owned.results.swap(m_results);
    owned.filtered.swap(m_filtered);
    owned.itemTasks.swap(m_itemTasks);
    owned.selectionMade.swap(m_selectionMade);
    owned.filesOwner.swap(m_filesOwner);
    return owned;
}

void SearchRecords::clear()
{
    // std::function needs a callable that can be copied, while Owned can only be moved, so it
    // travels in a shared pointer.
    auto owned = std::make_shared<Owned>(takeOwned());
    // Without results or filtered copies there is little to free, and the disposer is not
    // bothered.
    if (!m_dispose || (owned->results.isEmpty() && owned->filtered.empty()))
        return; // freed here
    m_dispose([owned]() mutable { owned.reset(); });
}

void SearchRecords::takeResults(QVector<SearchCondition*> results)
{
    clear();
    m_results = std::move(results);
    // Null entries go here, so that the loops over m_results and m_shown can dereference without a
    // check.
    m_results.removeAll(nullptr);
    m_shown = m_results;
    // One owner for every file of the results, shared with the play tasks made from them.
    std::unordered_set<ZEM_KVN::CSingleFile*> seen;
    std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> files;
    for (const SearchCondition* record : m_results) {
        for (ZEM_KVN::CSingleFile* file : record->m_files) {
            // Two records may list the same file, and owning it twice would free it twice. Records
            // with files {a, b} and {b, c} give the owner a, b and c: the second insert of b
            // reports false.
            if (file && seen.insert(file).second)
                files.emplace_back(file);
        }
    }
    m_filesOwner = ShareRecordFiles(std::move(files));
    for (SearchCondition* record : m_results)
        record->m_filesOwner = m_filesOwner;
}

// Reaches the results alone. Copies made by filter() keep the days of their own filter range.
void SearchRecords::setResultDays(const QDate& first, const QDate& last)
{
    for (SearchCondition* record : m_results) {
        record->m_firstDay = first;
        record->m_lastDay = last;
    }
}

void SearchRecords::filter(int selectedType, const QDateTime& from, const QDateTime& to)
{
    // Tasks may point at the copies about to go; callers never keep them past their call.
    m_selectionTasks.clear();
    m_selectionMade.clear();
    m_itemTasks.clear();
    m_shown.clear();
    m_filtered.clear();
    // Each pass starts from the full results, not from the last copies, so widening the range or
    // changing the type brings files back.
    for (const SearchCondition* record : m_results) {
        std::vector<ZEM_KVN::CSingleFile*> kept;
        for (ZEM_KVN::CSingleFile* file : record->m_files) {
            if (file && recordtree::filePasses(*file, record->m_channel.m_bBackup, selectedType, from, to))
                kept.push_back(file);
        }
        // A record with five files of which two pass becomes a copy with those two; if none
        // passes, it gets no copy and so no place among the shown records.
        if (kept.empty())
            continue;
        auto copy = std::make_unique<SearchCondition>();
        copy->m_diskText = record->m_diskText;
        copy->m_deviceText = record->m_deviceText;
        copy->m_channel = record->m_channel;
        copy->m_files = std::move(kept);
        copy->m_filesOwner = m_filesOwner;
        copy->m_firstDay = from.date();
        copy->m_lastDay = to.date();
        // The raw pointer stays good when m_filtered grows, because growing moves the unique
        // pointers and not the records.
        m_shown << copy.get();
        m_filtered.push_back(std::move(copy));
    }
}

// A channel row is matched by disk text, device text and channel number together, since a number
// alone can recur on other devices. Every shown record that matches is added, in the order shown.
void SearchRecords::appendChannelRecords(const QModelIndex& channelRow,
                                         QVector<SearchCondition*>& tasks) const
{
    const int number = channelRow.data(ChannelNumberRole).toInt();
    const QString device = channelRow.data(DeviceTextRole).toString();
    const QString disk = channelRow.data(DiskTextRole).toString();
    for (SearchCondition* record : m_shown) {
        if (record->m_diskText == disk && record->m_deviceText == device &&
            record->m_channel.m_number == number)
            tasks << record;
    }
}

// Disk, device, number and backup flag are read from the channel row, and the device text also
// serves as the channel's name. The new record shares the files owner, so it must be given files
// of the current results.
std::unique_ptr<SearchCondition> SearchRecords::recordForFiles(const QModelIndex& channelRow,
                                                               std::vector<ZEM_KVN::CSingleFile*> files,
                                                               const QDateTime& from,
                                                               const QDateTime& to) const
{
    auto record = std::make_unique<SearchCondition>();
    record->m_diskText = channelRow.data(DiskTextRole).toString();
    record->m_deviceText = channelRow.data(DeviceTextRole).toString();
    record->m_channel.SetNumber(channelRow.data(ChannelNumberRole).toInt());
    record->m_channel.SetName(record->m_deviceText);
    record->m_channel.SetFlag(channelRow.data(BackupFlagRole).toBool());
    record->m_files = std::move(files);
    record->m_filesOwner = m_filesOwner;
    record->m_firstDay = from.date();
    record->m_lastDay = to.date();
    return record;
}

QVector<SearchCondition*> SearchRecords::tasksFromItem(const QModelIndex& row, const QDateTime& from,
                                                       const QDateTime& to)
{
    // Ends the life of the record that the previous call may have made for a file row.
    m_itemTasks.clear();
    QVector<SearchCondition*> tasks;
    const QString kind = rowKind(row);
    if (kind == QLatin1String("device")) {
        const QAbstractItemModel* model = row.model();
        for (int i = 0; i < model->rowCount(row); ++i)
            appendChannelRecords(model->index(i, 0, row), tasks);
    } else if (kind == QLatin1String("channel")) {
        appendChannelRecords(row, tasks);
    } else if (kind == QLatin1String("file")) {
        ZEM_KVN::CSingleFile* file = rowFile(row);
        if (!file)
            return tasks;
        // The parent of a file row is its channel row, which has the roles that recordForFiles()
        // reads.
        m_itemTasks.push_back(recordForFiles(row.parent(), {file}, from, to));
        tasks << m_itemTasks.back().get();
    }
    return tasks;
}

QVector<SearchCondition*>
SearchRecords::tasksFromSelection(const QAbstractItemModel& model,
                                  const std::function<bool(const QModelIndex&)>& isSelected,
                                  const QDateTime& from, const QDateTime& to)
{
    m_selectionTasks.clear();
    m_selectionMade.clear();
    for (int d = 0; d < model.rowCount(); ++d) {
        const QModelIndex disk = model.index(d, 0);
        for (int v = 0; v < model.rowCount(disk); ++v) {
            const QModelIndex device = model.index(v, 0, disk);
            // Disk rows are walked but never asked whether they are selected, so a selected disk
            // adds nothing by itself.
            const bool deviceSelected = isSelected(device);
            for (int c = 0; c < model.rowCount(device); ++c) {
                const QModelIndex channel = model.index(c, 0, device);
                // A selected device or channel takes the channel's shown records whole, and its
                // file rows are skipped so that no file is played twice. With only files 1 and 3
                // of a channel selected, the code below makes one task holding those two.
                if (deviceSelected || isSelected(channel)) {
                    appendChannelRecords(channel, m_selectionTasks);
                    continue;
                }
                std::vector<ZEM_KVN::CSingleFile*> files;
                for (int f = 0; f < model.rowCount(channel); ++f) {
                    const QModelIndex file = model.index(f, 0, channel);
                    if (isSelected(file) && rowFile(file))
                        files.push_back(rowFile(file));
                }
                if (files.empty())
                    continue;
                m_selectionMade.push_back(recordForFiles(channel, std::move(files), from, to));
                m_selectionTasks << m_selectionMade.back().get();
            }
        }
    }
    return m_selectionTasks;
}
