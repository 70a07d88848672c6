// The worker of a seek or of opening panes: (re)starts playback objects while the GUI thread goes on
// with its events behind the busy dialog. The members of a synchronous group restart all at once
// through the group; other objects start all at once on threads of their own. Reused for every
// seek and opening of its playback window.
#pragma once

#include "Playback/PlayBackInteraction.h"

#include <QMap>
#include <QThread>

#include <functional>

class SinglePlaybackWindow;

namespace ZEM_KVN {
class SynPlaybackInteraction;
}

class FindPosThread : public QThread
{
    Q_OBJECT

public:
    FindPosThread() = default;

    // GUI thread, before start(): the objects to restart by pane number, their panes and the time;
    // clears the result. The panes' video window handles are taken here, on the GUI thread, so that
    // run() never touches a widget. With a group, its members among the objects restart together
    // and move the group's clock to the time.
    void setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                 const QMap<int, SinglePlaybackWindow*>& panes, qint64 time,
                 ZEM_KVN::SynPlaybackInteraction* group = nullptr);
    // Each object from its own time (pane number -> time), none through a group. moveGroupClock: a
    // member of the synchronous group moves the group's clock (else it catches up with it).
    void setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                 const QMap<int, SinglePlaybackWindow*>& panes, const QMap<int, qint64>& times,
                 bool moveGroupClock);
    // Pane number to true for every restart that succeeded; read once signalDone has come.
    QMap<int, bool> result() const { return m_result; }
    // Tests only: called on the thread before it restarts anything, so that a test can hold a
    // restart there while it acts. Empty (the default) in the product.
    static void setBeforeRestartHook(std::function<void()> hook);

signals:
    // The last thing run() does, after the result is written: the GUI thread takes it queued and
    // never has to wait for the thread.
    void signalDone();

protected:
    void run() override;

private:
    void takeWindows(const QMap<int, SinglePlaybackWindow*>& panes);

    QMap<int, ZEM_KVN::CPlayBackInteraction*> m_objects;
    QMap<int, HWND> m_windows;
    QMap<int, qint64> m_times;
    qint64 m_time = 0;
    bool m_moveGroupClock = true;
    ZEM_KVN::SynPlaybackInteraction* m_group = nullptr;
    QMap<int, bool> m_result;
};
