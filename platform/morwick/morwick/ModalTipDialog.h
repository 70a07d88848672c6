// Modal tip dialogs: a frameless white card with a title, a message and a bottom row of buttons.
// Every exec() goes through the prompt seam (morwick/Prompts.h) while a test scripts it.
#pragma once

#include "morwick/WindowDrag.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace Morwick {

class CCommandButton;
class CSecondCommandButton;

// What a tip dialog asks: the picture and which bottom buttons it shows.
enum ModalTipDialogModel
{
    ModalTipInfo = 0,         // information, confirm button only
    ModalTipWarn = 1,         // warning, confirm button only
    ModalTipError = 2,        // error, confirm button only
    ModalTipConfirmCancel = 3 // question, confirm and cancel buttons
};

enum ModalTipDialogSize
{
    ModalTipSmall = 0, // 400 x 200 card
    ModalTipLarge = 1  // 480 x 240 card
};

// A frameless dialog with a close button, a content area and confirm/cancel buttons at the bottom.
// Confirm ends exec() with 1, cancel, close and Escape with 0. Dragged with the left button.
class CBaseDialogWithBottom : public QDialog
{
    Q_OBJECT
public:
    explicit CBaseDialogWithBottom(QWidget* parent = nullptr);
    ~CBaseDialogWithBottom() override;

    QPushButton* GetConfirmBtn() const;
    QPushButton* GetCancelBtn() const;

protected:
    QWidget* contentWidget() const { return m_content; }
    void setCancelVisible(bool visible);
    void setCardSize(const QSize& size);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_card = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_closeBtn = nullptr;
    CCommandButton* m_confirmBtn = nullptr;
    CSecondCommandButton* m_cancelBtn = nullptr;
    CWindowDrag m_drag;
};

class CModalTipDialog : public CBaseDialogWithBottom
{
    Q_OBJECT
public:
    explicit CModalTipDialog(QWidget* parent = nullptr);

    void setDialogModel(ModalTipDialogModel model);
    ModalTipDialogModel dialogModel() const { return m_model; }
    void setContentTitle(const QString& title);
    QString contentTitle() const;
    void setContentText(const QString& text);
    QString contentText() const;
    void setDialogSize(ModalTipDialogSize size);

    // Non-zero when the user confirmed.
    int exec() override;

    // A warning with one confirm button; returns when closed.
    static int ShowMessageWarn(const QString& text, ModalTipDialogSize size, QWidget* parent);
    // A question in the given model; non-zero when the user confirmed.
    static int ShowModalTipDialog(const QString& text, ModalTipDialogModel model, ModalTipDialogSize size,
                                  QWidget* parent);

private:
    void refreshIcon();

    ModalTipDialogModel m_model = ModalTipInfo;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
};

} // namespace Morwick
