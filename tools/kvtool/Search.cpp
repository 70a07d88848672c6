/*
 * Blocks the caller on a local event loop until SearchThread signals its end, waits for the
 * thread, and only then collects the results; freeResults deletes the files of a condition before
 * the condition that lists them.
 */
#include "Search.h"

#include "SearchThread.h"

#include <QEventLoop>

#include <ctime>

namespace kvtool {

QVector<SearchCondition*> runSearch(const QStringList& disks, int mode, const QDateTime& from, const QDateTime& to)
{
    SearchThread search;
    QEventLoop loop;
    // Queued, so a signal sent before exec still ends the loop.
    QObject::connect(&search, &SearchThread::signalSendWriteOver, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    search.SetDiskMode(mode);
    search.StartSearch(disks, {time_t(from.toSecsSinceEpoch()), time_t(to.toSecsSinceEpoch())});
    loop.exec();
    search.wait();
    QVector<SearchCondition*> results;
    search.GetResults(results);
    return results;
}

void freeResults(const QVector<SearchCondition*>& results)
{
    for (SearchCondition* condition : results) {
        qDeleteAll(condition->m_files);
        delete condition;
    }
}

} // namespace kvtool
