// The bottom tool bar of a playback pane: a left and a right group of small tool buttons in one row.
// Buttons that do not fit the bar's width move into an overflow window that the "extend" button opens.
#pragma once

#include <QFrame>
#include <QList>

#include <array>
#include <memory>

class QBoxLayout;

namespace Ui {
class CUiPlayerWndBottom;
}

class CPlayWndBottom : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kGroupSlots = 11;
    // No overflow from the left group: the returned index is below this; the right group adds it.
    static constexpr int kRightGroupBase = 100;

    explicit CPlayWndBottom(QWidget* parent = nullptr);
    // Deletes the overflow window, which has no parent.
    ~CPlayWndBottom() override;

    // At most eleven widgets per group; the rest are ignored.
    void setButtons(const QList<QWidget*>& left, const QList<QWidget*>& right);
    void relayout();
    // The overflow window is the active window and the cursor lies inside it.
    bool isMouseOverExtend() const;

    QFrame* extendWindow() const { return m_pExtendWnd; }
    QWidget* extendButton() const;

public slots:
    void ShowExtendWnd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int countUsed(const std::array<QWidget*, kGroupSlots>& group) const;
    // Fills the row for the bar's width; -1 when all fit, else the first overflowing left index,
    // or kRightGroupBase + the first overflowing right index.
    int layoutToolButtons(int nLeft, int nRight);
    // Moves w out of whichever row holds it and inserts it into target at index (-1: the end).
    void moveToRow(QBoxLayout* target, QWidget* w, int index);

    std::unique_ptr<Ui::CUiPlayerWndBottom> ui;
    QFrame* m_pExtendWnd = nullptr;
    std::array<QWidget*, kGroupSlots> m_rightBtns{};
    std::array<QWidget*, kGroupSlots> m_leftBtns{};
};
