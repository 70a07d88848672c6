// The frameless dialog of the toolkit: its own title bar (title, optional minimise and maximise
// buttons, close), a centre widget and a bottom row with confirm and cancel buttons.
//
// Constructor flags, in order: minimise button, maximise button, resizable by its edges, title icon,
// close button, confirm button, cancel button.
// Default connections (setEnableDefaultConnections), in order: confirm ends exec() with 1 (Accepted),
// cancel ends it with 0, close ends it with 0, Escape ends it with 0, Enter confirms. All are off
// until enabled.
#pragma once

#include <QDialog>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zemui {

class BaseDialog : public QDialog
{
    Q_OBJECT
public:
    BaseDialog(bool minButton, bool maxButton, bool resizable, bool titleIcon, bool closeButton,
               bool confirmButton, bool cancelButton, QWidget* parent = nullptr);
    explicit BaseDialog(QWidget* parent = nullptr);
    ~BaseDialog() override;

    void SetFixedSize(int width, int height);
    void SetFixedSize(const QSize& size);
    void setTitle(const QString& title);
    QString title() const;
    // The widget shown in the middle; the dialog takes it over. A previous one is deleted.
    void setCenterWidget(QWidget* widget);
    QWidget* centerWidget() const { return m_center; }
    void setCenterMargin(int margin);
    void setCenterMargin(int left, int top, int right, int bottom);
    QPushButton* getConfirmButtom() const { return m_confirm; }
    QPushButton* getCancelButton() const { return m_cancel; }
    QToolButton* getCloseButton() const { return m_close; }
    // An empty widget in the middle area (made on first use) to build a form into with setupUi;
    // it has no layout of its own, so the form's top layout takes it.
    QWidget* getSetupUiWidget() const;
    void setBottomVisible(bool visible);
    void setEnableDefaultConnections(bool confirm, bool cancel, bool close, bool escape, bool enter);

public slots:
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build(bool minButton, bool maxButton, bool titleIcon, bool closeButton, bool confirmButton,
               bool cancelButton);
    void onConfirm();
    void onCancel();
    void onClose();
    void toggleMaximized();

    QWidget* m_titleBar = nullptr;
    QLabel* m_titleIcon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QToolButton* m_min = nullptr;
    QToolButton* m_max = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    mutable QWidget* m_setupUi = nullptr;
    QWidget* m_center = nullptr;
    QWidget* m_bottom = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_confirmEnds = false;
    bool m_cancelEnds = false;
    bool m_closeEnds = false;
    bool m_escapeEnds = false;
    bool m_enterConfirms = false;
    bool m_resizable = false;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace zemui
