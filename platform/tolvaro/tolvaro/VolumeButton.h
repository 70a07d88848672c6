// The sound button: its picture shows whether sound is on; a click opens a small panel with a sound
// switch and a volume slider (0..0xFFFF).
#pragma once

#include <QToolButton>

class QSlider;

namespace zemui {

class VolumeButton : public QToolButton
{
    Q_OBJECT
public:
    explicit VolumeButton(QWidget* parent = nullptr);

    void setOpenSoundIcon(const QString& path);
    void setCloseSoundIcon(const QString& path);
    void setWidgetOpenSoundIcon(const QString& path);
    void setWidgetCloseSoundIcon(const QString& path);
    // Shows the state without emitting anything.
    void setStateValue(bool soundOn, int value);

    bool isSoundOn() const { return m_soundOn; }
    int volumeValue() const { return m_value; }
    QWidget* panel() const { return m_panel; }
    QToolButton* panelSwitch() const { return m_switch; }
    QSlider* slider() const { return m_slider; }

signals:
    void SignalSoundOpened(bool opened);
    void SignalVolumeValueChanged(int value);

private:
    void showPanel();
    void onSwitchClicked();
    void onSliderMoved(int value);
    void updatePictures();

    bool m_soundOn = false;
    int m_value = 0x7FFF;
    QString m_openIcon;
    QString m_closeIcon;
    QString m_widgetOpenIcon;
    QString m_widgetCloseIcon;
    QWidget* m_panel = nullptr;
    QToolButton* m_switch = nullptr;
    QSlider* m_slider = nullptr;
};

} // namespace zemui
