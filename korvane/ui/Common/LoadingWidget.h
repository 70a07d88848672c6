// The busy indicator: a frameless, transparent 90 by 90 square cycling through eight pictures while
// a long operation runs; it closes when told so, and only then: Escape and a window manager's
// close leave it up, since its caller goes on only once the work behind it has ended.
#pragma once

#include <QDialog>

#include <memory>

class QTimer;

namespace Ui {
class LoadingWidget;
}

class LoadingWidget : public QDialog
{
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* parent = nullptr);
    ~LoadingWidget() override;

    // Makes the dialog's window now (not at its first show), without making its parent or the
    // parent's other children windows of their own as winId() would.
    void makeWindow() { create(); }

    // The number of the picture the next step shows (1..8; 9 wraps to 1).
    int frameNumber() const { return m_frame; }

public slots:
    void onShowDialog();
    void onCloseDialog();
    // Escape and the close box come here: the dialog stays.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void shapeToPicture(const QPixmap& picture);

    std::unique_ptr<Ui::LoadingWidget> ui;
    int m_frame = 1;
    QTimer* m_timer = nullptr;
};
