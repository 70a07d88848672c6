/*
 * Drives the window that holds the title bar: the buttons minimise, maximise or restore and close
 * it, and the about button opens a pop-up menu. The constructor builds the menu before it makes
 * the connections, since one of them starts at m_about. The maximise button's object name follows
 * the window's state and selects its style rules.
 */
#include "TitleBar.h"
#include "ui_TitleBar.h"

#include "AboutDialog.h"

#include <tolvaro/Connect.h>
#include <tolvaro/Functions.h>
#include <tolvaro/PlaneMenu.h>

#include <QCursor>

TitleBar::TitleBar(QWidget* parent, int versionType)
    : zemui::FancyTitle(parent)
    , ui(std::make_unique<Ui::TitleBar>())
{
    ui->setupUi(this);
    initAboutMenu(versionType);
    initConnect();
    SetOpenDoubleClickEnable(true);
    setFixedHeight(40);
    setRestoreSize(QSize(1270, 760), QSize(10000, 10000));
    // The same name that nameMaxButton gives for a window that is not maximised.
    ui->maxBtn->setObjectName(QStringLiteral("TitleBar_restore"));
}

TitleBar::~TitleBar()
{
    // The menu was created without a parent, so no parent widget deletes it.
    delete m_menu;
}

void TitleBar::initAboutMenu(int versionType)
{
    m_menu = new zemui::PlaneMenu(nullptr);
    m_menu->setObjectName(QStringLiteral("Title_AboutMenu"));
    m_about = new AboutDialog(this, versionType);
    m_menu->addAction(m_about);
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setFocusPolicy(Qt::NoFocus);
    ui->downloadBtn->hide();
}

void TitleBar::initConnect()
{
    KV_CONNECT(ui->minBtn, &QToolButton::clicked, this, &TitleBar::onMin);
    KV_CONNECT(ui->maxBtn, &QToolButton::clicked, this, &TitleBar::onRestore);
    KV_CONNECT(ui->closeBtn, &QToolButton::clicked, this, &TitleBar::onClose);
    KV_CONNECT(ui->aboutBtn, &QToolButton::clicked, this, &TitleBar::onAbout);
    KV_CONNECT(this, &zemui::FancyTitle::SignalDoubleClicked, this, &TitleBar::onDoubleClicked);
    KV_CONNECT(m_about, &zemui::DialogAbout::signalConerBtnClicked, this, &TitleBar::signalCheckUpdate);
}

QString TitleBar::aboutVersion() const
{
    return m_about->version();
}

QToolButton* TitleBar::maxButton() const
{
    return ui->maxBtn;
}

void TitleBar::nameMaxButton(bool maximized)
{
    ui->maxBtn->setObjectName(maximized ? QStringLiteral("TitleBar_max") : QStringLiteral("TitleBar_restore"));
    // A style sheet of its own makes the button pick up the rules of its new name.
    ui->maxBtn->setStyleSheet(QStringLiteral("background-color: ;"));
}

void TitleBar::onMin()
{
    if (QWidget* window = zemui::GetIndependentWindow(this))
        window->showMinimized();
}

void TitleBar::onClose()
{
    if (QWidget* window = zemui::GetIndependentWindow(this))
        window->close();
}

void TitleBar::onRestore()
{
    OnImitateDoubleClick();
    // Reads the state after the toggle and uses it as it is, unlike onDoubleClicked, which runs
    // before the change and inverts it.
    nameMaxButton(IsMaximized(zemui::GetIndependentWindow(this)));
}

void TitleBar::onDoubleClicked()
{
    // Emitted before the state changes: the new state is the other one.
    nameMaxButton(!IsMaximized(zemui::GetIndependentWindow(this)));
}

void TitleBar::onAbout()
{
    // Opens the menu 149 pixels left of the cursor: a click at x = 1000 puts its left edge at 851.
    m_menu->popup(QCursor::pos() - QPoint(149, 0));
}

bool TitleBar::onKeyF1Pressed()
{
    return m_about->onGetHelp();
}
