// The picture band with the title bar that every page starts with.
#pragma once

#include <QPixmap>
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

protected:
    // Paints the band's picture at its own proportions: scaled to cover the band, centred, the rest
    // cut off. Pages give the band different heights; a stretched picture would look squashed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::UpperWidgeUI> ui;
    QPixmap m_picture;
};

} // namespace pellinor
