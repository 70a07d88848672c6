// The worker of a seek: restarts playback objects at one time, one after another, while the GUI
// thread waits in the busy dialog. Reused for every seek of its playback window.
#pragma once

#include "Playback/PlayBackInteraction.h"

#include <QMap>
#include <QThread>

class SinglePlaybackWindow;

class FindPosThread : public QThread
{
public:
    FindPosThread() = default;

    // GUI thread, before start(): the objects to restart by pane number, their panes and the time;
    // clears the result. The panes' video window handles are taken here, on the GUI thread, so that
    // run() never touches a widget.
    void setTask(const QMap<int, ZEM_KVN::CPlayBackInteraction*>& objects,
                 const QMap<int, SinglePlaybackWindow*>& panes, qint64 time);
    // Pane number to true for every restart that succeeded; read once the thread has finished.
    QMap<int, bool> result() const { return m_result; }

protected:
    void run() override;

private:
    QMap<int, ZEM_KVN::CPlayBackInteraction*> m_objects;
    QMap<int, HWND> m_windows;
    qint64 m_time = 0;
    QMap<int, bool> m_result;
};
