// The playback page as the main window builds it: the search panel on the left (named and as wide
// as there), the control area (playback window over the control bar) on the right, the time bar
// beneath, wired in the main window's order.
#pragma once

#include <QWidget>

class PlaybackControlArea;
class SearchBarWidget;
class VideoTimeSliderWidget;

class PageHarness : public QWidget
{
    Q_OBJECT

public:
    explicit PageHarness(QWidget* parent = nullptr);
    // Releases every pane first, as the main window does before it closes.
    ~PageHarness() override;

    SearchBarWidget* searchBar() const { return m_pSearchBar; }
    PlaybackControlArea* controlArea() const { return m_pControlArea; }
    VideoTimeSliderWidget* timeBar() const { return m_pTimeBar; }

    static constexpr int kTimeBarHeight = 157;
    static constexpr int kSearchBarWidth = 270;

    // Puts the program's look on the running application as the program does: the application
    // shell loads the resource and style plug-ins and applies the skin. False when a plug-in is
    // missing (the page then shows without pictures or skin).
    static bool useProgramLook(int& argc, char** argv);

private:
    SearchBarWidget* m_pSearchBar = nullptr;
    PlaybackControlArea* m_pControlArea = nullptr;
    VideoTimeSliderWidget* m_pTimeBar = nullptr;
};
