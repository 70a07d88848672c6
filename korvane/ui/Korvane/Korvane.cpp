/*
 * Builds the main window, whose stacked pages hold playback, log and settings, and ties their
 * widgets together. The constructor creates all widgets before any signal is connected, because
 * the connections and the control area need pointers to finished objects. Widgets reach their page
 * through a table of layouts keyed by page and position. The operate buttons share one slot that
 * switches the page, and F1 is passed on to the title bar as a help request. Closing asks the user
 * first and releases the control area before the window goes.
 */
#include "Korvane.h"
#include "ui_Korvane.h"

#include "Korvane/OperateSelWidget.h"
#include "Korvane/TitleBar.h"
#include "LogPage/LogWidget.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "SettingPage/SettingWidget.h"

#include <tolvaro/Connect.h>
#include <tolvaro/ShareTools.h>
#include <tolvaro/WarningDlg.h>
#include <tolvaro/Widget.h>

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QStatusBar>
#include <QToolButton>

namespace {

// A page and a position are ORed into one layout key. The pages use the low digits and the places
// the high ones, so no two pairs collide: PagePlayback | PlaceTopRight is 0x1000001.
enum PagePlace : int
{
    PagePlayback = 0x1,
    PageLog = 0x10,
    PageSetting = 0x100,
    PlaceWhole = 0x10000,
    PlaceTopRight = 0x1000000,
    PlaceBottomRight = 0x10000000,
};

} // namespace

Korvane::Korvane(QWidget* parent, int versionType)
    : zemui::MainWindow(parent)
    , ui(std::make_unique<Ui::QKorvaneClass>())
{
    initUI(versionType);
    initConnect();
}

Korvane::~Korvane()
{
    // The control area goes first: it holds the search panel and the time bar and must never
    // outlive them with pointers to deleted widgets.
    if (m_pControlArea) {
        m_pControlArea->releaseAll();
        delete m_pControlArea.data();
    }
    // Deleting a child widget takes it out of its Qt parent, so the base destructor does not
    // delete it a second time.
    delete m_pTitleBar;
    m_pTitleBar = nullptr;
    delete m_pOperateSel;
    m_pOperateSel = nullptr;
    delete m_pSettingWidget;
    m_pSettingWidget = nullptr;
    delete m_pLogWidget;
    m_pLogWidget = nullptr;
    delete m_pTimeSlider;
    m_pTimeSlider = nullptr;
    delete m_pSearchBar;
    m_pSearchBar = nullptr;
    // The table only borrows its layouts, so clearing it drops pointers and deletes nothing.
    m_placements.clear();
}

void Korvane::initUI(int versionType)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* center = new zemui::Widget(this);
    center->setObjectName(QStringLiteral("Korvane__tCenterWidget"));
    // Must come before any placement, since it creates the layouts that the widgets are added to.
    ui->setupUi(center);
    setCentralWidget(center);

    m_pOperateSel = new OperateSelWidget(this);
    m_pOperateSel->setObjectName(QStringLiteral("Korvane_OperateSelWidget"));
    m_pTitleBar = new TitleBar(this, versionType);
    m_pTitleBar->setObjectName(QStringLiteral("Korvane_TitleBar"));
    ui->titleLayout->addWidget(m_pTitleBar);
    ui->operateSelLayout->addWidget(m_pOperateSel);
    ui->stackedWidget->setCurrentIndex(0);

    m_pSettingWidget = new SettingWidget(this);
    m_pSettingWidget->setObjectName(QStringLiteral("Korvane_SettingWidget"));
    placeWidget(PageSetting, PlaceWhole, m_pSettingWidget);

    m_pLogWidget = new LogWidget(this);
    m_pLogWidget->setObjectName(QStringLiteral("Korvane_LogWidget"));
    placeWidget(PageLog, PlaceWhole, m_pLogWidget);

    m_pControlArea = new PlaybackControlArea(this);
    placeWidget(PagePlayback, PlaceTopRight, m_pControlArea);

    m_pTimeSlider = new VideoTimeSliderWidget(this);
    m_pTimeSlider->setFixedHeight(157);
    placeWidget(PagePlayback, PlaceBottomRight, m_pTimeSlider);

    m_pSearchBar = new SearchBarWidget(this);
    m_pSearchBar->setObjectName(QStringLiteral("Korvane_SearchBar"));
    m_pSearchBar->setFixedWidth(270);
    placeWidget(PagePlayback, PlaceWhole, m_pSearchBar);
    m_pSearchBar->setPlaybackControlArea(m_pControlArea);

    // Belongs to no layout, so resizeEvent has to keep it in the bottom right corner.
    m_pStatusBar = new QStatusBar(center);
    m_pStatusBar->setObjectName(QStringLiteral("Korvane__m_statusBar"));
    m_pStatusBar->setFixedSize(24, 24);

    setMinimumSize(1270, 760);
    setMaximumSize(10000, 10000);

    m_pControlArea->setSearchBar(m_pSearchBar);
    m_pControlArea->setTimeSliderWidget(m_pTimeSlider);
    m_pControlArea->connectTimeUpdate();

    setWindowIcon(QIcon(QStringLiteral(":/Korvane/Images/Title/logo_256.png")));
}

void Korvane::initConnect()
{
    KV_CONNECT(m_pTitleBar, &TitleBar::signalCheckUpdate, this, &Korvane::signalCheckUpdate);
    // One slot serves all three buttons and tells them apart by the sender's "s" property.
    for (int i = 0; i < 3; ++i)
        KV_CONNECT(m_pOperateSel->button(i), &QToolButton::clicked, this, &Korvane::onTabChanged);
    KV_CONNECT(this, &Korvane::signalGetHelp, m_pTitleBar, &TitleBar::onKeyF1Pressed);
    KV_CONNECT(m_pTimeSlider, &VideoTimeSliderWidget::signalMouseClick, m_pControlArea.data(),
               &PlaybackControlArea::onVideoTimeClicked);
    KV_CONNECT(m_pTimeSlider, &VideoTimeSliderWidget::signalDrag, m_pControlArea.data(),
               &PlaybackControlArea::onVideoTimeDrag);
    KV_CONNECT(this, &Korvane::singalTabChanged, m_pSettingWidget, &SettingWidget::isNeedSave);
    KV_CONNECT(m_pSearchBar, &SearchBarWidget::signalItemDoubleClickedMessage, m_pControlArea.data(),
               &PlaybackControlArea::onDoubleClickedPlay);
}

QString Korvane::aboutVersion() const
{
    return m_pTitleBar ? m_pTitleBar->aboutVersion() : QString();
}

// The first call fills the table, so setupUi must have run by then. A pair without an entry, such
// as PageLog | PlaceTopRight, finds no layout and the widget is left unplaced.
void Korvane::placeWidget(int page, int position, QWidget* widget)
{
    if (m_placements.isEmpty()) {
        m_placements.insert(PagePlayback | PlaceWhole, ui->playbackPageLeftLayout);
        m_placements.insert(PagePlayback | PlaceTopRight, ui->playbackPageRightTopLayout);
        m_placements.insert(PagePlayback | PlaceBottomRight, ui->playbackPageRightBottomLayout);
        m_placements.insert(PageLog | PlaceWhole, ui->logPageLayout);
        m_placements.insert(PageSetting | PlaceWhole, ui->settingPageLayout);
    }
    QLayout* layout = m_placements.value(page | position, nullptr);
    if (!layout)
        return;
    ShareTools::clearLayout(layout);
    layout->addWidget(widget);
}

void Korvane::onTabChanged()
{
    // Null when the slot is called directly instead of through a signal; there is then no button
    // to read a page from.
    QObject* from = sender();
    if (!from)
        return;
    // A button without the property yields an invalid variant, which converts to 0 and selects the
    // first page.
    const int page = from->property("s").toInt();
    // The settings page answers at once (it may ask to save), so the switch comes after it.
    if (m_currentPage == 2 && page != 2)
        emit singalTabChanged();
    m_currentPage = page;
    if (page >= 0 && page <= 2)
        ui->stackedWidget->setCurrentIndex(page);
}

void Korvane::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
        emit signalGetHelp();
}

void Korvane::resizeEvent(QResizeEvent* event)
{
    if (m_pStatusBar) {
        const QRect area = rect();
        // QRect::right() is left plus width minus one. At 1270 x 760 the 24 pixel bar lands at x =
        // 1269 - 24 - 2 = 1243 and y = 760 - 24 - 2 = 734.
        m_pStatusBar->move(area.right() - m_pStatusBar->width() - 2, area.height() - m_pStatusBar->height() - 2);
        // Outside the layouts, the bar could otherwise be hidden behind sibling widgets that
        // overlap it.
        m_pStatusBar->raise();
    }
    zemui::MainWindow::resizeEvent(event);
}

// Only an answer of 1 lets the window close; any other result ignores the event and keeps it open.
// The control area is released here and again in the destructor if it still exists, so releaseAll
// has to tolerate a second call.
void Korvane::closeEvent(QCloseEvent* event)
{
    enableCover();
    if (zemui::WarningDlg::CheckMessageInfo(tr("Exit"), tr("Exit the Korvane software?"), this) == 1) {
        if (m_pControlArea)
            m_pControlArea->releaseAll();
        event->accept();
        disableCover();
        return;
    }
    disableCover();
    event->ignore();
    disableCover();
}
