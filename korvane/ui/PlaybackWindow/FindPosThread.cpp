#include "PlaybackWindow/FindPosThread.h"

#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

#include <algorithm>

void FindPosThread::setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                            const QMap<int, SinglePlaybackWindow*>& panes, qint64 time,
                            ZEM_KVN::SynPlaybackInteraction* group)
{
    m_objects = objects;
    m_windows.clear();
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        if (it.value())
            m_windows.insert(it.key(), it.value()->videoWinId());
    }
    m_time = time;
    m_group = group;
    m_result.clear();
}

void FindPosThread::run()
{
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
        const std::set<ZEM_KVN::CPlayBackInteraction*> restarted = m_group->RestartAt(m_time, together);
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            if (restarted.count(it.value()))
                m_result.insert(it.key(), true);
        }
    }
    for (auto it = alone.cbegin(); it != alone.cend(); ++it) {
        if (it.value()->StartPlayback(m_windows.value(it.key()), m_time))
            m_result.insert(it.key(), true);
    }
    emit signalDone();
}
