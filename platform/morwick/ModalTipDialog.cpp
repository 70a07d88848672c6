/*
 * Builds a frameless message dialog as a card inside a shadow margin, and runs it modally or
 * answers it from a script. The base class lays out the close button, an empty content area and
 * the button row, and moves the window through m_drag. CModalTipDialog fills the content area with
 * an icon, a title and a text, and its model picks both the icon and whether Cancel shows. The
 * static helpers set model, size and text on a local dialog and then call exec, which consults
 * Prompts before any window opens.
 */
#include "morwick/ModalTipDialog.h"

#include "morwick/Buttons.h"
#include "morwick/Morwick.h"
#include "morwick/Prompts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Morwick {

namespace {
constexpr int kShadowMargin = 16;
}

CBaseDialogWithBottom::CBaseDialogWithBottom(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    auto* outer = new QVBoxLayout(this);
    // The margin leaves transparent-side room around the card for its shadow; setCardSize adds the
    // same margin back, so the two must use one constant.
    outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("m_pTipCardWidget"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(m_card);

    SetShadowCard(this, m_card, QColor(0, 0, 0, 31), 16);

    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(16, 12, 16, 16);
    cardLayout->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    m_closeBtn = new QPushButton(m_card);
    m_closeBtn->setObjectName(QStringLiteral("m_pTipCloseButton"));
    m_closeBtn->setFixedSize(24, 24);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
    top->addWidget(m_closeBtn);
    cardLayout->addLayout(top);

    m_content = new QWidget(m_card);
    m_content->setObjectName(QStringLiteral("m_pTipContentWidget"));
    cardLayout->addWidget(m_content, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addStretch(1);
    m_cancelBtn = new CSecondCommandButton(m_card);
    m_cancelBtn->setObjectName(QStringLiteral("m_pTipCancelButton"));
    m_cancelBtn->setMinimumSize(88, 32);
    m_cancelBtn->setText(tr("MorwickCancelBtn"));
    m_confirmBtn = new CCommandButton(m_card);
    m_confirmBtn->setObjectName(QStringLiteral("m_pTipConfirmButton"));
    m_confirmBtn->setMinimumSize(88, 32);
    m_confirmBtn->setText(tr("MorwickConfirmBtn"));
    // Enter triggers Confirm, unless another auto-default button has the focus.
    m_confirmBtn->setDefault(true);
    bottom->addWidget(m_cancelBtn);
    bottom->addWidget(m_confirmBtn);
    cardLayout->addLayout(bottom);

    connect(m_confirmBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Closing counts as cancelling, so callers see Rejected (0) even in the models that hide the
    // Cancel button.
    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    setCardSize(QSize(400, 200));
}

CBaseDialogWithBottom::~CBaseDialogWithBottom() = default;

QPushButton* CBaseDialogWithBottom::GetConfirmBtn() const
{
    return m_confirmBtn;
}

QPushButton* CBaseDialogWithBottom::GetCancelBtn() const
{
    return m_cancelBtn;
}

void CBaseDialogWithBottom::setCancelVisible(bool visible)
{
    m_cancelBtn->setVisible(visible);
}

// Takes the size of the visible card, not of the window: a 400 x 200 card gives a fixed window of
// 432 x 232, with 16 pixels added on each side.
void CBaseDialogWithBottom::setCardSize(const QSize& size)
{
    setFixedSize(size + QSize(2 * kShadowMargin, 2 * kShadowMargin));
}

// With no window frame to grab, the dialog is dragged by its own surface. Presses on the labels
// and the card reach this handler because those widgets leave them unaccepted, while the buttons
// keep theirs.
void CBaseDialogWithBottom::mousePressEvent(QMouseEvent* event)
{
    m_drag.press(this, event);
}

void CBaseDialogWithBottom::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
}

void CBaseDialogWithBottom::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_drag.release();
}

CModalTipDialog::CModalTipDialog(QWidget* parent)
    : CBaseDialogWithBottom(parent)
{
    auto* layout = new QHBoxLayout(contentWidget());
    layout->setContentsMargins(16, 0, 16, 8);
    layout->setSpacing(12);
    m_iconLabel = new QLabel(contentWidget());
    m_iconLabel->setObjectName(QStringLiteral("m_pTipIconLabel"));
    m_iconLabel->setFixedSize(32, 32);
    layout->addWidget(m_iconLabel, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_titleLabel = new QLabel(contentWidget());
    m_titleLabel->setObjectName(QStringLiteral("m_pTipTitleLabel"));
    m_titleLabel->setWordWrap(true);
    // Both labels start hidden and appear only with non-empty text, so an unused one takes no room
    // or spacing in the layout.
    m_titleLabel->hide();
    m_textLabel = new QLabel(contentWidget());
    m_textLabel->setObjectName(QStringLiteral("m_pTipTextLabel"));
    m_textLabel->setWordWrap(true);
    m_textLabel->hide();
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_textLabel);
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    // Must come after m_iconLabel is created, since it sets the icon there; it also hides Cancel,
    // which the base class leaves visible.
    setDialogModel(ModalTipInfo);
}

void CModalTipDialog::setDialogModel(ModalTipDialogModel model)
{
    m_model = model;
    // Only the confirm-cancel model offers two buttons; the stretch in the button row keeps
    // Confirm at the right when Cancel is hidden.
    setCancelVisible(model == ModalTipConfirmCancel);
    refreshIcon();
}

void CModalTipDialog::refreshIcon()
{
    QString name;
    switch (m_model) {
    case ModalTipWarn:
        name = QStringLiteral("tip_warning.svg");
        break;
    case ModalTipError:
        name = QStringLiteral("tip_error.svg");
        break;
    case ModalTipConfirmCancel:
        name = QStringLiteral("tip_question.svg");
        break;
    case ModalTipInfo:
        name = QStringLiteral("tip_info.svg");
        break;
    }
    m_iconLabel->setPixmap(QIcon(QStringLiteral(":/Morwick/Images/") + name).pixmap(32, 32));
}

void CModalTipDialog::setContentTitle(const QString& title)
{
    m_titleLabel->setText(title);
    // Setting an empty title later hides the label again and gives its space back to the text.
    m_titleLabel->setVisible(!title.isEmpty());
}

QString CModalTipDialog::contentTitle() const
{
    return m_titleLabel->text();
}

void CModalTipDialog::setContentText(const QString& text)
{
    m_textLabel->setText(text);
    m_textLabel->setVisible(!text.isEmpty());
}

QString CModalTipDialog::contentText() const
{
    return m_textLabel->text();
}

void CModalTipDialog::setDialogSize(ModalTipDialogSize size)
{
    setCardSize(size == ModalTipLarge ? QSize(480, 240) : QSize(400, 200));
}

// In scripted mode the dialog is never shown: the prompt carries its model, title and text, and
// the answer becomes the result. An answer that does not convert to a number yields 0, the same as
// Rejected.
int CModalTipDialog::exec()
{
    if (Prompts::scripted()) {
        Prompt prompt;
        prompt.kind = Prompt::Message;
        prompt.model = m_model;
        prompt.title = contentTitle();
        prompt.text = contentText();
        const int result = Prompts::answer(prompt).toInt();
        // Keeps result() in step with the returned value, as after a real run; unlike accept or
        // reject, it emits no signal.
        setResult(result);
        return result;
    }
    return CBaseDialogWithBottom::exec();
}

// Blocks until the dialog is closed, then returns Accepted (1) for Confirm or Rejected (0) for the
// close button or Escape.
int CModalTipDialog::ShowMessageWarn(const QString& text, ModalTipDialogSize size, QWidget* parent)
{
    CModalTipDialog dialog(parent);
    dialog.setDialogModel(ModalTipWarn);
    dialog.setDialogSize(size);
    dialog.setContentText(text);
    return dialog.exec();
}

int CModalTipDialog::ShowModalTipDialog(const QString& text, ModalTipDialogModel model,
                                        ModalTipDialogSize size, QWidget* parent)
{
    CModalTipDialog dialog(parent);
    dialog.setDialogModel(model);
    dialog.setDialogSize(size);
    dialog.setContentText(text);
    return dialog.exec();
}

} // namespace Morwick
