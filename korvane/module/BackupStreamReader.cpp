#include "BackupStreamReader.h"

#include "BackupReader.h"
#include "Diagnostics.h"

#include "parvis.h"
#include "kvsystem/Paths.h"

#include <QDateTime>
#include <QDebug>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

namespace {

constexpr int kMaxStreams = 100;
constexpr unsigned kThreadStackBytes = 1024 * 1024;
constexpr std::uint32_t kSearchChunkBytes = 1024 * 1024;
// The stream hands out small blocks; underneath, the file is read in large ones.
constexpr std::size_t kReadBufferBytes = 1024 * 1024;
constexpr int kExitWaitMs = 1000000;

// The process-wide table of open streams. Readers are shared so that one taken out of the table
// (by XQS_Stop) can be stopped and joined outside the table lock, and one in use by a seek stays
// alive until the seek returns.
struct StreamTable
{
    QRT_Mutex lock;
    std::map<int, std::shared_ptr<CBackupStreamReader>> readers;

    // Streams a caller never stopped end with the process, not after it.
    ~StreamTable()
    {
        std::map<int, std::shared_ptr<CBackupStreamReader>> left;
        {
            QRT_MutexLocker locker(lock);
            left.swap(readers);
        }
        for (auto& entry : left)
            entry.second->Stop();
    }
};

StreamTable& streamTable()
{
    static StreamTable table;
    return table;
}

std::shared_ptr<CBackupStreamReader> findReader(int handle)
{
    StreamTable& table = streamTable();
    QRT_MutexLocker locker(table.lock);
    auto it = table.readers.find(handle);
    return it == table.readers.end() ? nullptr : it->second;
}

// Seconds of a local date and time with daylight saving off, so that packet times and asked
// times convert alike.
std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = 0;
    return static_cast<std::int64_t>(std::mktime(&t));
}

bool plausible(const PARVA_PACKET_INFO& p)
{
    return p.nYear >= 1970 && p.nYear <= 2999 && p.nMonth >= 1 && p.nMonth <= 12 && p.nDay >= 1 && p.nDay <= 31 &&
           p.nHour >= 0 && p.nHour <= 23 && p.nMinute >= 0 && p.nMinute <= 59 && p.nSecond >= 0 && p.nSecond <= 59;
}

std::string digitsOf(const SdkTime* t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d%02d%02d%02d%02d%02d", t->year, t->month, t->day, t->hour, t->minute,
                  t->second);
    return text;
}

std::FILE* openShared(const std::string& path)
{
    return path.empty() ? nullptr : std::fopen(kvsys::nativePath(path).c_str(), "rb");
}

void marker(const char* name)
{
    qCDebug(lcDiagnostics).noquote() << name << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace

// ---- one stream -----------------------------------------------------------------------------

CBackupStreamReader::CBackupStreamReader(const char* path, int blockKiB, StreamDataCallback callback, void* user,
                                         std::int64_t startOffset, std::int64_t endOffset)
    : m_path(path ? path : ""),
      m_blockKiB(blockKiB),
      m_startOffset(startOffset),
      m_endOffset(endOffset),
      m_callback(callback),
      m_user(user)
{
    m_valid = CheckHeader(m_path.c_str());
}

CBackupStreamReader::CBackupStreamReader(const char* path, int blockKiB, StreamDataCallback callback, void* user,
                                         const SdkTime* start, const SdkTime* end)
    : CBackupStreamReader(path, blockKiB, callback, user, std::int64_t(0), std::int64_t(0))
{
    // The file name carries the recording's own start and end digits: a range that begins or
    // ends there is read from right after the header or to the end of the file.
    const std::size_t slash = m_path.rfind('\\');
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    const std::size_t first = name.find('_');
    const std::string fileStart = name.substr(0, first);
    std::string fileEnd;
    if (first != std::string::npos) {
        const std::size_t second = name.find('_', first + 1);
        fileEnd = name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    if (start && digitsOf(start) != fileStart) {
        const std::int64_t offset = FindPos(start, false);
        if (offset != -1)
            m_startOffset = offset;
    }
    if (end && digitsOf(end) != fileEnd) {
        const std::int64_t offset = FindPos(end, true);
        if (offset != -1)
            m_endOffset = offset;
    }
}

CBackupStreamReader::~CBackupStreamReader()
{
    if (OnOwnThread()) {
        // The thread let go of its own last reference: it is past its last act and ends by itself.
        QRT_Thread_Detach(m_thread.exchange(nullptr));
    }
    Stop();
}

bool CBackupStreamReader::CheckHeader(const char* path)
{
    std::FILE* file = openShared(path ? path : "");
    if (!file)
        return false;
    bool valid = false;
    unsigned char header[kHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) == sizeof header) {
        PARVA_HANDLE analyser = PARVA_CreateStreamEx(kSearchChunkBytes, header);
        if (analyser) {
            PARVA_InputData(analyser, header, kHeaderBytes);
            PARVA_PACKET_INFO packet{};
            valid = PARVA_GetOnePacketEx(analyser, &packet) == 0 && packet.nErrorCode == 0;
            PARVA_Destroy(analyser);
        }
    }
    std::fclose(file);
    return valid;
}

std::int64_t CBackupStreamReader::FindPos(const SdkTime* time, bool after)
{
    if (!time)
        return -1;
    std::FILE* file = openShared(m_path);
    if (!file)
        return -1;
    std::int64_t result = -1;
    unsigned char header[kHeaderBytes] = {};
    const bool haveHeader = std::fread(header, 1, sizeof header, file) == sizeof header;
    PARVA_HANDLE analyser = haveHeader ? PARVA_CreateStreamEx(kSearchChunkBytes, header) : nullptr;
    if (analyser) {
        const std::int64_t wanted =
            localSeconds(time->year, time->month, time->day, time->hour, time->minute, time->second);
        // The buffer starts at file offset `base`; bytes the analyser did not take as a whole
        // packet stay at its front for the next chunk, so a packet cut by a chunk boundary is
        // still seen whole.
        std::vector<unsigned char> buffer;
        buffer.reserve(kSearchChunkBytes);
        std::int64_t base = kHeaderBytes;
        bool atEnd = false;
        while (!atEnd && !m_stop && result == -1) {
            const std::size_t carried = buffer.size();
            buffer.resize(kSearchChunkBytes);
            const std::size_t got = std::fread(buffer.data() + carried, 1, kSearchChunkBytes - carried, file);
            buffer.resize(carried + got);
            atEnd = got < kSearchChunkBytes - carried;
            if (buffer.empty())
                break;
            PARVA_ClearBuffer(analyser);
            if (!PARVA_InputData(analyser, buffer.data(), static_cast<std::uint32_t>(buffer.size()))) {
                PARVA_GetLastErrorH(analyser);
                base += static_cast<std::int64_t>(buffer.size());
                buffer.clear();
                continue;
            }
            std::size_t consumed = 0;
            while (!m_stop) {
                PARVA_PACKET_INFO packet{};
                const int rc = PARVA_GetOnePacketEx(analyser, &packet);
                if (rc == 1 || rc == -1)
                    break;
                if (rc != 0)
                    continue;
                consumed += packet.nPacketLen;
                if (!plausible(packet))
                    continue;
                const std::int64_t seconds = localSeconds(packet.nYear, packet.nMonth, packet.nDay, packet.nHour,
                                                          packet.nMinute, packet.nSecond);
                if (after ? seconds > wanted : seconds == wanted) {
                    result = base + static_cast<std::int64_t>(consumed) - packet.nPacketLen;
                    break;
                }
            }
            consumed = std::min(consumed, buffer.size());
            // A full buffer the analyser took nothing from can never yield a packet: drop it.
            if (consumed == 0 && buffer.size() == kSearchChunkBytes)
                consumed = buffer.size();
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
            base += static_cast<std::int64_t>(consumed);
        }
        PARVA_Destroy(analyser);
    }
    std::fclose(file);
    return result;
}

bool CBackupStreamReader::SetPos(const SdkTime* time)
{
    const bool ok = !m_path.empty() && m_thread.load();
    std::int64_t pending;
    {
        QRT_MutexLocker locker(m_lock);
        marker("DragStartFindPos");
        m_pendingOffset = FindPos(time, false);
        marker("DragEndFindPos");
        pending = m_pendingOffset;
    }
    return ok && pending >= 0;
}

bool CBackupStreamReader::Start(int handle)
{
    m_handle = handle;
    m_exitEvent = QRT_CreateEvent(0);
    m_threadRef = shared_from_this();
    m_thread = QRT_Thread_Create(&CBackupStreamReader::ThreadProc, this, kThreadStackBytes, 0, 0, 0);
    if (!m_thread.load()) {
        m_threadRef.reset();
        QRT_CloseEvent(m_exitEvent); // nobody will signal it
        m_exitEvent = nullptr;
        return false;
    }
    return true;
}

bool CBackupStreamReader::OnOwnThread() const
{
    const QRT_THREAD thread = m_thread.load();
    return thread && QRT_Thread_GetId(thread) == QRT_Thread_GetSelfId();
}

void CBackupStreamReader::Stop()
{
    m_stop = true;
    if (OnOwnThread())
        return; // called from a callback: the thread ends after this block, and nobody joins it
    if (m_exitEvent)
        QRT_WaitForSingleObject(m_exitEvent, kExitWaitMs);
    if (QRT_THREAD thread = m_thread.exchange(nullptr))
        QRT_Thread_Wait(thread);
    // Closed only once the thread is gone: signalling it was the thread's last act.
    if (m_exitEvent) {
        QRT_CloseEvent(m_exitEvent);
        m_exitEvent = nullptr;
    }
}

int CBackupStreamReader::ThreadProc(void* param)
{
    auto* reader = static_cast<CBackupStreamReader*>(param);
    const std::shared_ptr<CBackupStreamReader> self = std::move(reader->m_threadRef);
    reader->Run();
    QRT_SetEvent(reader->m_exitEvent);
    return 0; // `self` goes last; the reader may be destroyed here, on its own thread
}

void CBackupStreamReader::Run()
{
    const std::size_t block = static_cast<std::size_t>(m_blockKiB > 0 ? m_blockKiB : 1) * 1024;
    std::FILE* file = openShared(m_path);
    if (!file)
        return;
    // Set before the first read; the buffer outlives the stream, closed below.
    std::vector<char> readBuffer(kReadBufferBytes);
    std::setvbuf(file, readBuffer.data(), _IOFBF, readBuffer.size());
    fseeko(file, 0, SEEK_END);
    const std::int64_t fileSize = ftello(file);
    fseeko(file, 0, SEEK_SET);
    const std::int64_t spanEnd = m_endOffset > 0 ? m_endOffset : fileSize;
    const std::int64_t spanStart = std::max<std::int64_t>(m_startOffset, kHeaderBytes);
    const std::int64_t toDeliver = kHeaderBytes + std::max<std::int64_t>(spanEnd - spanStart, 0);
    std::int64_t delivered = 0;

    std::vector<unsigned char> buffer(std::max<std::size_t>(block, kHeaderBytes), 0);
    const std::size_t headerBytes = std::fread(buffer.data(), 1, kHeaderBytes, file);
    if (m_valid && headerBytes == static_cast<std::size_t>(kHeaderBytes)) {
        m_callback(m_handle, 1, buffer.data(), kHeaderBytes, m_user);
        delivered = kHeaderBytes;
    }
    if (m_startOffset != 0)
        fseeko(file, m_startOffset, SEEK_SET);

    bool lastBlockOut = false;
    // A read error ends the file as its end does: retrying it would only deliver empty blocks.
    while (!std::feof(file) && !std::ferror(file) && !lastBlockOut) {
        QRT_MutexLocker locker(m_lock);
        if (m_stop)
            break;
        std::size_t got = 0;
        std::fill(buffer.begin(), buffer.end(), 0);
        if (m_pendingOffset > 0) {
            fseeko(file, m_pendingOffset, SEEK_SET);
            got = std::fread(buffer.data(), 1, block, file);
            delivered = m_pendingOffset + static_cast<std::int64_t>(got);
            m_pendingOffset = -1;
        } else {
            std::size_t want = block;
            if (m_endOffset > 0 && toDeliver - delivered < static_cast<std::int64_t>(block)) {
                want = static_cast<std::size_t>(std::max<std::int64_t>(toDeliver - delivered, 0));
                lastBlockOut = true;
            }
            got = std::fread(buffer.data(), 1, want, file);
            delivered += static_cast<std::int64_t>(got);
        }
        m_callback(m_handle, 2, buffer.data(), static_cast<int>(got), m_user);
        if (toDeliver > 0)
            m_progress = static_cast<int>(std::min<std::int64_t>(delivered * 100 / toDeliver, 100));
    }
    if (std::feof(file) || std::ferror(file) || lastBlockOut)
        m_progress = 100;
    std::fclose(file);
}

// ---- the stream table -----------------------------------------------------------------------

namespace {

int openStream(const std::shared_ptr<CBackupStreamReader>& reader)
{
    StreamTable& table = streamTable();
    QRT_MutexLocker locker(table.lock);
    int handle = 0;
    while (handle < kMaxStreams && table.readers.count(handle))
        ++handle;
    if (handle == kMaxStreams || !reader->Start(handle))
        return -1;
    table.readers.emplace(handle, reader);
    return handle;
}

} // namespace

int CBackupReader::XQS_GetStreamByFile(const char* path, int blockKiB, std::int64_t startOffset,
                                       StreamDataCallback callback, void* user)
{
    if (!path || !callback)
        return -1;
    return openStream(std::make_shared<CBackupStreamReader>(path, blockKiB, callback, user, startOffset, 0));
}

int CBackupReader::XQS_GetStreamByTime(const char* path, const SdkTime* start, const SdkTime* end, int blockKiB,
                                       StreamDataCallback callback, void* user)
{
    if (!path || !callback)
        return -1;
    // The offset searches read the file; they run before the table lock so other streams go on.
    return openStream(std::make_shared<CBackupStreamReader>(path, blockKiB, callback, user, start, end));
}

bool CBackupReader::XQS_SetPosByTime(int handle, const SdkTime* time)
{
    const std::shared_ptr<CBackupStreamReader> reader = findReader(handle);
    return reader && time && reader->SetPos(time);
}

int CBackupReader::XQS_GetPos(int handle)
{
    const std::shared_ptr<CBackupStreamReader> reader = findReader(handle);
    return reader ? reader->Progress() : 100;
}

bool CBackupReader::XQS_Stop(int handle)
{
    std::shared_ptr<CBackupStreamReader> reader;
    {
        StreamTable& table = streamTable();
        QRT_MutexLocker locker(table.lock);
        auto it = table.readers.find(handle);
        if (it == table.readers.end())
            return false;
        reader = std::move(it->second);
        table.readers.erase(it);
    }
    // Outside the table lock: other streams' calls go on while this one's thread ends.
    reader->Stop();
    return true;
}
