/*
 * Drives the stream player of one playback window and keeps the flags that describe its state.
 * StartPlayback waits for stops queued on other threads, then, as one step of the player, picks
 * the channel's files, stops what played and starts anew. SeekByTime waits the same way and
 * carries a running clip across the jump by closing it and starting another. Most other controls
 * pass straight to the player, and some set flags from its answer. m_listMutex guards the file
 * list, and m_stopMutex guards changes to the count of queued stops.
 */
#include "PlayBackInteraction.h"

#include "Diagnostics.h"
#include "LocalText.h"

#include <QDateTime>
#include <QDebug>

#include <memory>

namespace ZEM_KVN {

CPlayBackInteraction::CPlayBackInteraction() = default;

CPlayBackInteraction::~CPlayBackInteraction()
{
    // Playback stops before the task goes: the player's thread reads the task's files.
    m_player.StopPlay();
    delete m_searchCondition;
    m_searchCondition = nullptr;
}

void CPlayBackInteraction::SetChannel(CChannel channel)
{
    // The old channel's playback and files go first, so they are never paired with the new number.
    Reset();
    m_channel = channel;
}

void CPlayBackInteraction::SetFileList(std::vector<CSingleFile*> files)
{
    QRT_MutexLocker lock(m_listMutex);
    m_files = std::move(files);
}

std::vector<CSingleFile*> CPlayBackInteraction::GetFileList()
{
    QRT_MutexLocker lock(m_listMutex);
    // The caller gets a copy of the pointers only; the files themselves are shared with this
    // object.
    return m_files;
}

void CPlayBackInteraction::SetSearchCondition(SearchCondition* condition)
{
    // Setting the same pointer again must not delete it, or the member would point at freed
    // memory.
    if (condition == m_searchCondition)
        return;
    delete m_searchCondition;
    m_searchCondition = condition;
}

qint64 CPlayBackInteraction::GetSearchStartTime() const
{
    if (!m_searchCondition)
        return 0;
    return QDateTime(m_searchCondition->m_firstDay, QTime(0, 0, 0)).toSecsSinceEpoch();
}

qint64 CPlayBackInteraction::GetSearchEndTime() const
{
    if (!m_searchCondition)
        return 0;
    // The last second of the day, so a search of one day spans 86399 seconds from start to end
    // when the clocks do not change that day.
    return QDateTime(m_searchCondition->m_lastDay, QTime(23, 59, 59)).toSecsSinceEpoch();
}

void CPlayBackInteraction::Reset()
{
    // m_controlMutex is taken before m_listMutex; code that needs both must keep that order, or
    // two threads could block each other.
    QRT_MutexLocker control(m_controlMutex);
    m_player.Reset();
    QRT_MutexLocker list(m_listMutex);
    m_files.clear();
}

bool CPlayBackInteraction::StartPlayback(HWND window, qint64 time, bool moveGroupClock)
{
    // This wait must stay ahead of the run scope. A queued stop carried out through Stop needs
    // that scope, and waiting for it from inside would never end.
    WaitForQueuedStops();
    // The whole start, from the stop of what played to the new thread, is one step of the player:
    // another start or a stop waits for it (a seek's restart against the pane's stop).
    CStreamPlayer::RunScope run(m_player);
    std::vector<CSingleFile*> channelFiles;
    {
        // Held only while the matching pointers are copied, so the list is not locked during the
        // stop and start of the player.
        QRT_MutexLocker lock(m_listMutex);
        if (m_files.empty()) {
            m_player.SetStatus(CStreamPlayer::StatusOpenFailed);
            qCDebug(lcDiagnostics, "--vorm-- CPlayBackInteraction-StartPlayback nofile");
            return false;
        }
        for (CSingleFile* file : m_files) {
            if (file && file->m_channelNumber == m_channel.m_number)
                channelFiles.push_back(file);
        }
    }
    m_player.StopPlay();
    m_bPlaying = false;

    // Until the player accepts the target it belongs to this pointer, which frees it when
    // SetPlayTarget fails.
    auto target = std::make_unique<PlayTarget>(window, m_channel.m_number);
    if (!m_player.SetPlayTarget(target.get()))
        return false;
    target.release(); // the player's now
    if (!m_player.SetFileList(channelFiles))
        return false;
    m_player.SetBackupMode(m_bBackupMode);

    if (!m_player.StartPlayback(time, moveGroupClock)) {
        qCDebug(lcDiagnostics) << "";
        m_player.SetStatus(CStreamPlayer::StatusOpenFailed);
        return false;
    }
    m_player.SetFinished(false);
    m_bPlaying = true;
    return true;
}

// Does not wait for queued stops as a start does: a queued stop that ends up here would wait for
// its own StopDone.
void CPlayBackInteraction::Stop()
{
    CStreamPlayer::RunScope run(m_player);
    m_player.StopPlay();
    m_bPlaying = false;
}

// Each call needs one StopDone, or the next start or seek waits without end. A count, not a flag,
// because several stops may be queued at once.
void CPlayBackInteraction::StopQueued()
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    ++m_stopsQueued;
    m_bPlaying = false;
}

void CPlayBackInteraction::StopDone()
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    --m_stopsQueued;
    m_stopsDone.notify_all();
}

bool CPlayBackInteraction::HasStream() const
{
    // An index of -1 means that the player has no current file.
    return m_stopsQueued.load() == 0 && m_player.GetCurrentIndex() != -1;
}

void CPlayBackInteraction::WaitForQueuedStops()
{
    // A stop asked for before this start or seek comes first; it ends as a stop does.
    std::unique_lock<std::mutex> lock(m_stopMutex);
    m_stopsDone.wait(lock, [this] { return m_stopsQueued.load() == 0; });
}

bool CPlayBackInteraction::SeekByTime(qint64 time)
{
    WaitForQueuedStops();
    bool clipWasOn = false;
    // The clip is closed before the jump, so its package holds nothing from the new position. If
    // the seek then fails the clip stays closed; if only the new clip fails, that is logged and
    // the seek still counts as done.
    if (m_player.IsRecording()) {
        m_player.StopRecord();
        const std::string path = m_player.GetPort().GetLastClipPath();
        emit signalClipClosed(localToUnicode(path.c_str(), false));
        clipWasOn = true;
    }
    if (!m_player.SeekByTime(time))
        return false;
    if (clipWasOn) {
        const bool restarted = m_player.StartRecord(time);
        qCDebug(lcDiagnostics) << "SeekByTime StartRecord" << restarted;
    }
    return true;
}

bool CPlayBackInteraction::PlayNormal()
{
    m_bSingleFrame = false;
    m_bPaused = false;
    if (!m_player.PlayNormal())
        return false;
    m_bPlaying = true;
    return true;
}

bool CPlayBackInteraction::Pause(bool pause)
{
    if (!m_player.Pause(pause))
        return false;
    m_bPaused = true;
    m_bPlaying = false;
    return true;
}

bool CPlayBackInteraction::Fast()
{
    return m_player.Fast();
}

bool CPlayBackInteraction::Slow()
{
    return m_player.Slow();
}

bool CPlayBackInteraction::SingleFrame()
{
    return AfterStep(m_player.OneByOne());
}

bool CPlayBackInteraction::SingleFrameBack()
{
    return AfterStep(m_player.OneByOneBack());
}

// A refused step clears the single-frame flag but leaves m_bPlaying as it was, since the picture
// did not move.
bool CPlayBackInteraction::AfterStep(bool stepped)
{
    m_bSingleFrame = stepped;
    if (stepped)
        m_bPlaying = false;
    return stepped;
}

bool CPlayBackInteraction::RefreshPlay()
{
    return m_player.RefreshPlay();
}

bool CPlayBackInteraction::SetDisplayRegion(float left, float top, float right, float bottom)
{
    return m_player.SetDisplayRegion(left, top, right, bottom);
}

bool CPlayBackInteraction::OpenSound()
{
    return m_player.GetPort().OpenSound();
}

bool CPlayBackInteraction::SetVolume(int volume)
{
    return m_player.GetPort().SetVolume(volume);
}

bool CPlayBackInteraction::Capture()
{
    return m_player.Capture();
}

bool CPlayBackInteraction::StartRecord(qint64 time)
{
    return m_player.StartRecord(time);
}

// Adds up each file's bytes in proportion to the seconds of it that fall in the range. Example:
// two files of 1000 bytes cover 100 to 199 and 200 to 299, and the range is 150 to 249. The first
// gives 50 of its 100 seconds, so 500 bytes, and moves the cursor to 199; the second gives 50
// seconds and 500 bytes, 1000 in all.
quint64 CPlayBackInteraction::GetRangeByteSize(qint64 start, qint64 end)
{
    if (start > end)
        return 0;
    QRT_MutexLocker lock(m_listMutex);
    // The list is sorted by start; the cursor keeps overlapping files from being counted twice.
    quint64 sum = 0;
    qint64 cursor = start;
    auto share = [](std::uint32_t size, qint64 seconds, qint64 span) {
        // Adding 0.5 rounds to the nearest byte; the product is formed in double, so it cannot
        // overflow an integer.
        return quint64(double(size) * double(seconds) / double(span) + 0.5);
    };
    for (const CSingleFile* file : m_files) {
        if (!file)
            continue;
        const qint64 s = file->m_startTime;
        const qint64 e = file->m_endTime;
        // A record that ends before it starts has no span to share its bytes over.
        if (e < s)
            continue;
        // Both end seconds count, so the span is at least 1 and the division is never by zero.
        const qint64 span = e - s + 1;
        if (cursor <= s) {
            if (end <= s)
                break;
            if (end <= e) {
                sum += share(file->m_size, end - s + 1, span);
                break;
            }
            sum += file->m_size;
            cursor = e;
        } else {
            // This file ends at or before the part already counted, so it adds nothing.
            if (cursor >= e)
                continue;
            if (end <= e) {
                sum += share(file->m_size, end - cursor + 1, span);
                break;
            }
            sum += share(file->m_size, e - cursor + 1, span);
            cursor = e;
        }
    }
    return sum;
}

} // namespace ZEM_KVN
