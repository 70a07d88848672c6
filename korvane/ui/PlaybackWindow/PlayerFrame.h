// The frame of a playback pane: a one-pixel border that tells whether the pane is the selected one,
// an inner video area, and (CPlayerFrame) a bottom tool bar shown while the mouse is over the frame.
#pragma once

#include <QFrame>

class CPlayWndBottom;

class CBasePlayFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CBasePlayFrame(QWidget* parent = nullptr);
    ~CBasePlayFrame() override;

    // Red border when selected, black otherwise.
    void setSelected(bool selected);
    bool isSelected() const { return m_bSelected; }
    QFrame* videoArea() const { return m_pVideoArea; }

protected:
    QFrame* m_pVideoArea = nullptr;
    int m_iMarginX = 1;
    int m_iMarginY = 1;
    bool m_bSelected = false;
};

class CPlayerFrame : public CBasePlayFrame
{
    Q_OBJECT

public:
    explicit CPlayerFrame(QWidget* parent = nullptr);

    CPlayWndBottom* bottomBar() const { return m_pBottomBar; }
    void setHoverEnabled(bool enabled) { m_bHoverEnabled = enabled; }
    bool isHoverEnabled() const { return m_bHoverEnabled; }

    static constexpr int kBarHeight = 28;

signals:
    void SignalShow();
    void SignalHide();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}

    CPlayWndBottom* m_pBottomBar = nullptr;
    int m_iBarHeight = kBarHeight;
    bool m_bHoverEnabled = true;
};
