// The title bar of every installer page: icon, the client's name and a close button.
#pragma once

#include <morwick/FancyTitle.h>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pellinor {

class CustomTitleWidget : public Morwick::CFancyTitle
{
    Q_OBJECT
public:
    explicit CustomTitleWidget(QWidget* parent = nullptr);

signals:
    void signalClose();

private:
    QLabel* m_pIconLabel = nullptr;
    QLabel* m_pTitleTextLabel = nullptr;
    QPushButton* m_pTitleCloseBtn = nullptr;
    QHBoxLayout* m_pTitleLayout = nullptr;
};

} // namespace pellinor
