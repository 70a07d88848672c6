#include "StreamDownloader.h"

#include "Diagnostics.h"
#include "EngineHelpers.h"
#include "LocalText.h"
#include "Settings.h"
#include "kvsystem/Paths.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace ZEM_KVN {
namespace {

constexpr int kLoopPauseMs = 40;
constexpr int kGatePauseMs = 5;
constexpr int kHeaderSliceMs = 100;
constexpr float kMinFreeGigabytes = 2.0f;
constexpr int kStreamDone = 100;
constexpr int kStreamFailed = 200;
// Packages are written in large blocks underneath the stream's small ones, each by the storage's
// own thread while the stream fills the next.
constexpr unsigned kPackageBufferBytes = 4 * 1024 * 1024;

// A request record seen through the current-record pointer: the caller keeps it alive.
std::shared_ptr<CSingleFile> borrowed(CSingleFile* record)
{
    return std::shared_ptr<CSingleFile>(record, [](CSingleFile*) {});
}

// clock() made strictly increasing across the process: two packages named within one tick, by
// one downloader or by two, must not land on the same file.
long long nextNameStamp()
{
    static std::atomic<long long> last{-1};
    const long long now = static_cast<long long>(std::clock());
    long long seen = last.load();
    long long next = 0;
    do {
        next = std::max(now, seen + 1);
    } while (!last.compare_exchange_weak(seen, next));
    return next;
}

std::string localTimeDigits(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

bool pathExists(const std::string& path)
{
    return QFileInfo::exists(QString::fromLocal8Bit(kvsys::nativePath(path).c_str()));
}

} // namespace

CStreamDownloader::CStreamDownloader()
{
    m_source.SetCallback(&CStreamDownloader::StreamCallback, this);
    m_storage.SetWriteBuffer(kPackageBufferBytes, CStorage::kDefaultGatherAge, true);
}

CStreamDownloader::~CStreamDownloader()
{
    if (IsDownloading()) {
        EndRunning(EventError);
    } else {
        Stop();
        m_source.Stop();
    }
    m_bParamSet = false;
    if (QRT_SEM sem = m_headerSem.exchange(nullptr))
        QRT_SemDestroy(sem);
    delete m_param;
    m_param = nullptr;
}

bool CStreamDownloader::SetParam(CStreamDownloaderParam* param)
{
    QRT_MutexLocker lock(m_lock);
    if (!param || IsDownloading())
        return false;
    if (param != m_param)
        delete m_param;
    m_param = param;
    m_bParamSet = true;
    return true;
}

void CStreamDownloader::SetBackupMode(bool backup)
{
    m_backupMode = backup;
}

void CStreamDownloader::SetSavePath(QString path)
{
    QRT_MutexLocker lock(m_pathLock);
    m_savePath = std::move(path);
}

QString CStreamDownloader::SavePath() const
{
    QRT_MutexLocker lock(m_pathLock);
    return m_savePath;
}

std::uint64_t CStreamDownloader::EstimateBytes(const std::vector<CSingleFile*>& records, std::int64_t start,
                                               std::int64_t end)
{
    std::uint64_t total = 0;
    for (const CSingleFile* record : records) {
        if (!record || record->m_endTime <= start)
            continue;
        if (record->m_startTime >= end)
            break;
        // A record that ends before it starts has no span to share its bytes over.
        if (record->m_endTime < record->m_startTime)
            continue;
        if (record->m_startTime >= start && record->m_endTime <= end) {
            total += record->m_size;
            continue;
        }
        const std::int64_t from = std::max(start, record->m_startTime);
        const std::int64_t to = std::min(end, record->m_endTime);
        const double share = double(to - from + 1) / double(record->m_endTime - record->m_startTime + 1);
        total += static_cast<std::uint64_t>(double(record->m_size) * share + 0.5);
    }
    return total;
}

int CStreamDownloader::GetProgress() const
{
    const std::uint64_t total = m_expectedTotal.load();
    const std::uint64_t written = m_bytesWritten.load();
    if (total == 0)
        return 0;
    const bool running = IsDownloading();
    if (written == total && !running)
        return 100;
    const int percent = static_cast<int>(double(written) * 100.0 / double(total) + 0.5);
    // An estimate can be reached before the stream has ended: 100 means the request is done.
    return std::min(percent, 99);
}

std::uint64_t CStreamDownloader::PackageLimit()
{
    CSettings* setting = CSettingsManager::instance()->GetSetting(CSettingsManager::DownloadPackageSize);
    const std::uint64_t bytes =
        setting ? static_cast<std::uint64_t>(CSettingsManager::PackageSizeBytes(setting->GetValue()))
                : kDefaultPackageBytes;
    return std::min(bytes, kMaxPackageBytes);
}

// ---- requests (GUI thread) -----------------------------------------------------------------

void CStreamDownloader::Emit(int event, int index, int count)
{
    emit DownloadSignal(event, index, count);
}

void CStreamDownloader::EmitFile(const std::string& path)
{
    emit DownloadFiles(localToUnicode(path.c_str(), false));
}

void CStreamDownloader::GoIdle()
{
    m_curIndex = -1;
    m_files.clear();
}

bool CStreamDownloader::FinishCurrent()
{
    // The stream's stop returns after its last callback; only then is the writer ours again.
    m_source.Stop();
    return m_storage.Close() != CStorage::kCloseWriteFailed;
}

void CStreamDownloader::Abort()
{
    FinishCurrent();
    if (m_curIndex.load() != m_reportedIndex)
        QRT_DeleteFile(m_packagePath.c_str());
    m_reportedIndex = m_curIndex.load();
    GoIdle();
}

void CStreamDownloader::EndRunning(int event)
{
    Stop();
    if (!IsDownloading()) {
        // A loop that ended by itself left no stream; one that failed to write may have.
        m_source.Stop();
        return;
    }
    if (!FinishCurrent()) {
        EndWriteFailure();
        return;
    }
    const int index = m_curIndex.load();
    m_reportedIndex = index;
    GoIdle();
    Emit(event, index, 0);
}

void CStreamDownloader::StopDownload(bool error)
{
    EndRunning(error ? EventError : EventEnded);
}

void CStreamDownloader::StartPrologue()
{
    EndRunning(EventEnded);
    m_packageBytes = 0;
    m_writeFailed = false;
    m_announced = false;
    qCDebug(lcDiagnostics) << "kex this:" << this;
}

bool CStreamDownloader::AcceptRequest(const std::vector<CSingleFile*>& records, bool argumentsValid)
{
    StartPrologue();
    if (!argumentsValid || !m_bParamSet || records.empty() ||
        std::find(records.begin(), records.end(), nullptr) != records.end())
        return false;
    if (IsDiskSpaceLow(kMinFreeGigabytes, -1, SavePath())) {
        // Refused before a folder or a package is made on the short drive, and said as a running
        // request says it; a start that went on would leave a cut package behind.
        Emit(EventDiskLow, 0, static_cast<int>(records.size()));
        return false;
    }
    m_files = records;
    m_reportedIndex = -1;
    m_bytesWritten = 0;
    return true;
}

bool CStreamDownloader::DownloadByFile(const std::vector<CSingleFile*>& records,
                                       const std::vector<std::int32_t>& listA,
                                       const std::vector<std::int32_t>& listB)
{
    if (!AcceptRequest(records, listA.size() == listB.size()))
        return false;
    m_listA = listA;
    m_listB = listB;
    std::uint64_t total = 0;
    for (const CSingleFile* record : records)
        total += record->m_size;
    m_expectedTotal = total;
    m_byTime = false;
    m_curIndex = 0;
    m_curFile = borrowed(records.front());
    if (!BeginRequest())
        return false;
    const int count = RequestCount();
    EmitFile(m_firstPackagePath);
    Emit(EventRecordStarted, -1, count);
    Emit(EventStarted, -1, count);
    m_announced = true;
    return true;
}

bool CStreamDownloader::DownloadByTime(const std::vector<CSingleFile*>& records, std::int64_t start,
                                       std::int64_t end)
{
    if (!AcceptRequest(records, start >= 0 && start <= end))
        return false;
    m_periodStart = start;
    m_periodEnd = end;
    m_expectedTotal = EstimateBytes(records, start, end);
    m_byTime = true;
    m_curIndex = 0;
    if (!SelectRecordFor(start)) {
        GoIdle();
        return false;
    }
    if (!BeginRequest())
        return false;
    EmitFile(m_firstPackagePath);
    Emit(EventStarted, -1, RequestCount());
    m_announced = true;
    return true;
}

bool CStreamDownloader::BeginRequest()
{
    QRT_SEM sem = nullptr;
    if (QRT_SemCreate(&sem, 0) == -1) {
        GoIdle();
        return false;
    }
    m_headerSem = sem;
    bool ok = OpenRecordStream(m_curFile);
    if (!ok) {
        GoIdle();
    } else {
        const bool gotHeader = WaitForHeader();
        if (!gotHeader)
            qCDebug(lcDiagnostics) << "kex this:" << this;
        // Once the header is in the package the request runs; a later failure ends it with event 3.
        ok = gotHeader && m_headerWritten.load() && Start();
        if (!ok) {
            Stop();
            // Stops the stream first, so that no callback still reaches the semaphore.
            Abort();
        }
    }
    m_headerSem = nullptr;
    QRT_SemDestroy(sem);
    return ok;
}

bool CStreamDownloader::WaitForHeader()
{
    QRT_SEM sem = m_headerSem.load();
    for (int waited = 0; waited < kHeaderWaitMs; waited += kHeaderSliceMs) {
        if (QRT_SemTimedWait(sem, kHeaderSliceMs) == 0)
            return true;
        // A stream that failed before its header will not send one.
        if (m_source.GetPos() == kStreamFailed)
            return false;
    }
    return false;
}

bool CStreamDownloader::SelectRecordFor(std::int64_t t)
{
    const int count = RequestCount();
    int chosen = -1;
    int next = 0;
    for (; next < count; ++next) {
        const CSingleFile* record = m_files[next];
        if (record->m_startTime > t)
            break;
        if (t < record->m_endTime)
            chosen = next;
    }
    if (chosen == -1 && next < count) {
        // t falls in a gap: the next record to start; of several starting together, the last.
        chosen = next;
        while (chosen + 1 < count && m_files[chosen + 1]->m_startTime == m_files[next]->m_startTime)
            ++chosen;
    }
    if (chosen == -1)
        return false;
    CSingleFile* record = m_files[chosen];
    m_curIndex = chosen;
    if (record->m_startTime >= m_periodEnd)
        return false;
    if (t > record->m_startTime || m_periodEnd < record->m_endTime) {
        // Never before the record's own start: a range reaching back into the previous record
        // would stream that one's last second again.
        const std::int64_t from = std::max(t, record->m_startTime);
        const std::int64_t to = std::min(m_periodEnd, record->m_endTime);
        CSingleFile* copy = record->CopyWithRange(from, to);
        if (!copy)
            return false;
        m_curFile.reset(copy);
    } else {
        m_curFile = borrowed(record);
    }
    return true;
}

bool CStreamDownloader::OpenRecordStream(const std::shared_ptr<CSingleFile>& record)
{
    m_writingFile = record;
    std::string folder = SavePath().toLocal8Bit().toStdString();
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '/';
    folder += localTimeDigits(record->m_startTime).substr(0, 8) + "/Download/";
    MakeDirs(folder.c_str());
    m_packageFolder = folder;
    m_packagePath = NewPackagePath(folder, *record);
    m_firstPackagePath = m_packagePath;
    m_packageBytes = 0;
    m_packageLimit = PackageLimit();
    m_writeFailed = false;
    m_headerWritten = false;
    if (!m_storage.Open(m_packagePath)) {
        qCDebug(lcDiagnostics) << "---vorm--- cannot create package" << m_packagePath.c_str();
        return false;
    }
    int channel = -1;
    {
        QRT_MutexLocker lock(m_lock);
        channel = m_param ? m_param->Channel() : -1;
    }
    m_source.SetBackupMode(m_backupMode);
    if (!m_source.GetStreamByTime(record, channel)) {
        m_storage.Close();
        QRT_DeleteFile(m_packagePath.c_str());
        return false;
    }
    return true;
}

std::string CStreamDownloader::NewPackagePath(const std::string& folder, const CSingleFile& record) const
{
    const std::string channel = record.m_channelName.empty()
                                    ? "channel" + std::to_string(record.m_channelNumber + 1)
                                    : record.m_channelName;
    const std::string stem = channel + "_" + localTimeDigits(record.m_startTime);
    std::string path;
    do {
        path = folder + stem + std::to_string(nextNameStamp()) + ".mp4";
    } while (pathExists(path)); // a package of an earlier run may carry the same stamp
    return path;
}

// ---- downloader thread ---------------------------------------------------------------------

bool CStreamDownloader::OnThreadLoop()
{
    if (!m_announced.load()) {
        QRT_Sleep(kGatePauseMs);
        return true;
    }
    if (m_writeFailed.load())
        return EndWriteFailure();
    if (IsDiskSpaceLow(kMinFreeGigabytes, -1, SavePath()))
        return EndRequest(EventDiskLow, m_reportedIndex + 1, false);
    int progress = 0;
    {
        QRT_MutexLocker lock(m_lock);
        progress = m_source.GetPos();
    }
    if (progress == kStreamDone) {
        // The package's last bytes may still wait in the writer: the record is done once they are down.
        if (!FinishCurrent())
            return EndWriteFailure();
        return m_byTime ? NextRecordByTime() : NextRecordByFile();
    }
    if (progress == kStreamFailed)
        return EndRequest(EventError, m_reportedIndex == -1 ? 0 : m_reportedIndex, false);
    PauseStep();
    return true;
}

void CStreamDownloader::PauseStep()
{
    // The step's pause, cut short when the stream has news for the next step (its end, its failure,
    // a failed write) or a stop is asked for: a record that ends early in a pause would otherwise
    // leave the save drive idle for the rest of it.
    for (int waited = 0; waited < kLoopPauseMs; waited += kGatePauseMs) {
        QRT_Sleep(kGatePauseMs);
        if (IsStopRequested() || m_writeFailed.load())
            return;
        QRT_MutexLocker lock(m_lock);
        const int progress = m_source.GetPos();
        if (progress == kStreamDone || progress == kStreamFailed)
            return;
    }
}

bool CStreamDownloader::EndWriteFailure()
{
    qCDebug(lcDiagnostics) << "---vorm--- package write failed" << m_packagePath.c_str();
    // What reached the package is cut somewhere inside a block: not a file to keep.
    return EndRequest(EventError, m_reportedIndex == -1 ? 0 : m_reportedIndex, true);
}

bool CStreamDownloader::EndRequest(int event, int index, bool deletePackage)
{
    const int count = RequestCount();
    // A close that cannot write the last bytes ends the request as a failed write; the package is
    // closed by then, so the second pass closes nothing.
    if (!FinishCurrent())
        return EndWriteFailure();
    if (deletePackage)
        QRT_DeleteFile(m_packagePath.c_str());
    {
        QRT_MutexLocker lock(m_lock);
        m_reportedIndex = m_curIndex.load();
        GoIdle();
    }
    Emit(event, index, count);
    return false;
}

int CStreamDownloader::RecordDone()
{
    int count = 0;
    std::string path;
    {
        QRT_MutexLocker lock(m_lock);
        m_reportedIndex = m_curIndex.load();
        count = RequestCount();
        path = m_packagePath;
        m_packageBytes = 0;
    }
    EmitFile(path);
    Emit(EventRecordDone, m_reportedIndex, count);
    return count;
}

bool CStreamDownloader::EndComplete()
{
    {
        QRT_MutexLocker lock(m_lock);
        GoIdle();
        m_bytesWritten = m_expectedTotal.load();
    }
    Emit(EventComplete, m_reportedIndex, 0);
    return false;
}

bool CStreamDownloader::EndOpenFailure()
{
    std::string path;
    {
        QRT_MutexLocker lock(m_lock);
        GoIdle();
        path = m_packagePath;
    }
    EmitFile(path);
    Emit(EventError, m_reportedIndex, 0);
    return false;
}

bool CStreamDownloader::NextRecordByFile()
{
    const int count = RecordDone();
    const int next = m_curIndex.load() + 1;
    if (next >= count)
        return EndComplete();
    {
        QRT_MutexLocker lock(m_lock);
        m_curIndex = next;
        m_curFile = borrowed(m_files[next]);
    }
    if (!OpenRecordStream(m_curFile))
        return EndOpenFailure();
    EmitFile(m_firstPackagePath);
    Emit(EventRecordStarted, m_reportedIndex, count);
    return true;
}

bool CStreamDownloader::NextRecordByTime()
{
    RecordDone();
    bool selected = false;
    {
        QRT_MutexLocker lock(m_lock);
        selected = m_curFile->m_endTime < m_periodEnd && SelectRecordFor(m_curFile->m_endTime);
    }
    if (!selected)
        return EndComplete();
    return OpenRecordStream(m_curFile) || EndOpenFailure();
}

// ---- stream thread -------------------------------------------------------------------------

void CStreamDownloader::StreamCallback(int /*handle*/, int type, unsigned char* data, int length, void* user)
{
    if (!user || (type != 1 && type != 2) || !data || length < 0)
        return;
    static_cast<CStreamDownloader*>(user)->PackageWrite(data, static_cast<unsigned>(length), type == 1);
}

void CStreamDownloader::PackageWrite(const unsigned char* data, unsigned length, bool header)
{
    if (!m_writeFailed.load()) {
        try {
            if (m_packageBytes > 0 && m_packageBytes + length > m_packageLimit && !RollOver()) {
                m_writeFailed = true;
            } else {
                const unsigned written = m_storage.Write(data, length);
                m_packageBytes += length;
                m_bytesWritten += written;
                // A start waits for the header: it must be on disk, not gathered, to count.
                if (header)
                    m_storage.Flush();
            }
        } catch (const CStorageException&) {
            // Stopping the stream from inside its own callback would wait for this very call:
            // mark the failure and let the downloader thread end the request.
            m_writeFailed = true;
        }
    }
    if (!header)
        return;
    m_headerLength = static_cast<int>(std::min<unsigned>(length, kHeaderBytes));
    std::memcpy(m_header, data, static_cast<std::size_t>(m_headerLength));
    m_headerWritten = !m_writeFailed.load();
    if (QRT_SEM sem = m_headerSem.load()) {
        qCDebug(lcDiagnostics) << "kex this: " << this;
        QRT_SemPost(sem);
    }
}

bool CStreamDownloader::RollOver()
{
    const std::string path = NewPackagePath(m_packageFolder, *m_writingFile);
    // The full package's last bytes go down here; when they cannot, it is the cut one.
    if (m_storage.Close() == CStorage::kCloseWriteFailed)
        return false;
    m_packageBytes = 0;
    m_packagePath = path;
    if (!m_storage.Open(path)) {
        qCDebug(lcDiagnostics) << "---vorm--- cannot create package" << path.c_str();
        return false;
    }
    m_packageLimit = PackageLimit();
    if (m_headerLength > 0) {
        m_bytesWritten += m_storage.Write(m_header, static_cast<unsigned>(m_headerLength));
        m_packageBytes += static_cast<std::uint64_t>(m_headerLength);
    }
    return true;
}

} // namespace ZEM_KVN
