// The picture band with the title bar that every page starts with.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class UpperWidgeUI;
}

namespace pellinor {

class UpperWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpperWidget(QWidget* parent = nullptr);
    ~UpperWidget() override;

signals:
    void signalClose();

private:
    std::unique_ptr<Ui::UpperWidgeUI> ui;
};

} // namespace pellinor
