// The main window: a frameless window with the title bar on top, the page selector on the left and
// the playback, device-log and settings pages in a stack. It asks before the program exits.
#pragma once

#include <tolvaro/MainWindow.h>

#include <QMap>
#include <QPointer>
#include <memory>

class LogWidget;
class OperateSelWidget;
#include "PlayBackPage/PlaybackControlArea.h"
class QLayout;
class QStatusBar;
class SearchBarWidget;
class SettingWidget;
class TitleBar;
class VideoTimeSliderWidget;

namespace Ui {
class QKorvaneClass;
}

class Korvane : public zemui::MainWindow
{
    Q_OBJECT

public:
    // versionType 0 offers "Check Update" in the about menu (the shell's version type).
    explicit Korvane(QWidget* parent = nullptr, int versionType = 0);
    ~Korvane() override;

    QString aboutVersion() const;
    // Puts the widget into the layout of a page's position (page bits 0x1, 0x10, 0x100 or'ed with
    // 0x10000 whole/left, 0x1000000 top right, 0x10000000 bottom right); unknown keys place nothing.
    void placeWidget(int page, int position, QWidget* widget);
    int currentPage() const { return m_currentPage; }

    TitleBar* titleBar() const { return m_pTitleBar; }
    OperateSelWidget* operateSelWidget() const { return m_pOperateSel; }
    SearchBarWidget* searchBar() const { return m_pSearchBar; }
    PlaybackControlArea* playbackControlArea() const { return m_pControlArea; }
    VideoTimeSliderWidget* timeSlider() const { return m_pTimeSlider; }
    SettingWidget* settingWidget() const { return m_pSettingWidget; }
    LogWidget* logWidget() const { return m_pLogWidget; }
    QStatusBar* cornerStatusBar() const { return m_pStatusBar; }

signals:
    void signalGetHelp();
    void singalTabChanged();
    void signalCheckUpdate();

public slots:
    void onTabChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI(int versionType);
    void initConnect();

    std::unique_ptr<Ui::QKorvaneClass> ui;
    OperateSelWidget* m_pOperateSel = nullptr;
    TitleBar* m_pTitleBar = nullptr;
    QMap<int, QLayout*> m_placements;
    QStatusBar* m_pStatusBar = nullptr;
    VideoTimeSliderWidget* m_pTimeSlider = nullptr;
    QPointer<PlaybackControlArea> m_pControlArea;
    SettingWidget* m_pSettingWidget = nullptr;
    SearchBarWidget* m_pSearchBar = nullptr;
    LogWidget* m_pLogWidget = nullptr;
    int m_currentPage = 0;
};
