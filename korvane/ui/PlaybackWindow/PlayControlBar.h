// The strip of buttons under the playback grid. It only emits what the user asks for; after every
// command the playback window hands it the session, from which it redraws its buttons.
#pragma once

#include <tolvaro/Widget.h>

#include <memory>

namespace Ui {
class PlayControlBar;
}
class LayoutMenu;
class QToolButton;

class PlayControlBar : public zemui::Widget
{
    Q_OBJECT

public:
    explicit PlayControlBar(QWidget* parent = nullptr);
    ~PlayControlBar() override;

    LayoutMenu* layoutMenu() const { return m_pLayoutMenu; }
    QToolButton* layoutButton(int split) const;

    // The pictures of the speed levels -3..3.
    static QString speedPicture(int level);

signals:
    void oneScreenSplit();
    void fourScreenSplit();
    void nineScreenSplit();
    void sixteenScreenSplit();
    void signalFullScreen();
    void signalPlayTitle();
    void signalPlayAll();
    void signalPauseAll();
    void signalRestoreAll();
    void signalCloseAll();
    void signalPlay();
    void signalStop();
    void signalSync();
    void signalUnSync();
    void signalFast();
    void signalSlow();
    void signalFrame();
    void signalVoiceState(bool state);
    void signalVoiceValue(int value);

public slots:
    void onLayout();
    void onControlBtnState(int id, void* ptr);

private:
    void initConnect();
    void setEnabledStates(bool start, bool stop, bool frame, bool slow, bool fast, bool sync, bool unsync,
                          bool sound);
    // The enabled states, and the disabled pictures of start and sound when they are off.
    void setButtons(bool start, bool stop, bool frame, bool slow, bool fast, bool sync, bool unsync,
                    bool sound);
    void setSpeed(int level);
    void setPlayPicture(const QString& path);

    std::unique_ptr<Ui::PlayControlBar> ui;
    QToolButton* m_pOneWindowBtn = nullptr;
    QToolButton* m_pFourWindowBtn = nullptr;
    QToolButton* m_pNineWindowBtn = nullptr;
    QToolButton* m_pSixteenWindowBtn = nullptr;
    LayoutMenu* m_pLayoutMenu = nullptr;
};
