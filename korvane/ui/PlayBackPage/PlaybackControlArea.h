// The playback page's view: the playback window above the control bar, wired together. The main
// window and the search panel reach the playback through it.
#pragma once

#include <QModelIndex>
#include <QWidget>
#include <ctime>

class PlayControlBar;
class PlaybackWindow;
class SearchBarWidget;
class VideoTimeSliderWidget;

class PlaybackControlArea : public QWidget
{
    Q_OBJECT

public:
    explicit PlaybackControlArea(QWidget* parent = nullptr);

    void setSearchBar(SearchBarWidget* searchBar);
    void setTimeSliderWidget(VideoTimeSliderWidget* timeSlider);
    void connectTimeUpdate();
    void releaseAll();
    bool stopAllPlayback();
    bool hasOpenChannels() const;

    PlaybackWindow* playbackWindow() const { return m_pPlaybackWindow; }
    PlayControlBar* controlBar() const { return m_pControlBar; }

public slots:
    void onVideoTimeClicked(int index, time_t currentTime);
    void onVideoTimeDrag(time_t currentTime);
    void onDoubleClickedPlay(QModelIndex index);

private:
    void initConnect();

    PlaybackWindow* m_pPlaybackWindow = nullptr;
    PlayControlBar* m_pControlBar = nullptr;
};
