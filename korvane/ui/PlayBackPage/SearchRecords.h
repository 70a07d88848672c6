// What the search panel holds of a search: the result records (with their record files), the
// records the tree shows, and the play tasks made from rows. Each record has one owner here and
// is freed when its list is emptied; the record files are shared by the results and every record
// made from them (m_filesOwner), so a play task copied from one keeps them after a new search.
#pragma once

#include "EngineRecords.h"

#include <QDateTime>
#include <QModelIndex>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;

class SearchRecords
{
public:
    SearchRecords() = default;
    SearchRecords(const SearchRecords&) = delete;
    SearchRecords& operator=(const SearchRecords&) = delete;
    ~SearchRecords();

    // Frees everything: tasks, filtered copies, results and their record files; through the
    // disposer when one is set (the caller's pointers to them are dead from now on either way).
    void clear();
    // Who frees what clear() lets go of: dispose runs the work it is given on a thread of its own.
    // The destructor frees in place.
    void setDisposer(std::function<void(std::function<void()>)> dispose);
    // Takes a search's results over (after freeing the previous ones); the shown records become
    // the results themselves.
    void takeResults(QVector<SearchCondition*> results);
    // Sets every result's first and last day.
    void setResultDays(const QDate& first, const QDate& last);

    const QVector<SearchCondition*>& results() const { return m_results; }
    const QVector<SearchCondition*>& shown() const { return m_shown; }

    // Replaces the shown records by copies that keep only the files of record type selectedType
    // starting within from..to; a record with no such file is left out.
    void filter(int selectedType, const QDateTime& from, const QDateTime& to);

    // The play tasks of one row of a tree built from the shown records. Device and channel rows
    // give shown records; a file row gives a record made for this call, which lives until the
    // next call. A disk row gives nothing.
    QVector<SearchCondition*> tasksFromItem(const QModelIndex& row, const QDateTime& from,
                                            const QDateTime& to);
    // The play tasks of the selected rows; records made for this call live until the next one.
    QVector<SearchCondition*> tasksFromSelection(const QAbstractItemModel& model,
                                                 const std::function<bool(const QModelIndex&)>& isSelected,
                                                 const QDateTime& from, const QDateTime& to);

private:
    struct Owned;
    Owned takeOwned();

    // Appends the shown records of the channel row to tasks.
    void appendChannelRecords(const QModelIndex& channelRow, QVector<SearchCondition*>& tasks) const;
    // A new record for files of one channel row, with the filter range's days.
    std::unique_ptr<SearchCondition> recordForFiles(const QModelIndex& channelRow,
                                                    std::vector<ZEM_KVN::CSingleFile*> files,
                                                    const QDateTime& from, const QDateTime& to) const;

    QVector<SearchCondition*> m_results;      // owned
    std::shared_ptr<const void> m_filesOwner; // the results' files
    std::vector<std::unique_ptr<SearchCondition>> m_filtered;
    QVector<SearchCondition*> m_shown; // the results or the filtered copies; owns nothing
    std::vector<std::unique_ptr<SearchCondition>> m_itemTasks;
    std::vector<std::unique_ptr<SearchCondition>> m_selectionMade;
    QVector<SearchCondition*> m_selectionTasks; // owns nothing
    std::function<void(std::function<void()>)> m_dispose;
};
