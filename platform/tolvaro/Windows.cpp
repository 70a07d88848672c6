/*
 * Provides the frameless windows of the user interface: a main window with a dimming cover, a
 * draggable title bar, an about panel that sits inside a menu, and a base class for dialogs.
 * Without a system frame, moving and maximising are done here from mouse events, by FancyTitle for
 * its window and by BaseDialog through an event filter on its title bar. BaseDialog builds its
 * parts once and then steers them by flags, which decide whether a button or key ends the dialog.
 * Its exec() also asks TestSeam for a prepared answer, so that a dialog can run without a user.
 */
#include "tolvaro/BaseDialog.h"
#include "tolvaro/Connect.h"
#include "tolvaro/DialogAbout.h"
#include "tolvaro/FancyTitle.h"
#include "tolvaro/MainWindow.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/WidgetSizeFactory.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace zemui {

// ---- MainWindow

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags | Qt::FramelessWindowHint | Qt::Window)
{
    setObjectName(QStringLiteral("zemui_MainWindow"));
}

void MainWindow::enableCover()
{
    // Created on first use and then kept. Calls are not counted, so a single disableCover() hides
    // the cover however often it was enabled.
    if (!m_cover) {
        m_cover = new QWidget(this);
        m_cover->setObjectName(QStringLiteral("MainWindow_Cover"));
        m_cover->setAttribute(Qt::WA_StyledBackground);
        // A dim layer that also keeps clicks away from the window while a question is open.
        m_cover->setStyleSheet(QStringLiteral("#MainWindow_Cover{background-color: rgba(0, 0, 0, 96);}"));
        m_cover->hide();
    }
    m_cover->setGeometry(rect());
    // Brings the cover above its siblings, including widgets added since it was last shown.
    m_cover->raise();
    m_cover->show();
}

void MainWindow::disableCover()
{
    if (m_cover)
        m_cover->hide();
}

bool MainWindow::isCovered() const
{
    // isHidden() reports the cover's own state, whereas isVisible() would also be false while the
    // main window itself is not shown.
    return m_cover && !m_cover->isHidden();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The cover is in no layout, so it has to be resized by hand.
    if (m_cover)
        m_cover->setGeometry(rect());
}

// ---- WidgetSizeFactory and FancyTitle

void WidgetSizeFactory::setRestoreSize(const QSize& size, const QSize& maximum)
{
    // Both sizes are only stored; they take effect at the next ToggleMaximized().
    m_restoreSize = size;
    m_maximumSize = maximum;
}

bool WidgetSizeFactory::IsMaximized(const QWidget* window) const
{
    // Full screen counts as maximised too, so ToggleMaximized() leads out of either state. A null
    // window counts as not maximised.
    return window && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WidgetSizeFactory::ToggleMaximized(QWidget* window)
{
    if (!window)
        return;
    if (!IsMaximized(window)) {
        // Set before maximising, since a widget's maximum size limits how far it can grow.
        if (m_maximumSize.isValid())
            window->setMaximumSize(m_maximumSize);
        window->showMaximized();
        return;
    }
    // What the window had before it was maximised (Qt keeps it), read while still maximised.
    QRect normal = window->normalGeometry();
    window->showNormal();
    const QScreen* screen = window->screen();
    // Used when Qt has no earlier geometry, as for a window that was maximised from the start: the
    // stored size, centred on the screen.
    if (!normal.isValid() && m_restoreSize.isValid()) {
        normal.setSize(m_restoreSize.boundedTo(m_maximumSize));
        if (screen)
            normal.moveCenter(screen->availableGeometry().center());
    }
    // With neither an earlier geometry nor a stored size, the result of showNormal() stands.
    if (!normal.isValid())
        return;
    if (screen) {
        // The title bar and the lower edge stay on the screen, as at start: the screen may have
        // changed while the window was maximised, or the window stood partly off it before.
        const QRect available = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        // The thickness of the system frame on each side. If the frame starts at y 100 and the
        // client area at y 130, the top margin is 30; a frameless window gives zeros.
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        // setGeometry() places the client area without its frame, so the frame's share is taken
        // off the available area first.
        const QRect room = available.marginsRemoved(margins);
        if (room.isValid()) {
            // A minimum size larger than the room would make setGeometry() enlarge the window
            // again.
            window->setMinimumSize(window->minimumSize().boundedTo(room.size()));
            normal.setSize(normal.size().boundedTo(room.size()));
            // The size is cut down first so that the upper bound cannot fall below the lower one.
            // QRect's right edge is inclusive, hence the + 1: with room from 0 to 1919 and a width
            // of 800, the largest left is 1120, and the window ends exactly at 1919.
            normal.moveLeft(qBound(room.left(), normal.left(), room.right() - normal.width() + 1));
            normal.moveTop(qBound(room.top(), normal.top(), room.bottom() - normal.height() + 1));
        }
    }
    window->setGeometry(normal);
}

FancyTitle::FancyTitle(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FancyTitle"));
}

void FancyTitle::SetOpenDoubleClickEnable(bool enable)
{
    m_doubleClick = enable;
}

void FancyTitle::OnImitateDoubleClick()
{
    // Emitted before the change, so a directly connected slot still sees the old window state. The
    // m_doubleClick flag is checked in mouseDoubleClickEvent(), not here, so a call from code
    // works even when double clicks are turned off.
    emit SignalDoubleClicked();
    ToggleMaximized(window());
}

void FancyTitle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !IsMaximized(window())) {
        m_dragging = true;
        // The distance from the window's corner to the pointer, kept constant while dragging.
        // Grabbed at (500, 210) with the window at (400, 200) it is (100, 10), so a pointer at
        // (600, 310) puts the window at (500, 300).
        m_grabOffset = event->globalPos() - window()->frameGeometry().topLeft();
    }
    QFrame::mousePressEvent(event);
}

void FancyTitle::mouseMoveEvent(QMouseEvent* event)
{
    // The button state is checked as well, so a release that never reached this widget does not
    // leave the window stuck to the pointer.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPos() - m_grabOffset);
    QFrame::mouseMoveEvent(event);
}

void FancyTitle::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void FancyTitle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The window is about to change size, and the old grab offset would no longer fit it.
    m_dragging = false;
    if (event->button() == Qt::LeftButton && m_doubleClick) {
        OnImitateDoubleClick();
        event->accept();
        return;
    }
    // QWidget's default handler calls mousePressEvent(), so with double clicks turned off the
    // second press can still begin a drag.
    QFrame::mouseDoubleClickEvent(event);
}

// ---- DialogAbout

DialogAbout::DialogAbout(QObject* parent)
    : QWidgetAction(parent)
{
    // Made without a parent because setDefaultWidget() below hands it over to the action.
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("DialogAbout_Panel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setMinimumWidth(260);

    m_conerBtn = new QToolButton(m_panel);
    m_conerBtn->setObjectName(QStringLiteral("DialogAbout_ConerBtn"));
    m_conerBtn->setCursor(Qt::PointingHandCursor);
    m_name = new QLabel(m_panel);
    m_name->setObjectName(QStringLiteral("DialogAbout_Name"));
    m_name->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_name->font();
    nameFont.setBold(true);
    // Relative to the inherited font: 10 points become 14.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    m_name->setFont(nameFont);
    m_version = new QLabel(m_panel);
    m_version->setObjectName(QStringLiteral("DialogAbout_Version"));
    m_version->setAlignment(Qt::AlignCenter);
    // Lets the user select the version and copy it.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Both buttons share a container, so setBottomBtnsVisible() can hide the row without changing
    // what was set for each button.
    m_bottom = new QWidget(m_panel);
    m_bottom->setObjectName(QStringLiteral("DialogAbout_Bottom"));
    m_btn1 = new QToolButton(m_bottom);
    m_btn1->setObjectName(QStringLiteral("DialogAbout_Btn1"));
    m_btn2 = new QToolButton(m_bottom);
    m_btn2->setObjectName(QStringLiteral("DialogAbout_Btn2"));
    auto* buttons = new QHBoxLayout(m_bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_btn1);
    buttons->addWidget(m_btn2);
    buttons->addStretch(1);

    auto* corner = new QHBoxLayout;
    corner->addStretch(1);
    corner->addWidget(m_conerBtn);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(12, 8, 12, 14);
    column->setSpacing(8);
    column->addLayout(corner);
    column->addWidget(m_name);
    column->addWidget(m_version);
    column->addSpacing(6);
    column->addWidget(m_bottom);
    setDefaultWidget(m_panel);

    // A command closes the menu first, so that what it shows is never covered by the menu.
    KV_CONNECT(m_conerBtn, &QToolButton::clicked, this, [this] {
        closeMenus();
        emit signalConerBtnClicked();
    });
    KV_CONNECT(m_btn1, &QToolButton::clicked, this, [this] {
        closeMenus();
        emit siganlBtn1Clicked();
    });
    KV_CONNECT(m_btn2, &QToolButton::clicked, this, [this] {
        closeMenus();
        emit siganlBtn2Clicked();
    });
}

void DialogAbout::closeMenus()
{
    // The action may have been added to several menus as well as to other widgets; just the menus
    // are hidden.
    for (QWidget* widget : associatedWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->hide();
    }
}

void DialogAbout::setConerText(const QString& text)
{
    m_conerBtn->setText(text);
}

void DialogAbout::SetBtn1Text(const QString& text)
{
    m_btn1->setText(text);
}

void DialogAbout::SetBtn2Text(const QString& text)
{
    m_btn2->setText(text);
}

void DialogAbout::SetNameValue(const QString& name)
{
    m_name->setText(name);
}

void DialogAbout::SetVersionValue(const QString& version)
{
    m_version->setText(version);
}

QString DialogAbout::version() const
{
    return m_version->text();
}

void DialogAbout::setConerBtnVisible(bool visible)
{
    m_conerBtn->setVisible(visible);
}

void DialogAbout::setBtn1Visible(bool visible)
{
    // Has no visible effect while the whole row is hidden by setBottomBtnsVisible().
    m_btn1->setVisible(visible);
}

void DialogAbout::setBtn2Visible(bool visible)
{
    m_btn2->setVisible(visible);
}

void DialogAbout::setBottomBtnsVisible(bool visible)
{
    m_bottom->setVisible(visible);
}

// ---- BaseDialog

BaseDialog::BaseDialog(bool minButton, bool maxButton, bool resizable, bool titleIcon, bool closeButton,
                       bool confirmButton, bool cancelButton, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_resizable(resizable)
{
    // m_resizable is not passed on, because build() reads the member, which the initialiser list
    // has already set.
    build(minButton, maxButton, titleIcon, closeButton, confirmButton, cancelButton);
}

BaseDialog::BaseDialog(QWidget* parent)
    : BaseDialog(false, false, false, false, true, true, true, parent)
{
}

BaseDialog::~BaseDialog() = default;

void BaseDialog::build(bool minButton, bool maxButton, bool titleIcon, bool closeButton, bool confirmButton,
                       bool cancelButton)
{
    setObjectName(QStringLiteral("BaseDialog"));
    setAttribute(Qt::WA_StyledBackground);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("BaseDialog_TitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(36);
    // Sends the bar's mouse events through eventFilter(), which moves and maximises the dialog.
    m_titleBar->installEventFilter(this);
    m_titleIcon = new QLabel(m_titleBar);
    m_titleIcon->setObjectName(QStringLiteral("BaseDialog_TitleIcon"));
    m_titleIcon->setFixedSize(20, 20);
    m_titleIcon->setVisible(titleIcon);
    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("BaseDialog_TitleLabel"));
    auto makeTitleButton = [this](const char* name, const QString& tip) {
        auto* button = new QToolButton(m_titleBar);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(24, 24);
        // Keeps keyboard focus in the content when a title button is clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_min = makeTitleButton("BaseDialog_MinBtn", tr("Minimize"));
    m_min->setText(QStringLiteral("\u2013"));
    m_min->setVisible(minButton);
    m_max = makeTitleButton("BaseDialog_MaxBtn", tr("Maximize"));
    m_max->setText(QStringLiteral("\u25a1"));
    m_max->setVisible(maxButton);
    m_close = makeTitleButton("BaseDialog_CloseBtn", tr("Close"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setVisible(closeButton);
    auto* title = new QHBoxLayout(m_titleBar);
    title->setContentsMargins(12, 0, 6, 0);
    title->setSpacing(6);
    title->addWidget(m_titleIcon);
    title->addWidget(m_titleLabel, 1);
    title->addWidget(m_min);
    title->addWidget(m_max);
    title->addWidget(m_close);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("BaseDialog_Center"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(12, 12, 12, 12);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("BaseDialog_Bottom"));
    m_confirm = new QPushButton(tr("OK"), m_bottom);
    m_confirm->setObjectName(QStringLiteral("BaseDialog_ConfirmBtn"));
    m_cancel = new QPushButton(tr("Cancel"), m_bottom);
    m_cancel->setObjectName(QStringLiteral("BaseDialog_CancelBtn"));
    for (QPushButton* button : {m_confirm, m_cancel}) {
        // Enter is ours to handle (setEnableDefaultConnections), not QDialog's default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumSize(90, 30);
        button->setCursor(Qt::PointingHandCursor);
    }
    m_confirm->setVisible(confirmButton);
    m_cancel->setVisible(cancelButton);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(12, 6, 12, 12);
    bottom->setSpacing(12);
    bottom->addStretch(1);
    bottom->addWidget(m_confirm);
    bottom->addWidget(m_cancel);
    // With neither button wanted the whole row goes, so its margins leave no empty strip.
    m_bottom->setVisible(confirmButton || cancelButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    column->addWidget(m_content, 1);
    column->addWidget(m_bottom);
    if (m_resizable) {
        auto* grip = new QSizeGrip(this);
        grip->setObjectName(QStringLiteral("BaseDialog_SizeGrip"));
        column->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    }

    // These connections are permanent. Confirm, cancel and close lead to slots that check their
    // flag first, so setEnableDefaultConnections() never has to disconnect anything.
    KV_CONNECT(m_confirm, &QPushButton::clicked, this, &BaseDialog::onConfirm);
    KV_CONNECT(m_cancel, &QPushButton::clicked, this, &BaseDialog::onCancel);
    KV_CONNECT(m_close, &QToolButton::clicked, this, &BaseDialog::onClose);
    KV_CONNECT(m_min, &QToolButton::clicked, this, &QWidget::showMinimized);
    KV_CONNECT(m_max, &QToolButton::clicked, this, &BaseDialog::toggleMaximized);
}

void BaseDialog::SetFixedSize(int width, int height)
{
    setFixedSize(width, height);
}

void BaseDialog::SetFixedSize(const QSize& size)
{
    setFixedSize(size);
}

void BaseDialog::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
    // The label is what the dialog itself displays; the window title is what the desktop uses, for
    // instance in its window list.
    setWindowTitle(title);
}

QString BaseDialog::title() const
{
    return m_titleLabel->text();
}

void BaseDialog::setCenterWidget(QWidget* widget)
{
    // Without this check, passing the current widget again would delete it and then use it.
    if (widget == m_center)
        return;
    if (m_center) {
        m_contentLayout->removeWidget(m_center);
        // The dialog owns its centre widget, so replacing it destroys the old one. Passing null
        // just empties the place.
        delete m_center;
    }
    m_center = widget;
    if (widget) {
        widget->setParent(m_content);
        m_contentLayout->addWidget(widget);
        // setParent() hides a widget, so it has to be shown again.
        widget->show();
    }
}

QWidget* BaseDialog::getSetupUiWidget() const
{
    // Created at the first call and returned again by later ones. It is separate from the widget
    // of setCenterWidget(), which neither removes nor replaces it; both would share the content
    // layout.
    if (!m_setupUi) {
        m_setupUi = new QWidget(m_content);
        m_setupUi->setObjectName(QStringLiteral("BaseDialog_SetupUi"));
        m_contentLayout->addWidget(m_setupUi, 1);
    }
    return m_setupUi;
}

void BaseDialog::setCenterMargin(int margin)
{
    setCenterMargin(margin, margin, margin, margin);
}

void BaseDialog::setCenterMargin(int left, int top, int right, int bottom)
{
    m_contentLayout->setContentsMargins(left, top, right, bottom);
}

void BaseDialog::setBottomVisible(bool visible)
{
    // Hiding the row also hides the confirm button inside it, so Enter stops confirming; see
    // keyPressEvent().
    m_bottom->setVisible(visible);
}

void BaseDialog::setEnableDefaultConnections(bool confirm, bool cancel, bool close, bool escape, bool enter)
{
    // A flag set to false leaves its button visible and clickable, but the click no longer ends
    // the dialog. Enter works by clicking the confirm button, so it ends the dialog only if both
    // confirm and enter are true.
    m_confirmEnds = confirm;
    m_cancelEnds = cancel;
    m_closeEnds = close;
    m_escapeEnds = escape;
    m_enterConfirms = enter;
}

int BaseDialog::exec()
{
    int answer = 0;
    // The order matters: an answer is taken from the queue only in scripted mode. If the queue is
    // empty, the dialog waits for input as usual.
    if (tolvaro::TestSeam::isScripted() && tolvaro::TestSeam::takeAnswer(&answer)) {
        QStringList texts;
        // Only the content area is searched, so the title is not part of the text. Labels reading
        // "Delete?" and "Are you sure?" are recorded as two lines in one string.
        for (const QLabel* label : m_content->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
        tolvaro::TestSeam::Record record = tolvaro::TestSeam::makeRecord(
            tolvaro::TestSeam::Kind::Dialog, texts.join(QLatin1Char('\n')), parentWidget());
        record.title = title();
        record.answer = answer;
        tolvaro::TestSeam::record(record);
        // The dialog really runs modally; the answer ends it from inside its loop.
        QTimer::singleShot(0, this, [this, answer] { done(answer); });
    }
    // done(answer) sets the result, so a queued 1 is returned here just as if the user had pressed
    // OK.
    return QDialog::exec();
}

void BaseDialog::onConfirm()
{
    if (m_confirmEnds)
        done(QDialog::Accepted);
}

void BaseDialog::onCancel()
{
    if (m_cancelEnds)
        done(QDialog::Rejected);
}

void BaseDialog::onClose()
{
    // Gives the same result as Cancel but has a flag of its own, so either can be turned off
    // alone.
    if (m_closeEnds)
        done(QDialog::Rejected);
}

void BaseDialog::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void BaseDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // The key is accepted even when the flag is off. Passed on to QDialog, Escape would reject
        // the dialog anyway.
        if (m_escapeEnds)
            done(QDialog::Rejected);
        event->accept();
        return;
    case Qt::Key_Return:
    // Key_Return is the main key and Key_Enter the one on the keypad.
    case Qt::Key_Enter:
        // The button is clicked instead of calling done(), so other slots connected to it run too,
        // and onConfirm() still checks its flag. A hidden or disabled button ignores the key.
        if (m_enterConfirms && m_confirm->isVisible() && m_confirm->isEnabled())
            m_confirm->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool BaseDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_titleBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A maximised dialog is not dragged. Otherwise the offset to the pointer is kept and
            // used on each move, as in FancyTitle.
            if (mouse->button() == Qt::LeftButton && !isMaximized()) {
                m_dragging = true;
                m_grabOffset = mouse->globalPos() - frameGeometry().topLeft();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_dragging && (mouse->buttons() & Qt::LeftButton))
                move(mouse->globalPos() - m_grabOffset);
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            break;
        case QEvent::MouseButtonDblClick:
            m_dragging = false;
            // A dialog built without a maximise button cannot be maximised by double click either.
            // isHidden() looks at the button's own setting.
            if (!m_max->isHidden())
                toggleMaximized();
            break;
        default:
            break;
        }
    }
    // The title bar's events are watched, not consumed, so they still reach the bar itself.
    return QDialog::eventFilter(watched, event);
}

void BaseDialog::changeEvent(QEvent* event)
{
    // The symbol follows the window state itself, so it is also right when something other than
    // the button changed that state.
    if (event->type() == QEvent::WindowStateChange)
        m_max->setText(isMaximized() ? QStringLiteral("\u2750") : QStringLiteral("\u25a1"));
    QDialog::changeEvent(event);
}

} // namespace zemui
