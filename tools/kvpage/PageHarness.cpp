/*
 * Assembles a playback page from three widgets and lets them drive one another. The constructor
 * creates the widgets, hands the control area and the search panel to each other, gives the time
 * bar to the control area, and then connects clicks, drags and double clicks to the control area's
 * slots. The destructor releases the control area while its widgets still exist. The look is
 * loaded separately through a static call, which needs no page.
 */
#include "PageHarness.h"

#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"

#include <obrisk/ToolApplicationHull.h>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <tolvaro/Connect.h>

PageHarness::PageHarness(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Korvane_PlaybackPage"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    rows->addLayout(columns, 1);

    // The main window's order: the area, the time bar, the search panel, then the hand-overs.
    m_pControlArea = new PlaybackControlArea(this);
    m_pTimeBar = new VideoTimeSliderWidget(this);
    m_pTimeBar->setFixedHeight(kTimeBarHeight);
    m_pSearchBar = new SearchBarWidget(this);
    m_pSearchBar->setObjectName(QStringLiteral("Korvane_SearchBar"));
    m_pSearchBar->setFixedWidth(kSearchBarWidth);
    m_pControlArea->setSearchBar(m_pSearchBar);
    m_pSearchBar->setPlaybackControlArea(m_pControlArea);
    m_pControlArea->setTimeSliderWidget(m_pTimeBar);
    m_pControlArea->connectTimeUpdate();
    KV_CONNECT(m_pTimeBar, &VideoTimeSliderWidget::signalMouseClick, m_pControlArea,
               &PlaybackControlArea::onVideoTimeClicked);
    KV_CONNECT(m_pTimeBar, &VideoTimeSliderWidget::signalDrag, m_pControlArea,
               &PlaybackControlArea::onVideoTimeDrag);
    KV_CONNECT(m_pSearchBar, &SearchBarWidget::signalItemDoubleClickedMessage, m_pControlArea,
               &PlaybackControlArea::onDoubleClickedPlay);

    // The widgets already have this page as parent, so the layouts only place them; stretch 1
    // gives the control area the width the fixed panel leaves.
    columns->addWidget(m_pSearchBar);
    columns->addWidget(m_pControlArea, 1);
    rows->addWidget(m_pTimeBar);
}

PageHarness::~PageHarness()
{
    // The children are deleted later, by the QWidget destructor, so the pointer is still valid
    // here.
    m_pControlArea->releaseAll();
}

bool PageHarness::useProgramLook(int& argc, char** argv)
{
    zem::ToolApplicationHull* hull = zem::ToolApplicationHull::instance();
    // Not a single instance: the page may be looked at beside a running program.
    hull->initialize(argc, argv, QStringLiteral("setup.xml"), QStringLiteral("Korvane"), false);
    return hull->resourcesLoaded() && hull->styleLoaded();
}
