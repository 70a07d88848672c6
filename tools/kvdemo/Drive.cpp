/*
 * Finds Korvane's widgets by object name and operates them, so a search, a playback start or a
 * seek goes through the window's own signal handlers. Each call acts once and returns without
 * waiting for the outcome. A caller therefore runs startSearch(), polls searchDone() from the
 * event loop, calls playFirstDevice(), and later reads the state with playingPanes() or
 * selectedPaneTime(). Most failures come back as false, 0, -1 or an empty string; the window
 * pointer itself is not checked.
 */
#include "Drive.h"

#include "Korvane/Korvane.h"
#include "PlayBackInteraction.h"
#include "PlayBackPage/ChaseTree.h"
#include "PlayBackPage/GroupTreeView.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/PlaybackWindow.h"

#include <tolvaro/CheckBox.h>
#include <tolvaro/LeftRightLayout.h>
#include <tolvaro/RangeDateTimeEdit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <QToolButton>

namespace kvdrive {

namespace {

// Goes through the layout's own widget list and compares the full text, case included. Null means
// that the layout is absent or holds no such box.
zemui::CheckBox* findBox(SearchBarWidget* panel, const QString& caption)
{
    auto* select = panel->findChild<zemui::LeftRightLayout*>(QStringLiteral("selectLayout"));
    if (!select)
        return nullptr;
    for (QWidget* widget : select->widgets()) {
        auto* box = qobject_cast<zemui::CheckBox*>(widget);
        if (box && box->text() == caption)
            return box;
    }
    return nullptr;
}

// Null while the control area, its playback window or the session is absent, so callers test one
// pointer instead of three.
PlaybackSession* session(Korvane* window)
{
    PlaybackControlArea* area = window->playbackControlArea();
    return area && area->playbackWindow() ? area->playbackWindow()->session() : nullptr;
}

} // namespace

// The mode is set before findBox() runs, so captions are matched against the boxes present in that
// mode. An unknown caption returns false before a box is changed, but the mode stays switched.
// True means only that Search was clicked.
bool startSearch(Korvane* window, const QStringList& captions, const QDateTime& from, const QDateTime& to)
{
    SearchBarWidget* panel = window->searchBar();
    if (!panel)
        return false;
    // The first caption alone decides: "Disk 1" selects disk mode, while another caption or an
    // empty list selects partition mode.
    const bool diskMode = !captions.isEmpty() && captions.first().startsWith(QLatin1String("Disk"));
    if (auto* radio = panel->findChild<QRadioButton*>(diskMode ? QStringLiteral("radioDisk") : QStringLiteral("radioPartition")))
        radio->click();
    // Exactly the boxes asked for: a box ticked by an earlier search would widen this one.
    for (const QString& caption : captions)
        if (!findBox(panel, caption))
            return false;
    if (auto* select = panel->findChild<zemui::LeftRightLayout*>(QStringLiteral("selectLayout")))
        for (QWidget* widget : select->widgets())
            if (auto* box = qobject_cast<zemui::CheckBox*>(widget))
                box->setChecked(captions.contains(box->text()));
    auto* range = panel->findChild<zemui::RangeDateTimeEdit*>(QStringLiteral("searchRangeDateTimeEdit"));
    auto* button = panel->findChild<QToolButton*>(QStringLiteral("btnSearchRecord"));
    if (!range || !button)
        return false;
    range->setDateTimeRange(from, to);
    button->click();
    return true;
}

// A search without results leaves the model at zero rows and this stays false, so a polling caller
// needs its own time limit.
bool searchDone(Korvane* window)
{
    SearchBarWidget* panel = window->searchBar();
    auto* button = panel ? panel->findChild<QToolButton*>(QStringLiteral("btnSearchRecord")) : nullptr;
    auto* tree = panel ? panel->findChild<ChaseTree*>(QStringLiteral("treeRecordFileList")) : nullptr;
    return button && button->isEnabled() && tree && tree->view() && tree->view()->model()
        && tree->view()->model()->rowCount() > 0;
}

bool playFirstDevice(Korvane* window)
{
    SearchBarWidget* panel = window->searchBar();
    auto* tree = panel ? panel->findChild<ChaseTree*>(QStringLiteral("treeRecordFileList")) : nullptr;
    if (!tree || !tree->view() || !tree->view()->model())
        return false;
    QAbstractItemModel* model = tree->view()->model();
    const QModelIndex disk = model->index(0, 0);
    // In an empty tree disk is invalid, which makes this index invalid too, so one check covers
    // both levels.
    const QModelIndex device = model->index(0, 0, disk);
    if (!device.isValid())
        return false;
    // A real double-click on the row, as a user gives it: the view decides what it plays.
    GroupTreeView* view = tree->view();
    // A row under a collapsed parent has no visual rectangle, so expanding must come before
    // visualRect(). Scrolling then brings the row into the viewport, whose coordinates the click
    // uses.
    view->expand(disk);
    view->scrollTo(device);
    const QRect row = view->visualRect(device);
    if (row.isEmpty())
        return false;
    QWidget* viewport = view->viewport();
    const QPoint at = row.center();
    const QPoint global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still down after the event, so a release carries none.
        // sendEvent() is synchronous: the view has handled all four events on return.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    return true;
}

int playingPanes(Korvane* window)
{
    PlaybackSession* s = session(window);
    if (!s)
        return 0;
    int playing = 0;
    for (ZEM_KVN::CPlayBackInteraction* interaction : s->interactions())
        if (interaction && interaction->IsPlaying())
            ++playing;
    return playing;
}

time_t selectedPaneTime(Korvane* window)
{
    PlaybackSession* s = session(window);
    ZEM_KVN::CPlayBackInteraction* interaction = s ? s->selectedInteraction() : nullptr;
    return interaction ? time_t(interaction->GetPlayer().GetCurrentTime()) : time_t(-1);
}

bool pressButton(Korvane* window, const QString& objectName)
{
    auto* button = window->findChild<QAbstractButton*>(objectName);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

// The label must match exactly, so a different modal dialog that happens to be open is not
// confirmed by mistake.
bool confirmQuestion(const QString& text)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    bool asks = false;
    for (const QLabel* label : modal->findChildren<QLabel*>())
        asks = asks || label->text() == text;
    auto* confirm = modal->findChild<QAbstractButton*>(QStringLiteral("BaseDialog_ConfirmBtn"));
    if (!asks || !confirm || !confirm->isVisible())
        return false;
    confirm->click();
    return true;
}

// Emits the bar's signal instead of sending a mouse event, so no pixel position has to be worked
// out for t.
void clickTimeBar(Korvane* window, time_t t)
{
    if (VideoTimeSliderWidget* bar = window->timeSlider())
        emit bar->signalMouseClick(0, t);
}

QString saveWindow(Korvane* window, const QString& path)
{
    QPixmap picture = window->grab();
    if (window->windowHandle() && window->windowHandle()->screen()) {
        // Under a real display server the screen holds what the video surfaces painted.
        const QPixmap screen = window->windowHandle()->screen()->grabWindow(window->winId());
        // A failed grab or one of another size is dropped, and the picture rendered by the widgets
        // is saved.
        if (!screen.isNull() && screen.size() == picture.size())
            picture = screen;
    }
    return picture.save(path) ? path : QString();
}

} // namespace kvdrive
