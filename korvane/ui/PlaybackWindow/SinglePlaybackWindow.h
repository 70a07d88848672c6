// One pane of the playback grid: a player frame that the playback window numbers 0 to 15.
// The pane's own behaviour lands with its branch; until then it keeps what the window and the
// session hand it, and plays nothing.
#pragma once

#include "PlayerFrame.h"

#include "EngineRecords.h"

#include <QString>
#include <ctime>

class PlaybackSession;

class SinglePlaybackWindow : public CPlayerFrame
{
    Q_OBJECT

public:
    explicit SinglePlaybackWindow(PlaybackSession* session = nullptr, QWidget* parent = nullptr)
        : CPlayerFrame(parent)
        , m_pSession(session)
    {
    }

    void setFrameName(const QString& name)
    {
        setObjectName(name);
        setSelected(false);
    }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void fitVideoArea(int) {}
    void setWindowName(const QString& name) { m_windowName = name; }
    QString windowName() const { return m_windowName; }
    void setChannel(const ZEM_KVN::CChannel& channel) { m_channel = channel; }
    void setChannelCaption(const QString& caption) { m_channelCaption = caption; }
    QString channelCaption() const { return m_channelCaption; }
    void setBackupMode(bool backup) { m_bBackupMode = backup; }
    bool isBackupMode() const { return m_bBackupMode; }
    void setTitleBarHidden(bool hidden) { m_bTitleHidden = hidden; }
    bool isTitleBarHidden() const { return m_bTitleHidden; }
    void refreshControls() { emit signalUpdateControlBar(m_index, m_pSession); }
    bool openAt(time_t) { return false; }
    void closeWindow() { m_channel = ZEM_KVN::CChannel(); }

signals:
    void signalSelected(int id);
    void signalAcceptDrop(int id);
    void signalUpdateControlBar(int id, void* ptr);
    void signalCurrentTime(time_t time);
    void signalDoubleClicked(int id);

public slots:
    bool onNormal() { return false; }
    void onPause() {}
    void onStop() {}
    void onCtrlSpeed(int) {}
    void onFast() {}
    void onSlow() {}
    void onSingleFrame() {}
    void onStartOrPause() {}
    bool onSetVoiceState(bool) { return false; }
    bool onSetVoiceValue(int) { return false; }

private:
    PlaybackSession* m_pSession = nullptr;
    ZEM_KVN::CChannel m_channel;
    QString m_windowName;
    QString m_channelCaption;
    int m_index = -1;
    bool m_bBackupMode = false;
    bool m_bTitleHidden = false;
};
