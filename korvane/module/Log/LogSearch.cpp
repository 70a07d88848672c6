/*
 * Reads one disk's log through the disk library on a worker thread, turns the records into sorted
 * rows without duplicates, and emits them as table items in one signal. The disk name and
 * parameters must be set before start(), since run() reads them without the lock. Data passes from
 * findLogs through toLogRows to makeRowItems; a missing setting, a failed search or an empty
 * result ends in the null signal instead. stop() only raises a flag that the find loop polls, so
 * records gathered by then are still delivered.
 */
#include "LogSearch.h"

#include "LogTrans.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QStandardItem>

#include <algorithm>
#include <tolvaro/Functions.h>
#include <tolvaro/IpStandardItem.h>

namespace {

// A record's text field up to its first NUL, never past its 16 bytes.
std::string boundedText(const char (&field)[16])
{
    const char* end = static_cast<const char*>(std::memchr(field, '\0', sizeof field));
    return std::string(field, end ? end : field + sizeof field);
}

// The first octet sits in the top byte, so a value starting with 0x0A prints with a leading 10.
QString hostText(std::uint32_t address)
{
    return QString::asprintf("%d.%d.%d.%d", int(address >> 24 & 0xFF), int(address >> 16 & 0xFF),
                             int(address >> 8 & 0xFF), int(address & 0xFF));
}

// Rows equivalent in fields 0 to 5 are ordered by the rest, so that equal rows always end up
// side by side and de-duplication catches every pair.
bool lessTotal(const LogRow& a, const LogRow& b)
{
    if (lessLogRow(a, b))
        return true;
    if (lessLogRow(b, a))
        return false;
    // These fields hold numbers as text, so channel "10" sorts before "9". That is enough here, as
    // the order only has to bring equal rows together.
    for (int i = 6; i < LogRow::kFieldCount; ++i) {
        if (a.fields[i] != b.fields[i])
            return a.fields[i] < b.fields[i];
    }
    return false;
}

} // namespace

bool LogRow::operator==(const LogRow& other) const
{
    return std::equal(std::begin(fields), std::end(fields), std::begin(other.fields));
}

bool lessLogRow(const LogRow& a, const LogRow& b)
{
    for (int i = 0; i <= 5; ++i) {
        if (a.fields[i] != b.fields[i])
            return a.fields[i] < b.fields[i];
    }
    return false;
}

CLogSearch::CLogSearch(QObject* parent)
    : QThread(parent)
{
}

CLogSearch::~CLogSearch()
{
    // The page stops and waits first; this only keeps a forgotten thread from being destroyed
    // while it runs.
    if (isRunning()) {
        stop();
        wait();
    }
}

void CLogSearch::setParam(int major, int minor, const SdkTime& start, const SdkTime& end)
{
    auto param = std::make_unique<LogSearchParam>();
    param->major = major;
    param->minor = minor;
    param->start = start;
    param->end = end;
    m_param = std::move(param);
}

void CLogSearch::setDiskName(const char* diskName)
{
    // The flag keeps a null name apart from an empty one: run() refuses the first but hands the
    // second to the library.
    m_hasDiskName = diskName != nullptr;
    m_diskName = diskName ? diskName : "";
}

void CLogSearch::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopRequested = true;
}

void CLogSearch::start(QThread::Priority priority)
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopRequested = false;
    }
    QThread::start(priority);
}

void CLogSearch::run()
{
    if (!m_hasDiskName || !m_param) {
        emit signalSetLogInfoNullToView();
        return;
    }
    const LogSearchParam param = *m_param;
    if (!findLogs(m_records, param.major, param.minor, &param.start, &param.end)) {
        emit signalSetLogInfoNullToView();
        return;
    }
    m_limitReached = m_records.size() == std::size_t(kLimit);
    const std::vector<LogRow> rows = toLogRows(m_records);
    if (rows.empty()) {
        emit signalSetLogInfoNullToView();
        m_records.clear();
        return;
    }
    QList<QList<QStandardItem*>> items;
    items.reserve(int(rows.size()));
    int number = 1;
    for (const LogRow& row : rows)
        items.append(makeRowItems(row, number++));
    {
        QMutexLocker lock(&m_mutex);
        emit signalSetLogInfoToView(items, 0, items.size());
    }
    m_records.clear();
}

// False means that the library gave no handle; a stopped search returns true with the records
// found so far. Records are appended, so the caller passes an empty vector. Once a handle is open,
// the loop is left only by its condition or the break, so that the close below it is reached.
bool CLogSearch::findLogs(std::vector<DeviceLogRecord>& records, int major, int minor, const SdkTime* start,
                          const SdkTime* end)
{
    const int handle = DALV_FindLog(m_diskName.c_str(), 3, major, minor, start, end);
    if (handle < 0)
        return false;
    // Lies below the lowest position reported, so the first valid one is sent even when it is 0.
    int percent = -1;
    while (!m_stopRequested) {
        DeviceLogRecord record;
        const bool more = DALV_FindNextLog(handle, &record) != 0;
        // Read before DALV_GetLogPos is called, so that the error belongs to the find call.
        const int error = DALV_GetLastError();
        if (more)
            records.push_back(record);
        const int now = DALV_GetLogPos(handle);
        if (now != percent && now >= 0) {
            percent = now;
            emit signalSearchProgress(percent);
        }
        // After a found record the loop goes on whatever the error says; only a miss without the
        // pending error ends it.
        if (!more && error != DALV_ERR_PENDING)
            break;
        // Pending: the library looked at one share of a long log without a match; the stop
        // request is read again before the next share, so a stop ends the search at once.
    }
    DALV_FindLogClose(handle);
    return true;
}

std::vector<LogRow> CLogSearch::toLogRows(std::vector<DeviceLogRecord> records)
{
    const CLogTrans trans;
    std::vector<LogRow> rows;
    rows.reserve(records.size());
    for (const DeviceLogRecord& record : records) {
        LogRow row;
        row.fields[0] = trans.timeText(boundedText(record.time).c_str());
        row.fields[1] = trans.majorName(record.major);
        row.fields[2] = trans.minorName(record.major, record.minor);
        row.fields[3] = zemui::ConvertToUnicode(boundedText(record.remoteOperator).c_str());
        row.fields[4] = zemui::ConvertToUnicode(boundedText(record.localOperator).c_str());
        row.fields[5] = hostText(record.remoteHost);
        row.fields[6].setNum(record.channel);
        row.fields[7].setNum(record.parameterType);
        row.fields[8].setNum(record.diskNumber);
        row.fields[9].setNum(record.alarmInput);
        row.fields[10].setNum(record.alarmOutput);
        rows.push_back(std::move(row));
    }
    // std::unique drops only neighbours, so the sort must come first, and its order must agree
    // with operator==, which compares all 13 fields. The time text leads the comparison and runs
    // from year to second, so rows come out oldest first.
    std::sort(rows.begin(), rows.end(), lessTotal);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Columns 4 and 5 show the local operator (field 4) before the remote one (field 3), and columns 7
// and 8 show the parameter type (field 7) before the channel (field 6). A change to this order
// must be matched in CLogWriteThread::elementName, which names the same columns.
QList<QStandardItem*> CLogSearch::makeRowItems(const LogRow& row, int number)
{
    // Table column -> row field; column 6 is the host address item.
    static const int kFieldOfColumn[kColumnCount] = {-1, 0, 1, 2, 4, 3, 5, 7, 6, 8, 9, 10};
    QList<QStandardItem*> items;
    items.reserve(kColumnCount);
    for (int column = 0; column < kColumnCount; ++column) {
        QStandardItem* item = nullptr;
        // Column 0 is tested first because its map entry is -1, which must not index the fields.
        // Number 7 shows as "0007"; from 10000 on the text just grows wider.
        if (column == 0)
            item = new QStandardItem(QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')));
        else if (column == 6)
            item = new zemui::IpStandardItem(row.fields[kFieldOfColumn[column]]);
        else
            item = new QStandardItem(row.fields[kFieldOfColumn[column]]);
        item->setEditable(false);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        items.append(item);
    }
    return items;
}
