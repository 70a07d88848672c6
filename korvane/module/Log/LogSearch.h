// The device-log search: reads one disk's log records in a time range on a thread of its own and
// hands the log page the finished table rows in one batch.
#pragma once

#include "DeviceLogRecord.h"
#include "SdkTime.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QStandardItem>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct LogSearchParam
{
    int major = 0; // 1 to 4, 0 = all
    int minor = 0; // 0 = all
    SdkTime start;
    SdkTime end;
};

// One log entry as texts: 0 time, 1 major name, 2 minor name, 3 remote operator, 4 local operator,
// 5 remote host, 6 channel, 7 parameter type, 8 disk number, 9 alarm input, 10 alarm output;
// 11 and 12 stay empty.
struct LogRow
{
    static constexpr int kFieldCount = 13;
    QString fields[kFieldCount];

    bool operator==(const LogRow& other) const;
};

// Orders by fields 0 to 5; rows equal in those are equivalent.
bool lessLogRow(const LogRow& a, const LogRow& b);

class CLogSearch : public QThread
{
    Q_OBJECT
public:
    static constexpr int kLimit = 2000;
    static constexpr int kColumnCount = 12;

    explicit CLogSearch(QObject* parent = nullptr);
    ~CLogSearch() override;

    void setParam(int major, int minor, const SdkTime& start, const SdkTime& end);
    void setDiskName(const char* diskName);
    bool isLimitReached() const { return m_limitReached; }
    void stop();

    // Clears the stop request on the caller's thread, then starts the thread: a stop asked for
    // after this call is never lost, however late the thread begins.
    void start(QThread::Priority priority = QThread::InheritPriority);

    [[nodiscard]] bool findLogs(std::vector<DeviceLogRecord>& records, int major, int minor,
                                const SdkTime* start, const SdkTime* end);
    static std::vector<LogRow> toLogRows(std::vector<DeviceLogRecord> records);
    // The twelve table items of one row; number is the running number shown in column 0.
    static QList<QStandardItem*> makeRowItems(const LogRow& row, int number);

signals:
    void signalSetLogInfoToView(QList<QList<QStandardItem*>> rows, int first, int count);
    void signalSetLogInfoNullToView();
    // How far the running search has looked through the log area, 0..100; sent when it changes.
    void signalSearchProgress(int percent);

protected:
    void run() override;

private:
    std::atomic<bool> m_stopRequested{false};
    QMutex m_mutex;
    std::string m_diskName;
    bool m_hasDiskName = false;
    std::unique_ptr<LogSearchParam> m_param;
    std::vector<DeviceLogRecord> m_records;
    std::atomic<bool> m_limitReached{false};
};

// The rows of signalSetLogInfoToView cross threads; the page registers the type by this name
// ("QList<QList<QStandardItem*>>") before it connects.
Q_DECLARE_METATYPE(QList<QList<QStandardItem*>>)
