// The shared state of the multi-window playback view: which pane plays what, the panes themselves,
// the selected pane and the synchronous group. Panes never keep their playback object; they look it
// up here by pane number, so a pane without an entry has nothing to play.
#pragma once

#include "Playback/PlaybackReaper.h"
#include "TimeSlider/DateTimePair.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QVector>

#include <ctime>
#include <map>
#include <memory>
#include <vector>

class PlaybackWindow;
class SearchCondition;
class SinglePlaybackWindow;
class VideoTimeSliderWidget;

namespace ZEM_KVN {
class CPlayBackInteraction;
class CSingleFile;
class SynPlaybackInteraction;
} // namespace ZEM_KVN

class PlaybackSession
{
public:
    PlaybackSession();
    // Deletes the group. The playback objects must have been released before (releaseAll).
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    void setWindows(const QVector<SinglePlaybackWindow*>& panes);
    // Null when index is outside the pane vector.
    SinglePlaybackWindow* window(int index) const;
    // Moves the selected border to pane index; an index outside the panes or the selected one is ignored.
    void selectWindow(int index);
    ZEM_KVN::CPlayBackInteraction* selectedInteraction() const;
    // Every playback object in ascending pane order.
    std::vector<ZEM_KVN::CPlayBackInteraction*> interactions() const;
    // The earliest begin of the pane's time-bar items; 0 when it has none.
    time_t firstRecordTime(int window) const;
    bool isSyncRunning() const;
    bool hasInteractions() const;
    // Stops the pane's playback on the reaper's thread; the object no longer counts as playing
    // from now on, and its next start waits for the stop.
    void stopWindow(int window);
    // Drops the pane's playback object, files and items together and clears its time-bar row.
    // The object is stopped and deleted on the reaper's thread (its stop joins threads), its
    // files after it.
    void releaseWindow(int window);
    // Tests: waits until every stop and release handed to the reaper is done; false after timeoutMs.
    [[nodiscard]] bool waitForReaper(int timeoutMs);

    // Task k goes to pane firstWindow + k, as far as pane 15. The session takes every task and
    // its record files (or its share of them, see SearchCondition::m_filesOwner): an assigned task
    // lives as long as its pane's playback object, one that finds no pane is freed at once. 0 when
    // every task found a pane, -1 otherwise.
    int assignChannels(QVector<SearchCondition*> tasks, int firstWindow);
    // Drops everything of every pane and resets the time bar; the selection stays. The playback
    // objects go as in releaseWindow.
    void releaseAll();
    // Stores the record type and, when the type has one, the bar colour in a time-bar item.
    static void setRecordTypeBrush(int recordType, CDateTimePair* item, bool backupMode);

    PlaybackWindow* m_pPlaybackWindow = nullptr;
    ZEM_KVN::SynPlaybackInteraction* m_pSynPlayback = nullptr;
    QMap<int, std::vector<ZEM_KVN::CSingleFile*>> m_windowFiles;
    QMap<uint, QVector<CDateTimePair>> m_windowItems;
    QVector<SinglePlaybackWindow*> m_windows;
    QMap<int, ZEM_KVN::CPlayBackInteraction*> m_interactions;
    int m_selectedWindow = -1;
    QMutex m_mutex;
    // The playback window's time bar, set together with the back pointer; a guard, since the
    // time bar is not the session's.
    QPointer<VideoTimeSliderWidget> m_pTimeSlider;

private:
    // Keeps the record files of the pane's task (shared with the search panel's results, or the
    // task's own) until after its playback object, whose player reads them.
    std::map<int, std::shared_ptr<const void>> m_filesOwners;
    // Declared last: destroyed first, it has joined every thread of the objects released.
    ZEM_KVN::CPlaybackReaper m_reaper;
};
