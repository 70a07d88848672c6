#include "StreamPlayer.h"

#include "Diagnostics.h"

#include <QDateTime>
#include <QDebug>

#include <chrono>
#include <cstring>
#include <functional>

// Threads: the GUI thread (and the page's seek thread) drive the player; the player's own thread
// runs OnThreadLoop; the stream's delivering thread runs StreamCallback.
// m_mutex is held by a loop step (but for its pause and its opening of the next file), by
// SeekByTime, by the controls and by the tail of StopPlay once the thread has been joined. The
// delivering thread never takes it: it only uses the port and the header wait, under m_headerLock,
// so a wait for a header never needs m_mutex.
// The opening of the next file may wait on the disk, so the step lets go of m_mutex for it and keeps
// m_changeLock (before m_mutex), which a seek takes too; a stop joins the thread. A control asked for
// meanwhile does not touch the port being reopened: it is kept and applied once the file is open.

namespace ZEM_KVN {
namespace {

constexpr int kPosDone = 100;
constexpr int kPosFailed = 200;

std::mutex g_hookLock;
std::function<void(bool)> g_midStreamHeader;
std::function<void()> g_nextFileOpen;

void marker(const char* name)
{
    qCDebug(lcDiagnostics) << name << QDateTime::currentDateTime();
}

} // namespace

void CStreamPlayer::setMidStreamHeaderHook(std::function<void(bool opened)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_midStreamHeader = std::move(hook);
}

void CStreamPlayer::setNextFileOpenHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_nextFileOpen = std::move(hook);
}

CStreamPlayer::RunScope::RunScope(CStreamPlayer& player)
    : m_player(player)
{
    std::unique_lock<std::mutex> lock(player.m_runLock);
    const std::thread::id self = std::this_thread::get_id();
    player.m_runFree.wait(lock, [&] { return player.m_runDepth == 0 || player.m_runOwner == self; });
    player.m_runOwner = self;
    ++player.m_runDepth;
}

CStreamPlayer::RunScope::~RunScope()
{
    {
        std::lock_guard<std::mutex> lock(m_player.m_runLock);
        if (--m_player.m_runDepth == 0)
            m_player.m_runOwner = std::thread::id();
    }
    m_player.m_runFree.notify_all();
}

CStreamPlayer::CStreamPlayer()
{
    m_source.SetCallback(&CStreamPlayer::StreamCallback, this);
}

CStreamPlayer::~CStreamPlayer()
{
    try {
        RunScope run(*this); // a start on another thread ends first
        StopPlay();
        // A failed start may have left nothing but the source to stop; its callbacks name us.
        CloseStream();
        RemoveHeaderWait();
    } catch (...) {
    }
}

bool CStreamPlayer::SetPlayTarget(PlayTarget* target)
{
    if (!target || !target->m_window || m_curIndex.load() != -1)
        return false;
    m_target.reset(target);
    m_targetWindow = target->m_window;
    return true;
}

bool CStreamPlayer::SetFileList(const std::vector<CSingleFile*>& files)
{
    if (m_curIndex.load() != -1)
        return false;
    m_files = files;
    return true;
}

void CStreamPlayer::SetBackupMode(bool backup)
{
    m_bBackup = backup;
    m_source.SetBackupMode(backup);
}

std::shared_ptr<CSingleFile> CStreamPlayer::GetCurrentFile() const
{
    return std::atomic_load(&m_curFile);
}

void CStreamPlayer::SetCurrentFile(std::shared_ptr<CSingleFile> file)
{
    std::atomic_store(&m_curFile, std::move(file));
}

bool CStreamPlayer::StartPlayback(qint64 time, bool moveGroupClock)
{
    if (time < 0)
        return false;
    RunScope run(*this);
    StopPlay();
    if (!LocateFileAndPlay(time, time, moveGroupClock)) {
        qCDebug(lcDiagnostics, "---vorm--- StartPlayback-LocateFileAndPlay-failed");
        CloseStream();
        m_speedLevel = 0;
        m_curIndex = -1;
        return false;
    }
    // Cleared before the thread runs: it may finish the list before we get here again.
    m_bFinished = false;
    if (!Start()) {
        // Without its thread the player would never move on nor notice the end: not a start.
        qCDebug(lcDiagnostics, "---vorm--- StartPlayback-Start-failed");
        QRT_MutexLocker lock(m_mutex);
        EndStreamLocked();
        return false;
    }
    return true;
}

void CStreamPlayer::StopPlay()
{
    RunScope run(*this);
    if (m_curIndex.load() == -1) {
        // Nothing open; a thread that ended by itself is reaped so that the next start can run.
        Stop();
        return;
    }
    if (m_bSyncMember.load() && m_bSyncJoined.load()) {
        m_port.LeaveSyncGroup();
        m_bSyncJoined = false;
    }
    Stop(); // joins the thread; no lock held meanwhile
    QRT_MutexLocker lock(m_mutex);
    StopRecordIfOn();
    EndStreamLocked();
}

void CStreamPlayer::Reset()
{
    StopPlay();
}

bool CStreamPlayer::SeekByTime(qint64 time)
{
    RunScope run(*this);
    std::unique_lock<std::mutex> change(m_changeLock); // after the step's opening of the next file
    m_mutex.Lock();
    if (m_curIndex.load() == -1 || time < 0) {
        m_mutex.Unlock();
        return false;
    }
    // The frames from the key frame up to the requested second are decoded, not shown.
    if (LocateFileAndPlay(time, time)) {
        m_mutex.Unlock();
        return true;
    }
    m_mutex.Unlock();
    change.unlock();
    Stop(); // the thread's step may be waiting for the locks we just released
    QRT_MutexLocker lock(m_mutex);
    StopRecordIfOn();
    EndStreamLocked();
    return false;
}

qint64 CStreamPlayer::GetCurrentTime()
{
    // No m_mutex: the pane's timer asks on the GUI thread, and a step may hold the mutex through
    // the opening of the next file. The port's time is read without a lock.
    if (m_curIndex.load() == -1)
        return -1;
    return m_port.GetCurrentTime();
}

bool CStreamPlayer::LocateFileAndPlay(qint64 time, qint64 showFrom, bool moveGroupClock)
{
    marker("DragStartPos");
    FilePos pos;
    if (!FindFileAndPos(pos, m_files, time)) {
        qCDebug(lcDiagnostics, "--vorm-- StreamPlayer-FindFileAndPos failed");
        m_status = StatusOpenFailed;
        return false;
    }
    marker("DragEndPos");
    std::shared_ptr<CSingleFile> file(m_files[std::size_t(pos.index)]->CopyWithRange(pos.pos, -1));
    SetCurrentFile(file);
    marker("DragStartGetStreamAndPlayFile");
    {
        QRT_MutexLocker lock(m_headerLock);
        m_showFromTime = showFrom;
        m_showFromMovesGroup = moveGroupClock;
        m_headerRefused = false; // a refusal in the stream left behind is no fault of the new place
    }
    const bool opened = GetStreamAndPlayFile(file);
    {
        QRT_MutexLocker lock(m_headerLock);
        m_showFromTime = -1; // the next file of the list plays from its start
    }
    if (!opened) {
        qCDebug(lcDiagnostics, "---vorm--- LocateFileAndPlay-GetStreamAndPlayFile-failed");
        return false;
    }
    marker("DragEndGetStreamAndPlayFile");
    m_curIndex = pos.index;
    return true;
}

bool CStreamPlayer::GetStreamAndPlayFile(const std::shared_ptr<CSingleFile>& file)
{
    if (!file)
        return false;
    // A delivering thread blocked on a full player buffer gives up, so the old stream can stop.
    m_port.SetStopInput(true);
    m_port.ResetSourceBuffer();

    QRT_SEM sem = nullptr;
    {
        QRT_MutexLocker lock(m_headerLock);
        m_streamLive = false;
        if (m_headerSem) {
            QRT_SemDestroy(m_headerSem);
            m_headerSem = nullptr;
        }
        if (QRT_SemCreate(&sem, 0) == -1)
            return false;
        m_headerSem = sem;
        SetPositioning(true);
    }

    if (!m_source.GetStreamByFile(file->m_fileName.c_str())) {
        SetPositioning(false);
        m_status = StatusOpenFailed;
        RemoveHeaderWait();
        return false;
    }

    const QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(quint32(file->m_startTime)));
    marker("DragStartSetPosByTime");
    const bool moved = m_source.SetPosByTime(start.date().year(), start.date().month(), start.date().day(),
                                             start.time().hour(), start.time().minute(), start.time().second());
    marker("DragEndSetPosByTime");
    if (!moved) {
        RemoveHeaderWait();
        SetPositioning(false); // a held header now finds no wait and is dropped
        m_status = StatusOpenFailed;
        return false;
    }
    SetPositioning(false); // lets a held header through

    if (QRT_SemTimedWait(sem, kHeaderWaitMs) != 0) {
        qCDebug(lcDiagnostics) << "kex this:" << static_cast<void*>(this);
        // The source stops before the wait is given up: a header still on its way is either in
        // (and its port is closed here) or never comes.
        CloseStream();
        RemoveHeaderWait();
        return false;
    }
    RemoveHeaderWait();
    if (!m_port.IsOpen())
        return false;
    m_streamLive = true;
    m_bFinished = false;
    m_status = StatusOk;
    return true;
}

void CStreamPlayer::RemoveHeaderWait()
{
    QRT_MutexLocker lock(m_headerLock);
    if (m_headerSem) {
        QRT_SemDestroy(m_headerSem);
        m_headerSem = nullptr;
    }
}

void CStreamPlayer::SetPositioning(bool on)
{
    // Under the lock the held header waits with: it cannot miss the end of the move.
    std::lock_guard<std::mutex> lock(m_positionLock);
    m_positioning = on;
    if (!on)
        m_positionWake.notify_all();
}

void CStreamPlayer::CloseStream()
{
    m_streamLive = false;
    SetPositioning(false);
    m_port.SetStopInput(true);
    m_source.Stop();
    m_port.Close();
}

void CStreamPlayer::EndStreamLocked()
{
    CloseStream();
    m_speedLevel = 0;
    m_curIndex = -1;
}

void CStreamPlayer::StopRecordIfOn()
{
    if (m_bRecording.load()) {
        m_port.StopClip();
        m_bRecording = false;
    }
}

void CStreamPlayer::StreamCallback(int handle, int type, unsigned char* data, int length, void* user)
{
    (void)handle;
    if (!data || !user)
        return;
    auto* self = static_cast<CStreamPlayer*>(user);
    try {
        if (type == 1) {
            self->InputStreamData(data, length, true);
        } else if (type == 2) {
            // A block no open stream takes is dropped: why the port is closed is the player's status.
            if (self->m_targetWindow.load() && !self->m_positioning.load())
                static_cast<void>(self->m_port.InputData(data, length));
        }
    } catch (...) {
        // A clip write failure: the block is lost for the clip, playback goes on.
    }
}

void CStreamPlayer::InputStreamData(const unsigned char* data, int length, bool header)
{
    if (!header || !m_targetWindow.load())
        return;
    if (length < int(sizeof(StreamHeader)))
        return;
    StreamHeader copy;
    std::memcpy(&copy, data, sizeof copy);

    // The header is held until the stream has been moved to its time: the library delivers no
    // block before its header returns, so none comes from the wrong place, and a short recording
    // cannot have been delivered to its end before the move.
    {
        std::unique_lock<std::mutex> lock(m_positionLock);
        m_positionWake.wait_for(lock, std::chrono::milliseconds(kHeaderWaitMs),
                                [this] { return !m_positioning.load(); });
    }

    QRT_MutexLocker lock(m_headerLock);
    if (m_headerSem) {
        // ShowFrom fails only without an open stream, which the header has just opened.
        if (OpenPortOnHeader(copy, length) && m_showFromTime >= 0)
            static_cast<void>(m_port.ShowFrom(m_showFromTime, m_showFromMovesGroup));
        qCDebug(lcDiagnostics) << "kex this: " << static_cast<void*>(this);
        QRT_SemPost(m_headerSem);
        return;
    }
    // A header in the middle of the stream being played: the same one changes nothing, another
    // one reopens the port on the fly.
    if (!m_streamLive.load() || m_port.IsSameHeader(&copy))
        return;
    // The old stream is closed by now: a header the port refuses ends the playing as a failed
    // read, not as a picture frozen until the stream ends.
    const bool opened = OpenPortOnHeader(copy, length);
    std::function<void(bool)> hook;
    {
        std::lock_guard<std::mutex> hookLock(g_hookLock);
        hook = g_midStreamHeader;
    }
    if (hook)
        hook(opened);
    if (!opened)
        m_headerRefused = true;
}

bool CStreamPlayer::OpenPortOnHeader(const StreamHeader& header, int length)
{
    const int level = m_port.GetSpeedLevel();
    if (!m_port.OpenStream(&header, length, m_targetWindow.load()))
        return false;
    if (m_bSyncMember.load()) {
        m_port.JoinSyncGroup();
        m_bSyncJoined = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_drawLock);
        if (m_drawFn)
            m_port.RegisterDrawFun(m_drawFn, m_drawUser);
    }
    m_port.SetSpeed(level);
    return true;
}

bool CStreamPlayer::OnThreadLoop()
{
    std::unique_lock<std::mutex> change(m_changeLock);
    m_mutex.Lock();
    int pos = m_source.GetPos();
    bool drained = false;
    bool refused = false;
    {
        // A refused header closes the port before the refusal is marked, both under this lock: read
        // apart, the closed port would pass for a drained one and the refusal would be lost.
        QRT_MutexLocker lock(m_headerLock);
        drained = m_port.GetSourceBufferRemain() == 0;
        refused = m_headerRefused.exchange(false);
    }
    if (refused || (pos == kPosDone && drained && EndedBeforeItsRecord()))
        pos = kPosFailed;
    if (pos == kPosDone && drained) {
        const int next = m_curIndex.load() + 1;
        if (next < int(m_files.size())) {
            m_curIndex = next;
            // The list's own element: the deleter leaves it to its owner.
            std::shared_ptr<CSingleFile> file(m_files[std::size_t(next)], [](CSingleFile*) {});
            SetCurrentFile(file);
            m_changingFile = true;
            m_mutex.Unlock();
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> hookLock(g_hookLock);
                hook = g_nextFileOpen;
            }
            if (hook)
                hook();
            const bool opened = GetStreamAndPlayFile(file);
            m_mutex.Lock();
            m_changingFile = false;
            ApplyKeptControlsLocked(opened);
            if (opened) {
                m_bFinished = false;
                m_mutex.Unlock();
                change.unlock();
                PauseOrStop(kLoopPauseMs);
                return true;
            }
            // A clip being recorded is left to the pane, which stops it when it sees the status.
            // The status goes first: whoever sees the index drop to -1 must also see why.
            m_status = StatusOpenFailed;
            EndStreamLocked();
            m_mutex.Unlock();
            return false;
        }
        StopRecordIfOn();
        CloseStream();
        m_bFinished = true;
        m_curIndex = -1;
        m_speedLevel = 0;
        m_mutex.Unlock();
        return false;
    }
    if (pos == kPosFailed) {
        StopRecordIfOn();
        CloseStream();
        m_status = StatusReadFailed;
        m_curIndex = -1;
        m_speedLevel = 0;
        m_mutex.Unlock();
        return false;
    }
    m_mutex.Unlock();
    change.unlock();
    PauseOrStop(kLoopPauseMs);
    return true;
}

bool CStreamPlayer::KeepControlLocked(Control what, int value)
{
    m_keptControls.push_back({what, value});
    return true;
}

void CStreamPlayer::ApplyKeptControlsLocked(bool opened)
{
    if (m_keptControls.empty())
        return;
    for (const KeptControl& kept : m_keptControls) {
        if (kept.what == Control::LeaveGroup) {
            // Also when the file failed: the port's group is left whatever becomes of its stream.
            if (m_bSyncJoined.load()) {
                m_port.LeaveSyncGroup();
                m_bSyncJoined = false;
            }
            continue;
        }
        if (!opened)
            continue;
        bool done = false;
        switch (kept.what) {
        case Control::Pause:
            done = m_port.Pause(kept.value != 0);
            break;
        case Control::PlayNormal:
            done = m_port.PlayNormal();
            break;
        case Control::Fast:
            done = m_port.Fast();
            break;
        case Control::Slow:
            done = m_port.Slow();
            break;
        case Control::SetSpeed:
            m_port.SetSpeed(kept.value);
            done = m_port.GetSpeedLevel() == kept.value;
            break;
        case Control::OneByOne:
            done = m_port.OneByOne();
            break;
        case Control::OneByOneBack:
            done = m_port.OneByOneBack();
            break;
        case Control::LeaveGroup:
            break;
        }
        if (!done) {
            static const char* const names[] = {"pause", "normal play", "fast",          "slow",
                                                "speed", "next frame",  "previous frame"};
            qCDebug(lcDiagnostics) << "---vorm--- the new file's port refused the" << names[int(kept.what)]
                                   << "asked for while it opened";
        }
    }
    m_keptControls.clear();
    if (opened)
        m_speedLevel = m_port.GetSpeedLevel();
}

bool CStreamPlayer::EndedBeforeItsRecord()
{
    if (!m_bBackup.load())
        return false; // a recorder disk reports its read errors itself
    const std::shared_ptr<CSingleFile> file = GetCurrentFile();
    const qint64 shown = m_port.GetCurrentTime();
    if (!file || shown < 0)
        return false;
    // The last frame shown lags the stream's end a little; above normal speed only key frames may
    // be shown, so the last of them can lie a whole group of pictures before the end.
    const qint64 slackSeconds = m_port.GetSpeedLevel() > 0 ? 10 : 2;
    return shown + slackSeconds < qint64(file->m_endTime);
}

bool CStreamPlayer::Pause(bool pause)
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile)
        return KeepControlLocked(Control::Pause, pause ? 1 : 0);
    return m_port.Pause(pause);
}

bool CStreamPlayer::PlayNormal()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        m_speedLevel = 0;
        return KeepControlLocked(Control::PlayNormal);
    }
    if (!m_port.PlayNormal())
        return false;
    m_speedLevel = 0;
    return true;
}

bool CStreamPlayer::Fast()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        // The next file's port opens at the level the speed has now (see OpenPortOnHeader).
        if (m_speedLevel.load() >= 3)
            return false;
        ++m_speedLevel;
        return KeepControlLocked(Control::Fast);
    }
    if (!m_port.Fast())
        return false;
    m_speedLevel = m_port.GetSpeedLevel();
    return true;
}

bool CStreamPlayer::Slow()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        if (m_speedLevel.load() <= -3)
            return false;
        --m_speedLevel;
        return KeepControlLocked(Control::Slow);
    }
    if (!m_port.Slow())
        return false;
    m_speedLevel = m_port.GetSpeedLevel();
    return true;
}

int CStreamPlayer::SetSpeed(int level)
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        if (level < -3 || level > 3)
            return 0;
        const int steps = level - m_speedLevel.load();
        m_speedLevel = level;
        static_cast<void>(KeepControlLocked(Control::SetSpeed, level));
        return steps;
    }
    const int steps = m_port.SetSpeed(level);
    if (steps != 0)
        m_speedLevel = level;
    return steps;
}

bool CStreamPlayer::OneByOne()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        m_speedLevel = 0;
        return KeepControlLocked(Control::OneByOne);
    }
    if (!m_port.OneByOne())
        return false;
    m_speedLevel = 0;
    return true;
}

bool CStreamPlayer::OneByOneBack()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile)
        return KeepControlLocked(Control::OneByOneBack);
    return m_port.OneByOneBack();
}

bool CStreamPlayer::RefreshPlay()
{
    return m_port.RefreshPlay();
}

bool CStreamPlayer::SetDisplayRegion(float left, float top, float right, float bottom)
{
    return m_port.SetDisplayRegion(left, top, right, bottom);
}

void CStreamPlayer::SetDrawCallback(VexoDrawFun fn, void* user)
{
    std::lock_guard<std::mutex> lock(m_drawLock);
    if (fn == m_drawFn && user == m_drawUser)
        return;
    m_drawFn = fn;
    m_drawUser = user;
    m_port.RegisterDrawFun(fn, user);
}

bool CStreamPlayer::EnterSyncGroup()
{
    QRT_MutexLocker lock(m_mutex);
    m_bSyncMember = true;
    return true;
}

bool CStreamPlayer::LeaveSyncGroup()
{
    QRT_MutexLocker lock(m_mutex);
    if (m_changingFile) {
        // The header may be joining the reopened port to the group right now.
        m_bSyncMember = false;
        return KeepControlLocked(Control::LeaveGroup);
    }
    if (m_bSyncMember.load() && m_bSyncJoined.load()) {
        m_port.LeaveSyncGroup();
        m_bSyncJoined = false;
    }
    m_bSyncMember = false;
    return true;
}

bool CStreamPlayer::Capture()
{
    return m_port.Capture(GetCurrentFile());
}

bool CStreamPlayer::IsRecording() const
{
    return m_bRecording.load() && m_port.IsClipOn();
}

bool CStreamPlayer::StartRecord(qint64 time)
{
    if (IsRecording())
        return true;
    if (!m_port.StartClip(time, GetCurrentFile()))
        return false;
    m_bRecording = true;
    return true;
}

void CStreamPlayer::StopRecord()
{
    StopRecordIfOn();
}

} // namespace ZEM_KVN
