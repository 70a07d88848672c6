// Snapshots and clip recording of a player port.
#include "PlayPort.h"

#include "Diagnostics.h"
#include "EngineHelpers.h"
#include "EngineRecords.h"
#include "Settings.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr int kSnapshotWaitMs = 1000;
// Packages stay below 4 GiB: sizes of the container's 32-bit fields, and of the readers that use them.
constexpr std::uint64_t kLargestPackage = 0xFFFFFFFFull;

std::mutex g_clipHookLock;
std::atomic<bool> g_hasClipHook{false};
std::function<void()> g_clipWriteHook;

bool ReadSetting(int index, std::string* value)
{
    CSettings* item = CSettingsManager::instance()->GetSetting(index);
    if (!item)
        return false;
    *value = item->GetValue().toLocal8Bit().toStdString();
    return true;
}

std::string FormatLocal(time_t t, const char* format, std::size_t bufferBytes)
{
    std::tm fields{};
    localtime_r(&t, &fields);
    std::vector<char> buffer(bufferBytes, '\0');
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), format, &fields);
    return std::string(buffer.data(), n);
}

// NAME_<14 digits><clock()>EXT, or channelN_... when the channel has no name.
std::string MakeFileName(const std::string& channelName, int channelNumber, time_t t, const char* extension)
{
    const std::string prefix = channelName.empty() ? "channel" + IntToText(channelNumber) : channelName;
    return prefix + "_" + FormatDateTime(t) + IntToText(long(std::clock())) + extension;
}

} // namespace

std::string FormatDay(time_t t)
{
    return FormatLocal(t, "%Y%m%d", 20);
}

std::string FormatDateTime(time_t t)
{
    return FormatLocal(t, "%Y%m%d%H%M%S", 15);
}

std::string IntToText(long n)
{
    std::ostringstream text;
    text << n;
    return text.str();
}

std::string CPlayPort::GetSnapshotPath()
{
    QRT_MutexLocker lock(m_snapshotLock);
    return m_snapshotPath;
}

// Folder, MakeDirs and full path of a snapshot of the frame on screen.
bool CPlayPort::MakeCapturePath(const std::shared_ptr<ZEM_KVN::CSingleFile>& file, std::string* path)
{
    if (!file)
        return false;
    const std::int64_t t = GetCurrentTime();
    if (t == -1)
        return false;
    std::string folder;
    if (!ReadSetting(CSettingsManager::CaptureSavePath, &folder))
        return false;
    folder += FormatDay(time_t(t)) + "/" + "Capture/";
    MakeDirs(folder.c_str());
    std::string type;
    if (!ReadSetting(CSettingsManager::CaptureSaveType, &type))
        return false;
    *path = folder + MakeFileName(file->m_channelName, file->m_channelNumber + 1, time_t(t),
                                  type == "0" ? ".jpg" : ".bmp");
    return true;
}

bool CPlayPort::Capture(const std::shared_ptr<ZEM_KVN::CSingleFile>& file)
{
    if (!m_open)
        return false;
    if (m_paused || m_stepping)
        return CaptureFrame(file);
    std::string path;
    if (!MakeCapturePath(file, &path))
        return false;

    QRT_SEM semaphore = nullptr;
    {
        QRT_MutexLocker lock(m_snapshotLock);
        m_snapshotPath = path;
        m_snapshotDone = false;
        if (QRT_SemCreate(&m_snapshotSemaphore, 0) != 0) {
            m_snapshotSemaphore = nullptr;
            m_snapshotRequested = false;
            return false;
        }
        semaphore = m_snapshotSemaphore;
        m_snapshotRequested = true;
    }
    QRT_SemTimedWait(semaphore, kSnapshotWaitMs);
    // The request ends under the lock: a frame that comes later finds nothing to post.
    QRT_MutexLocker lock(m_snapshotLock);
    m_snapshotRequested = false;
    QRT_SemDestroy(m_snapshotSemaphore);
    m_snapshotSemaphore = nullptr;
    return m_snapshotDone;
}

void CPlayPort::OnDisplayFrame(char* buffer, long size, long width, long height, long type)
{
    QRT_MutexLocker lock(m_snapshotLock);
    if (!m_snapshotRequested)
        return;
    std::string saveType;
    if (!ReadSetting(CSettingsManager::CaptureSaveType, &saveType))
        return; // the waiting Capture times out and answers false
    const int ok = saveType == "0"
                       ? Vexo_ConvertToJpegFile(buffer, size, width, height, type, m_snapshotPath.c_str())
                       : Vexo_ConvertToBmpFile(buffer, size, width, height, type, m_snapshotPath.c_str());
    m_snapshotDone = ok != 0;
    QRT_SemPost(m_snapshotSemaphore);
    m_snapshotRequested = false; // one frame per request
}

bool CPlayPort::CaptureFrame(const std::shared_ptr<ZEM_KVN::CSingleFile>& file)
{
    if (!m_open)
        return false;
    std::string path;
    if (!MakeCapturePath(file, &path))
        return false;
    {
        QRT_MutexLocker lock(m_snapshotLock);
        m_snapshotPath = path;
    }
    int width = 0;
    int height = 0;
    if (!Vexo_GetPictureSize(m_port, &width, &height))
        return false;
    const bool jpeg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    const std::size_t bufferBytes =
        jpeg ? std::size_t(width) * height * 3 / 2 : std::size_t(width) * height * 5;
    std::vector<unsigned char> buffer(bufferBytes, 0);
    unsigned written = 0;
    const int ok = jpeg ? Vexo_GetJPEG(m_port, buffer.data(), unsigned(buffer.size()), &written)
                        : Vexo_GetBMP(m_port, buffer.data(), unsigned(buffer.size()), &written);
    if (!ok)
        return false;
    const QRT_FILE out = QRT_OpenFile(path.c_str(), QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT);
    if (out == -1)
        return false;
    unsigned count = 0;
    const bool whole = QRT_WriteFile(out, buffer.data(), written, &count) == 0 && count == written;
    // A close can still report a write the file system failed: the picture is not there then.
    if (QRT_CloseFile(out) != 0 || !whole) {
        QRT_DeleteFile(path.c_str());
        return false;
    }
    return true;
}

std::uint64_t CPlayPort::ClipPackageLimit()
{
    std::string code;
    // A missing setting counts as "any other text".
    const QString text = ReadSetting(CSettingsManager::ClipPackageSize, &code)
                             ? QString::fromLocal8Bit(code.c_str())
                             : QString();
    return std::min<std::uint64_t>(std::uint64_t(CSettingsManager::PackageSizeBytes(text)), kLargestPackage);
}

// Opens the next package of the running clip at time t and writes the header copy into it.
// Called with m_lock held; false leaves the clip off.
bool CPlayPort::OpenClipPackage(time_t t)
{
    std::string folder;
    if (!ReadSetting(CSettingsManager::ClipSavePath, &folder))
        return false;
    folder += FormatDay(t).substr(0, 8) + "/" + "Clip/";
    MakeDirs(folder.c_str());
    m_clipFileName = MakeFileName(m_clipChannelName, m_clipChannelNumber, t, ".mp4");
    m_clipPath = folder + m_clipFileName;
    if (!m_clipWriter.Open(m_clipPath))
        return false;
    {
        std::lock_guard<std::mutex> paths(m_clipPathLock);
        m_currentClipPath = m_clipPath;
    }
    try {
        m_clipWriter.Write(&m_headerCopy, sizeof(m_headerCopy));
    } catch (const ZEM_KVN::CStorageException&) {
        m_clipWriter.Close();
        m_packageBytes = 0;
        return false;
    }
    m_packageBytes = sizeof(m_headerCopy);
    m_clipOn = true; // last: the delivering thread writes nothing before the header is in place
    return true;
}

bool CPlayPort::StartClip(std::int64_t time, const std::shared_ptr<ZEM_KVN::CSingleFile>& file)
{
    if (!file)
        return false;
    if (time == -1) {
        if (!m_open)
            return false;
        time = GetCurrentTime();
        if (time == -1)
            return false;
    }
    ClipLock lock(*this);
    FinishClipStopLocked(); // a stop still pending closes the last clip first
    m_clipChannelNumber = file->m_channelNumber + 1;
    m_clipChannelName = file->m_channelName;
    if (!OpenClipPackage(time_t(time)))
        return false;
    m_clipFeed.BeginClip();
    m_clipRunning = true;
    return true;
}

void CPlayPort::WriteClip(const unsigned char* data, int length)
{
    ClipLock lock(*this);
    if (!data || length <= 0)
        return;
    // Held whether a clip runs or not: one started later begins at a key frame already given.
    m_clipFeed.Add(data, std::size_t(length));
}

void CPlayPort::OnFrameShown(std::int64_t stampMs)
{
    ClipLock lock(*this);
    m_clipFeed.Shown(stampMs, [this](const unsigned char* data, unsigned length) {
        if (WriteClipPack(data, length))
            return true;
        m_clipRunning = false;
        return false;
    });
}

void CPlayPort::setClipWriteHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_clipHookLock);
    g_hasClipHook = static_cast<bool>(hook);
    g_clipWriteHook = std::move(hook);
}

bool CPlayPort::WriteClipPack(const unsigned char* data, unsigned length)
{
    if (!m_clipOn || m_clipStopAsked.load())
        return false;
    if (g_hasClipHook.load()) {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(g_clipHookLock);
            hook = g_clipWriteHook;
        }
        if (hook)
            hook();
    }
    const std::uint64_t limit = ClipPackageLimit();
    // A package that holds only its header takes any pack, so that a pack larger than the limit
    // cannot make an endless chain of empty packages.
    if (m_packageBytes + length > limit && m_packageBytes > sizeof(m_headerCopy)) {
        CloseClipPackage();
        const std::int64_t t = m_open ? GetCurrentTime() : -1;
        if (t == -1 || !OpenClipPackage(time_t(t)))
            return false; // the recording has ended
        // The pack that crossed the limit goes into the new package, after its header.
    }
    try {
        m_clipWriter.Write(data, length);
        m_packageBytes += length;
    } catch (const ZEM_KVN::CStorageException&) {
        // A clip that cannot be written stops, so that the window can tell the user.
        qCDebug(lcDiagnostics, "---vorm--- WriteClip failed: %s", m_clipPath.c_str());
        CloseClipPackage();
        return false;
    }
    return true;
}

void CPlayPort::CloseClipPackage()
{
    if (!m_clipOn)
        return;
    m_clipWriter.Close();
    {
        std::lock_guard<std::mutex> paths(m_clipPathLock);
        m_lastClipPath = m_clipPath;
    }
    m_clipOn = false;
    m_packageBytes = 0;
}

// The GUI thread stops a clip while the decode thread may be writing its packs to a slow disk
// under m_lock: it waits for no write. Every user of m_lock counts itself in m_lockUsers before it
// locks and looks for an asked stop after it has let go (ClipLock), so a stop that finds the lock
// taken and a user counted leaves the close to that user; with none counted it tries again.
void CPlayPort::StopClip()
{
    {
        std::lock_guard<std::mutex> paths(m_clipPathLock);
        if (m_clipRunning.load())
            m_lastClipPath = m_currentClipPath;
    }
    m_clipRunning = false;
    m_clipStopAsked = true;
    FinishAskedStop();
}

void CPlayPort::FinishAskedStop()
{
    while (m_clipStopAsked.load()) {
        // Counted too: a stop on another thread that finds the lock taken here leaves it to us.
        ++m_lockUsers;
        const bool locked = m_lock.TryLock();
        if (locked) {
            FinishClipStopLocked();
            m_lock.Unlock();
        }
        --m_lockUsers;
        if (!locked && m_lockUsers.load() > 0)
            return;
    }
}

void CPlayPort::FinishClipStopLocked()
{
    if (!m_clipStopAsked.exchange(false))
        return;
    CloseClipPackage();
    m_clipFeed.EndClip();
}

CPlayPort::ClipLock::ClipLock(CPlayPort& port)
    : m_port(port)
{
    ++m_port.m_lockUsers;
    m_port.m_lock.Lock();
}

CPlayPort::ClipLock::~ClipLock()
{
    m_port.FinishClipStopLocked();
    m_port.m_lock.Unlock();
    --m_port.m_lockUsers;
    m_port.FinishAskedStop(); // one asked after the look above
}

std::string CPlayPort::GetLastClipPath()
{
    std::lock_guard<std::mutex> paths(m_clipPathLock);
    return m_lastClipPath;
}
