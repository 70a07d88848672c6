/*
 * Restarts playback objects away from the GUI thread and notes which panes succeeded. A caller
 * sets a task and starts the thread; run() then hands group members to the group in one call,
 * gives every other object a starter thread, joins those and signals the end. The task fields have
 * no lock, so a new task must wait until run() is over.
 */
#include "PlaybackWindow/FindPosThread.h"

#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::mutex g_hookLock;
std::function<void()> g_beforeRestart;

} // namespace

void FindPosThread::setBeforeRestartHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_beforeRestart = std::move(hook);
}

void FindPosThread::takeWindows(const QMap<int, SinglePlaybackWindow*>& panes)
{
    m_windows.clear();
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        // A pane without a window gets no handle, and run() passes over objects that have none.
        if (it.value())
            m_windows.insert(it.key(), it.value()->videoWinId());
    }
    m_result.clear();
}

void FindPosThread::setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                            const QMap<int, SinglePlaybackWindow*>& panes, qint64 time,
                            ZEM_KVN::SynPlaybackInteraction* group)
{
    m_objects = objects;
    takeWindows(panes);
    // With no times by pane, the lookup in run() falls back to m_time for all of them.
    m_times.clear();
    m_time = time;
    m_moveGroupClock = true;
    m_group = group;
}

void FindPosThread::setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                            const QMap<int, SinglePlaybackWindow*>& panes, const QMap<int, qint64>& times,
                            bool moveGroupClock)
{
    m_objects = objects;
    takeWindows(panes);
    m_times = times;
    m_time = 0;
    m_moveGroupClock = moveGroupClock;
    // Without a group the member list in run() is empty, so each object starts on its own.
    m_group = nullptr;
}

void FindPosThread::run()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        // The hook is copied and called after the lock is released, so a hook that blocks does not
        // hold up setBeforeRestartHook().
        hook = g_beforeRestart;
    }
    if (hook)
        hook();
    QMap<int, ZEM_KVN::CPlayBackInteraction*> alone;
    std::map<ZEM_KVN::CPlayBackInteraction*, HWND> together;
    const std::vector<ZEM_KVN::CPlayBackInteraction*> members =
        m_group ? m_group->GetInteractions() : std::vector<ZEM_KVN::CPlayBackInteraction*>();
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (!it.value() || !m_windows.contains(it.key()))
            continue;
        if (std::find(members.begin(), members.end(), it.value()) != members.end())
            together.emplace(it.value(), m_windows.value(it.key()));
        else
            alone.insert(it.key(), it.value());
    }
    if (!together.empty()) {
        // An entry in together implies that m_group is set. The group answers by object, so the
        // loop below translates back to pane numbers.
        const std::set<ZEM_KVN::CPlayBackInteraction*> restarted = m_group->RestartAt(m_time, together);
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            if (restarted.count(it.value()))
                m_result.insert(it.key(), true);
        }
    }
    // Each start waits for its own stream and key frame: one after the other, the last pane would
    // start many times later than the first.
    std::mutex resultLock;
    auto startOne = [&](int pane, ZEM_KVN::CPlayBackInteraction* object) {
        if (object->StartPlayback(m_windows.value(pane), m_times.value(pane, m_time), m_moveGroupClock)) {
            // The lock covers the insert alone, which lets the starts overlap. A failed start
            // leaves no entry for its pane.
            std::lock_guard<std::mutex> lock(resultLock);
            m_result.insert(pane, true);
        }
    };
    std::vector<std::thread> starters;
    for (auto it = alone.cbegin(); it != alone.cend(); ++it) {
        try {
            starters.emplace_back(startOne, it.key(), it.value());
        } catch (const std::system_error&) {
            startOne(it.key(), it.value()); // no thread to spare: this one in turn
        }
    }
    // The starters use the mutex and maps by reference, so they must end before run() leaves or
    // the result is read.
    for (std::thread& starter : starters)
        starter.join();
    emit signalDone();
}
