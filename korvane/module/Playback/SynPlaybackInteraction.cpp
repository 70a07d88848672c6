#include "SynPlaybackInteraction.h"

#include <QMetaType>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Lock order: the group mutex, then a member player's mutex. The group's thread takes the group
// mutex only to read the first member's time; it is never held while that thread sleeps or is
// stopped. The GUI thread never joins the group's thread: out of sync it waits for the next
// StartSync, and only the group's destructor stops and joins it.

namespace ZEM_KVN {
namespace {

std::mutex g_hookLock;
std::atomic<bool> g_hasStepHook{false};
std::function<void()> g_stepHook;

} // namespace

void SynPlaybackInteraction::setStepHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hasStepHook = static_cast<bool>(hook);
    g_stepHook = std::move(hook);
}

SynPlaybackInteraction::SynPlaybackInteraction()
{
    RegisterTimeType();
}

SynPlaybackInteraction::~SynPlaybackInteraction()
{
    try {
        StopSync();
        Stop();
        ClearInteractions();
    } catch (...) {
    }
}

void SynPlaybackInteraction::RegisterTimeType()
{
    QMetaType::registerNormalizedTypedef("time_t", QMetaType::LongLong);
}

bool SynPlaybackInteraction::HasStream(CPlayBackInteraction* member)
{
    return member && member->GetPlayer().GetCurrentIndex() != -1;
}

bool SynPlaybackInteraction::EveryPlayerWithStream(const std::function<bool(CStreamPlayer&)>& step)
{
    QRT_MutexLocker lock(m_mutex);
    bool ok = true;
    for (CPlayBackInteraction* member : m_members) {
        if (HasStream(member) && !step(member->GetPlayer()))
            ok = false;
    }
    return ok;
}

CPlayBackInteraction* SynPlaybackInteraction::FirstWithStream()
{
    for (CPlayBackInteraction* member : m_members) {
        if (HasStream(member))
            return member;
    }
    return nullptr;
}

bool SynPlaybackInteraction::SetInteractions(std::vector<CPlayBackInteraction*> members)
{
    QRT_MutexLocker lock(m_mutex);
    m_members = std::move(members);
    for (CPlayBackInteraction* member : m_members) {
        if (member)
            member->GetPlayer().EnterSyncGroup();
    }
    return true;
}

bool SynPlaybackInteraction::AddInteraction(CPlayBackInteraction* member)
{
    if (!member)
        return false;
    QRT_MutexLocker lock(m_mutex);
    if (std::find(m_members.begin(), m_members.end(), member) != m_members.end())
        return false;
    m_members.push_back(member);
    member->GetPlayer().EnterSyncGroup();
    return true;
}

void SynPlaybackInteraction::RemoveInteraction(CPlayBackInteraction* member)
{
    if (!member)
        return;
    QRT_MutexLocker lock(m_mutex);
    const auto it = std::find(m_members.begin(), m_members.end(), member);
    if (it == m_members.end())
        return;
    member->GetPlayer().LeaveSyncGroup();
    m_members.erase(it);
}

void SynPlaybackInteraction::ForgetInteraction(CPlayBackInteraction* member)
{
    QRT_MutexLocker lock(m_mutex);
    m_members.erase(std::remove(m_members.begin(), m_members.end(), member), m_members.end());
}

void SynPlaybackInteraction::ClearInteractions()
{
    QRT_MutexLocker lock(m_mutex);
    m_members.clear();
}

void SynPlaybackInteraction::Reset()
{
    StopSync();
    ClearInteractions();
}

std::vector<CPlayBackInteraction*> SynPlaybackInteraction::GetInteractions()
{
    QRT_MutexLocker lock(m_mutex);
    return m_members;
}

bool SynPlaybackInteraction::StartSync()
{
    m_bSyncOn = true;
    bool hasMembers = false;
    {
        QRT_MutexLocker lock(m_mutex);
        hasMembers = !m_members.empty();
    }
    if (hasMembers)
        PlayNormal();
    if (IsThreadRunning()) {
        Wake(); // the thread kept since the last stop
        return true;
    }
    // Without its thread the group keeps no common time: it is not synchronous then.
    if (!Start()) {
        StopSync(); // the members leave the group again
        return false;
    }
    return true;
}

bool SynPlaybackInteraction::StopSync()
{
    if (!m_bSyncOn)
        return false;
    {
        QRT_MutexLocker lock(m_mutex);
        for (CPlayBackInteraction* member : m_members) {
            if (member)
                member->GetPlayer().LeaveSyncGroup();
        }
        m_members.clear();
        m_bSyncOn = false;
    }
    // No join: the thread may be in its step (or not yet run on a loaded machine); it finds the
    // group off and waits.
    return true;
}

// Members restart in parallel: each waits for its own stream and key frame, so one after the
// other the last would start many times later. One member's failure stops neither the others nor
// the group. The group lock stays held so that the members cannot change meanwhile; the workers
// take only their own players' locks (group, then player, is the lock order).
void SynPlaybackInteraction::InParallelLocked(const std::function<bool(CPlayBackInteraction*)>& take,
                                              const std::function<void(CPlayBackInteraction*)>& step)
{
    std::vector<std::thread> workers;
    for (CPlayBackInteraction* member : m_members) {
        if (!member || !take(member))
            continue;
        try {
            workers.emplace_back([member, &step] { step(member); });
        } catch (const std::system_error&) {
            step(member); // no thread to spare: this member in turn
        }
    }
    for (std::thread& worker : workers)
        worker.join();
}

bool SynPlaybackInteraction::SeekByTime(qint64 time)
{
    QRT_MutexLocker lock(m_mutex);
    if (!m_bSyncOn)
        return false;
    // A member that cannot go there ends its stream (CStreamPlayer::SeekByTime); the others go on.
    InParallelLocked([](CPlayBackInteraction*) { return true; },
                     [time](CPlayBackInteraction* member) { static_cast<void>(member->SeekByTime(time)); });
    m_bPaused = false;
    m_bPauseAll = false;
    m_bSingleFrame = false;
    return true;
}

std::set<CPlayBackInteraction*> SynPlaybackInteraction::RestartAt(qint64 time,
                                                                   const std::map<CPlayBackInteraction*, HWND>& windows)
{
    std::set<CPlayBackInteraction*> restarted;
    std::mutex restartedLock;
    QRT_MutexLocker lock(m_mutex);
    InParallelLocked([&windows](CPlayBackInteraction* member) { return windows.count(member) != 0; },
                     [&](CPlayBackInteraction* member) {
                         if (member->StartPlayback(windows.at(member), time, true)) {
                             std::lock_guard<std::mutex> guard(restartedLock);
                             restarted.insert(member);
                         }
                     });
    m_bPaused = false;
    m_bPauseAll = false;
    m_bSingleFrame = false;
    return restarted;
}

bool SynPlaybackInteraction::PlayNormal()
{
    QRT_MutexLocker lock(m_mutex);
    bool ok = true;
    for (CPlayBackInteraction* member : m_members) {
        if (!HasStream(member))
            continue;
        member->SetSingleFrame(false);
        member->SetPaused(false);
        if (member->GetPlayer().PlayNormal())
            member->SetPlaying(true);
        else
            ok = false;
    }
    m_bPaused = false;
    m_bPauseAll = false;
    m_bSingleFrame = false;
    return ok;
}

bool SynPlaybackInteraction::Pause(bool pause)
{
    QRT_MutexLocker lock(m_mutex);
    bool ok = true;
    for (CPlayBackInteraction* member : m_members) {
        if (!HasStream(member))
            continue;
        if (member->GetPlayer().Pause(pause)) {
            member->SetPaused(pause);
            member->SetPlaying(!pause);
        } else {
            ok = false;
        }
    }
    m_bPaused = pause;
    m_bPauseAll = pause;
    if (pause)
        m_bSingleFrame = false;
    return ok;
}

bool SynPlaybackInteraction::Fast()
{
    return EveryPlayerWithStream([](CStreamPlayer& player) { return player.Fast(); });
}

bool SynPlaybackInteraction::Slow()
{
    return EveryPlayerWithStream([](CStreamPlayer& player) { return player.Slow(); });
}

bool SynPlaybackInteraction::SetSpeed(int level)
{
    // A member already at that level answers 0 too, and counts as a failure.
    return EveryPlayerWithStream([level](CStreamPlayer& player) { return player.SetSpeed(level) != 0; });
}

bool SynPlaybackInteraction::SingleFrame()
{
    QRT_MutexLocker lock(m_mutex);
    std::vector<qint64> times;
    qint64 earliest = -1;
    for (CPlayBackInteraction* member : m_members) {
        const qint64 t = member ? member->GetPlayer().GetCurrentTime() : -1;
        times.push_back(t);
        if (t != -1 && (earliest == -1 || t < earliest))
            earliest = t;
    }
    bool ok = true;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        CPlayBackInteraction* member = m_members[i];
        if (!member)
            continue;
        CStreamPlayer& player = member->GetPlayer();
        const bool known = times[i] != -1;
        // Taken on the low 32 bits, as the times travel elsewhere.
        const quint32 ahead = quint32(times[i]) - quint32(earliest);
        if (known && ahead <= 1 && HasStream(member)) {
            if (player.OneByOne()) {
                member->SetSingleFrame(true);
                member->SetPlaying(false);
            } else {
                member->SetSingleFrame(false);
                ok = false;
            }
        } else if (player.Pause(true)) {
            member->SetPaused(true);
            member->SetPlaying(false);
        }
    }
    m_bPaused = true;
    m_bPauseAll = false;
    m_bSingleFrame = true;
    return ok;
}

qint64 SynPlaybackInteraction::GetCurrentTime()
{
    QRT_MutexLocker lock(m_mutex);
    CPlayBackInteraction* first = FirstWithStream();
    return first ? first->GetPlayer().GetCurrentTime() : 0;
}

int SynPlaybackInteraction::GetSpeed()
{
    // Written only on the GUI thread, which is the one asking.
    CPlayBackInteraction* first = FirstWithStream();
    return first ? first->GetPlayer().GetSpeedLevel() : 0;
}

bool SynPlaybackInteraction::HasOpenInteraction()
{
    return FirstWithStream() != nullptr;
}

void SynPlaybackInteraction::SetPlayState(bool paused, bool pauseAll, bool singleFrame)
{
    m_bPaused = paused;
    m_bPauseAll = pauseAll;
    m_bSingleFrame = singleFrame;
}

bool SynPlaybackInteraction::OnThreadLoop()
{
    if (!m_bSyncOn.load()) {
        PauseUntil([this] { return m_bSyncOn.load(); });
        return true;
    }
    if (g_hasStepHook.load()) {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(g_hookLock);
            hook = g_stepHook;
        }
        if (hook)
            hook();
    }
    // 0 (no member has a stream) and -1 (no frame shown yet) are no times: the time bar would
    // take them as 1970 and jump out of its days. A step that ran on past a stop reports nothing.
    const qint64 t = GetCurrentTime();
    if (t > 0 && m_bSyncOn.load())
        emit signalCurrentTime(time_t(t));
    PauseOrStop(kTimePeriodMs);
    return true;
}

} // namespace ZEM_KVN
