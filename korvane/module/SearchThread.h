// The record search: turns a list of disks and a time range into one result per channel with
// its record files, on a thread of its own.
#pragma once

#include "EngineRecords.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

class SearchThread : public QThread
{
    Q_OBJECT

public:
    SearchThread();
    // Waits for a run in progress. The result's conditions belong to whoever took them.
    ~SearchThread() override;

    // -1 detect per disk, 0 backup tree, 1 recorder disk.
    void SetDiskMode(int mode);
    // Starts a search of the disks over the range (first element = start, last = end). While a
    // run is in progress the request is dropped and the running search is left alone.
    void StartSearch(QStringList disks, std::vector<time_t> range);
    void Stop();
    // Hands the last run's results over; from then on they belong to the caller.
    void GetResults(QVector<SearchCondition*>& results);
    // Keeps `work` (the freeing of old results) for the next run, which does it on its thread
    // before it searches; what no run took is done by the destructor.
    void Dispose(std::function<void()> work);

signals:
    void signalSendWriteOver();

public slots:
    void onStopThread();

protected:
    void run() override;

private:
    void RunDisposals();
    void Search();

    // Lists one opened find; false when a stop ended it (nothing of the disk is kept then).
    [[nodiscard]] bool ListFindResults(int handle, const QByteArray& folderPath, const QString& diskText,
                                       int folderIndex);
    // False when a stop ends the whole run.
    [[nodiscard]] bool SearchRecorderDisk(const QString& diskText);
    void SearchBackupTree(const QString& diskText);

    QStringList m_disks;
    QVector<SearchCondition*> m_results;
    int m_diskMode = -1;
    QString m_currentPath;
    // Read by the run without the lock; written under it.
    std::atomic<bool> m_running{false};
    std::vector<time_t> m_range;
    QMutex m_lock;
    std::mutex m_disposalLock;
    std::vector<std::function<void()>> m_disposals;
};
