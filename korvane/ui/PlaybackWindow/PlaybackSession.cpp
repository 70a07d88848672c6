#include "PlaybackSession.h"

#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "Playback/PlayBackInteraction.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

PlaybackSession::PlaybackSession()
    : m_pSynPlayback(new ZEM_KVN::SynPlaybackInteraction)
{
}

PlaybackSession::~PlaybackSession()
{
    delete m_pSynPlayback;
}

void PlaybackSession::setWindows(const QVector<SinglePlaybackWindow*>& panes)
{
    m_windows = panes;
}

SinglePlaybackWindow* PlaybackSession::window(int index) const
{
    if (index < 0 || index >= m_windows.size())
        return nullptr;
    return m_windows[index];
}

void PlaybackSession::selectWindow(int index)
{
    SinglePlaybackWindow* next = window(index);
    if (!next)
        return;
    SinglePlaybackWindow* previous = window(m_selectedWindow);
    if (previous == next)
        return;
    m_selectedWindow = index;
    if (previous)
        previous->setSelected(false);
    next->setSelected(true);
}

ZEM_KVN::CPlayBackInteraction* PlaybackSession::selectedInteraction() const
{
    return m_interactions.value(m_selectedWindow, nullptr);
}

std::vector<ZEM_KVN::CPlayBackInteraction*> PlaybackSession::interactions() const
{
    std::vector<ZEM_KVN::CPlayBackInteraction*> all;
    all.reserve(std::size_t(m_interactions.size()));
    for (auto it = m_interactions.cbegin(); it != m_interactions.cend(); ++it)
        all.push_back(it.value());
    return all;
}

time_t PlaybackSession::firstRecordTime(int window) const
{
    if (window < 0)
        return 0;
    const auto it = m_windowItems.constFind(uint(window));
    if (it == m_windowItems.cend() || it->isEmpty())
        return 0;
    time_t first = time_t(it->first().begin().toTime_t());
    for (const CDateTimePair& item : *it) {
        const time_t begin = time_t(item.begin().toTime_t());
        if (begin < first)
            first = begin;
    }
    return first;
}

bool PlaybackSession::isSyncRunning() const
{
    return m_pSynPlayback && m_pSynPlayback->IsSyncOn();
}

bool PlaybackSession::hasInteractions() const
{
    return !m_interactions.isEmpty();
}

void PlaybackSession::releaseWindow(int window)
{
    const auto it = m_interactions.find(window);
    if (it == m_interactions.end())
        return;
    ZEM_KVN::CPlayBackInteraction* interaction = it.value();
    if (m_pSynPlayback)
        m_pSynPlayback->RemoveInteraction(interaction);
    m_windowFiles.remove(window);
    m_windowItems.remove(uint(window));
    m_interactions.erase(it);
    delete interaction;
    if (m_pTimeSlider)
        m_pTimeSlider->clearRow(window);
}
