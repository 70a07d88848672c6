// The page selector: the narrow column of the three page buttons on the main window's left.
#pragma once

#include <tolvaro/Widget.h>

#include <QMap>
#include <memory>

class QToolButton;

namespace Ui {
class OperateSelWidget;
}

class OperateSelWidget : public zemui::Widget
{
    Q_OBJECT

public:
    explicit OperateSelWidget(QWidget* parent = nullptr);
    ~OperateSelWidget() override;

    // 0 playback, 1 log, 2 settings; null for any other index.
    QToolButton* button(int index);

public slots:
    void onPlayback();
    void onLog();
    void onSetting();

private:
    void checkOnly(int index);

    std::unique_ptr<Ui::OperateSelWidget> ui;
    QMap<int, QToolButton*> m_buttons;
};
