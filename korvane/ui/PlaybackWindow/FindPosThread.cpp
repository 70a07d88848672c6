#include "PlaybackWindow/FindPosThread.h"

#include "PlaybackWindow/SinglePlaybackWindow.h"

void FindPosThread::setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                            const QMap<int, SinglePlaybackWindow*>& panes, qint64 time)
{
    m_objects = objects;
    m_windows.clear();
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        if (it.value())
            m_windows.insert(it.key(), it.value()->videoWinId());
    }
    m_time = time;
    m_result.clear();
}

void FindPosThread::run()
{
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (!it.value() || !m_windows.contains(it.key()))
            continue;
        if (it.value()->StartPlayback(m_windows.value(it.key()), m_time))
            m_result.insert(it.key(), true);
    }
}
