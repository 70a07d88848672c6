/*
 * Checks the playback pane widgets and the session that manages them. The pane tests give a
 * frame's bottom bar a known set of named buttons, then drive it with synthetic events or sizes
 * and read back which buttons ended up in which row. The session tests fill the session's maps
 * directly and check selection, lookups and what releasing a pane removes, including its bars in
 * the time slider. Each test builds its own objects, so the tests share no state beyond the
 * application object and the real mouse cursor, which one of them moves.
 */
#include "PlayBackInteraction.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "PlaybackWindow/PlayWndBottom.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"
#include "Screens.h"
#include "Skin.h"
#include "SynPlaybackInteraction.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/MultiTimeSlider.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Shared by itemsAt() and the date range releaseWindow() gives the time bar, so the items fall
// inside the range shown.
const QDate kDay(2024, 5, 10);

// The pane's tool buttons: Pause, Stop, Slow, Fast, Frame on the left; Capture, Record on the right.
struct Buttons
{
    // Plain pointers without ownership: the Qt parent of each button deletes it.
    QList<QWidget*> left;
    QList<QWidget*> right;
};

// Names and pictures run in parallel: i counts through the left names and then the right ones, so
// Capture is index 5 and takes the save picture. A new name needs a picture at the same position,
// or the index runs past the list.
Buttons makeButtons(QWidget* parent)
{
    Buttons b;
    const QStringList leftNames{"Pause", "Stop", "Slow", "Fast", "Frame"};
    const QStringList rightNames{"Capture", "Record"};
    const QList<QStyle::StandardPixmap> pictures{QStyle::SP_MediaPause,        QStyle::SP_MediaStop,
                                                 QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward,
                                                 QStyle::SP_MediaSkipForward,  QStyle::SP_DialogSaveButton,
                                                 QStyle::SP_DialogApplyButton};
    int i = 0;
    for (const QString& name : leftNames + rightNames) {
        auto* button = new QToolButton(parent);
        button->setObjectName(name);
        // The fixed size keeps button widths independent of the style; the pixel sizes expected in
        // overflow_data() count on that.
        button->setFixedSize(16, 16);
        button->setAutoRaise(true);
        button->setIcon(button->style()->standardIcon(pictures[i++]));
        (leftNames.contains(name) ? b.left : b.right).append(button);
    }
    return b;
}

// Names of the shown buttons that lie inside container, left to right.
QStringList buttonsIn(QWidget* container)
{
    // The search goes through nested children too. Names starting with m_p are skipped, which
    // leaves the buttons named by makeButtons(). isHidden() looks at the button itself, whereas
    // isVisible() would be false for all buttons under a bar that was never shown, as in
    // overflow().
    QList<QToolButton*> found;
    for (QToolButton* b : container->findChildren<QToolButton*>())
        if (!b->objectName().startsWith("m_p") && !b->isHidden())
            found.append(b);
    // Positions are mapped to container first, because buttons with different parents have
    // coordinates that cannot be compared directly.
    std::sort(found.begin(), found.end(), [container](QToolButton* a, QToolButton* b) {
        return a->mapTo(container, QPoint()).x() < b->mapTo(container, QPoint()).x();
    });
    QStringList names;
    for (QToolButton* b : found)
        names << b->objectName();
    return names;
}

// A frame with the pane's buttons in its bar, shown at the given place.
bool showFrame(CPlayerFrame* frame, const QRect& geometry)
{
    // The bar is the buttons' first parent. The result is false when the window is not exposed in
    // time, so callers wrap the call in QVERIFY.
    const Buttons buttons = makeButtons(frame->bottomBar());
    frame->bottomBar()->setButtons(buttons.left, buttons.right);
    frame->setGeometry(geometry);
    frame->show();
    return QTest::qWaitForWindowExposed(frame);
}

// Adds up the sizes of the row's bar lists. The row must exist and hold a CTimeRectSeries, since
// the cast is not checked at run time.
int barCount(VideoTimeSliderWidget* widget, int row)
{
    auto* slider = widget->findChild<CMultiTimeSlider*>();
    const auto* series = static_cast<CTimeRectSeries*>(slider->chartView()->seriesAt(row));
    int count = 0;
    for (const auto& bars : series->bars())
        count += bars.size();
    return count;
}

// Makes one half-hour item per hour and keeps the given order: {10, 8} gives 10:00-10:30, then
// 8:00-8:30. firstRecordTime() uses this to pass unsorted items.
QVector<CDateTimePair> itemsAt(const QList<int>& hours)
{
    QVector<CDateTimePair> list;
    for (int hour : hours)
        list.append(CDateTimePair(QDateTime(kDay, QTime(hour, 0)), QDateTime(kDay, QTime(hour, 30))));
    return list;
}

} // namespace

// QTest runs the private slots in the order declared, and overflow() once for each row of
// overflow_data().
class PaneFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void selectedBorderStyle();
    void barFollowsTheMouse();
    void barSpansTheFrameBottom();
    void overflow_data();
    void overflow();
    void overflowWindowKeptOnScreen();
    void mouseIntoOverflowWindowKeepsBar();
    void overflowWindowGoesWithBar();

    void selectWindow();
    void firstRecordTime();
    void releaseWindow();
    void lookupsAndGroup();
};

// The sheets are compared character by character, including the space in "82 ,86". The rule
// selects by object name, so the frame is named before it is selected.
void PaneFramesTest::selectedBorderStyle()
{
    CBasePlayFrame frame;
    frame.setObjectName("pane3");
    frame.setSelected(true);
    QVERIFY(frame.isSelected());
    QCOMPARE(frame.styleSheet(),
             QStringLiteral("QFrame#pane3{border: 1px solid red; background-color: rgb(77,82 ,86);}"));
    frame.setSelected(false);
    QCOMPARE(frame.styleSheet(),
             QStringLiteral("QFrame#pane3{border: 1px solid black; background-color: rgb(77,82 ,86);}"));
    QVERIFY(!frame.isSelected());
    // The video area sits inside the one-pixel border.
    QCOMPARE(frame.videoArea()->pos(), QPoint(1, 1));
    QCOMPARE(frame.videoArea()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(frame.videoArea()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void PaneFramesTest::barFollowsTheMouse()
{
    CPlayerFrame frame;
    frame.setObjectName("pane0");
    frame.setSelected(true);
    const Buttons buttons = makeButtons(frame.bottomBar());
    frame.bottomBar()->setButtons(buttons.left, buttons.right);
    frame.resize(320, 240);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The spies are attached once the frame is exposed, so signals sent while it was being shown
    // are not counted.
    QSignalSpy shown(&frame, &CPlayerFrame::SignalShow);
    QSignalSpy hidden(&frame, &CPlayerFrame::SignalHide);
    QVERIFY(frame.bottomBar()->isHidden());

    QEvent enter(QEvent::Enter);
    // sendEvent() delivers before it returns and does not take the event over, so the result can
    // be checked at once and the same event sent again below.
    QApplication::sendEvent(&frame, &enter);
    QVERIFY(frame.bottomBar()->isVisible());
    QCOMPARE(shown.count(), 1);
    testsupport::saveScreen(&frame, "pane-frame-hover");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&frame, &leave);
    QVERIFY(frame.bottomBar()->isHidden());
    QCOMPARE(hidden.count(), 1);

    // Without hover the bar stays hidden on entry; leaving still hides it.
    frame.setHoverEnabled(false);
    QApplication::sendEvent(&frame, &enter);
    QVERIFY(frame.bottomBar()->isHidden());
    QCOMPARE(shown.count(), 1);
    // With hover off nothing has shown the bar, so it is shown by hand to give the leave event
    // something to hide.
    frame.bottomBar()->show();
    QApplication::sendEvent(&frame, &leave);
    QVERIFY(frame.bottomBar()->isHidden());
    QCOMPARE(hidden.count(), 2);
}

void PaneFramesTest::barSpansTheFrameBottom()
{
    CPlayerFrame frame;
    frame.resize(300, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // A one-pixel border and a bar 28 high: in 300 x 200 the bar starts at y 171 and is 300 - 2 =
    // 298 wide.
    QCOMPARE(frame.bottomBar()->geometry(), QRect(1, 200 - 1 - 28, 298, 28));
    frame.resize(160, 90);
    // A shown window may get its new size only through the event loop, hence the retrying compare.
    QTRY_COMPARE(frame.bottomBar()->geometry(), QRect(1, 90 - 1 - 28, 158, 28));
}

void PaneFramesTest::overflow_data()
{
    // QFETCH in overflow() finds these columns by name and type, so both lists must change
    // together.
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("extendShown");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("bottom");
    QTest::addColumn<QSize>("windowSize");

    // The default QSize is invalid and tells overflow() to skip the checks of the overflow
    // window's size and bottom row.
    QTest::newRow("200: all fit") << 200 << QStringList{"Pause", "Stop",    "Slow",  "Fast",
                                                        "Frame", "Capture", "Record"}
                                  << false << QStringList() << QStringList() << QSize();
    // Capture just fits (102 is not above 102); Record does not, nor the extend button after
    // Capture, so both go to the top row.
    QTest::newRow("120: right group overflows")
        << 120 << QStringList{"Pause", "Stop", "Slow", "Fast", "Frame"} << true
        << QStringList{"Capture", "Record"} << QStringList() << QSize(52, 31);
    // Frame would reach the available width and the extend button does not fit after Fast.
    QTest::newRow("90: left group overflows")
        << 90 << QStringList{"Pause", "Stop", "Slow"} << true << QStringList{"Capture", "Record"}
        << QStringList{"Fast", "Frame"} << QSize(52, 57);
}

void PaneFramesTest::overflow()
{
    QFETCH(int, width);
    QFETCH(QStringList, row);
    QFETCH(bool, extendShown);
    QFETCH(QStringList, top);
    QFETCH(QStringList, bottom);
    QFETCH(QSize, windowSize);

    // Start wide, so that the narrow widths also bring buttons back from an earlier overflow.
    CPlayWndBottom bar;
    const Buttons buttons = makeButtons(&bar);
    bar.setButtons(buttons.left, buttons.right);
    bar.resize(400, 28);
    // A widget that is not shown gets no resize event until it is, so the layout is asked for
    // directly after each resize.
    bar.relayout();
    bar.resize(width, 28);
    bar.relayout();

    // The rows are found by object name; after a rename findChild() returns null, which
    // buttonsIn() does not accept.
    auto* toolRow = bar.findChild<QFrame*>("m_pFrameToolBtns");
    QCOMPARE(buttonsIn(toolRow), row);
    QCOMPARE(!bar.extendButton()->isHidden(), extendShown);
    QCOMPARE(buttonsIn(bar.extendWindow()->findChild<QFrame*>("m_pFrameExtendTop")), top);
    auto* bottomRow = bar.extendWindow()->findChild<QFrame*>("m_pFrameExtendBottom");
    QCOMPARE(buttonsIn(bottomRow), bottom);
    if (windowSize.isValid()) {
        QCOMPARE(bar.extendWindow()->size(), windowSize);
        QCOMPARE(bottomRow->isHidden(), bottom.isEmpty());
    }
    QCOMPARE(bar.minimumHeight(), 28);
}

void PaneFramesTest::overflowWindowKeptOnScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    CPlayerFrame frame;
    // The border takes 2 of the 122 pixels, which leaves a bar of 120: the width at which Capture
    // and Record overflow in overflow_data().
    QVERIFY(showFrame(&frame, QRect(200, 100, 122, 100)));
    CPlayWndBottom* bar = frame.bottomBar();
    bar->show();
    QTRY_VERIFY(bar->extendButton()->isVisible());

    // Well inside the screen: the window opens under the extend button, its right edge at the button's.
    bar->ShowExtendWnd();
    QWidget* extend = bar->extendButton();
    // The button's last pixel, hence the - 1. If it lies at x 300 and the window is 52 wide, the
    // window starts at 248.
    const QPoint buttonBottomRight = extend->mapToGlobal(QPoint(extend->width() - 1, extend->height() - 1));
    QTRY_VERIFY(bar->extendWindow()->isVisible());
    QCOMPARE(bar->extendWindow()->pos(),
             QPoint(buttonBottomRight.x() - bar->extendWindow()->width(), buttonBottomRight.y()));
    bar->extendWindow()->hide();

    // With the bar at the screen's bottom edge it opens above the bar instead, wholly on the screen.
    frame.move(200, screen.bottom() - 100 + 1);
    // On a screen with rows 0 to 1079 the frame goes to y 980 and the bar's top to 980 + 71 =
    // 1051, past the limit of 1039. The wait lets the move take effect before the window is
    // placed.
    QTRY_VERIFY(bar->mapToGlobal(QPoint()).y() > screen.bottom() - 40);
    bar->ShowExtendWnd();
    QTRY_VERIFY(bar->extendWindow()->isVisible());
    const QRect window = bar->extendWindow()->frameGeometry();
    QVERIFY2(window.bottom() < bar->mapToGlobal(QPoint()).y(), qPrintable(QString::number(window.bottom())));
    QVERIFY(screen.contains(window));
}

void PaneFramesTest::mouseIntoOverflowWindowKeepsBar()
{
    CPlayerFrame frame;
    // 92 less the border gives a bar of 90, so both groups overflow and the window has two rows.
    QVERIFY(showFrame(&frame, QRect(100, 100, 92, 120)));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&frame, &enter);
    CPlayWndBottom* bar = frame.bottomBar();
    QTRY_VERIFY(!bar->extendButton()->isHidden());

    bar->ShowExtendWnd();
    QFrame* window = bar->extendWindow();
    QTRY_VERIFY(window->isVisible());
    // Activation can follow visibility, so it is awaited separately. The cast gives both sides the
    // same type, as the comparison needs.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window));
    testsupport::saveScreen(window, "pane-toolbar-overflow");
    testsupport::saveScreen(&frame, "pane-toolbar-narrow");
    // A plain leave event carries no position, so the real cursor has to be over the window before
    // the leave event is sent.
    QCursor::setPos(window->geometry().center());
    QTRY_VERIFY(bar->isMouseOverExtend());

    // Leaving the frame for the overflow window keeps the bar.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&frame, &leave);
    QVERIFY(bar->isVisible());

    // Leaving the overflow window to a point outside the bar hides both.
    QCursor::setPos(QPoint(5, 5));
    // The point (5, 5) lies outside the frame, whose top left is at (100, 100), and so outside its
    // bar.
    QApplication::sendEvent(window, &leave);
    QVERIFY(window->isHidden());
    QVERIFY(bar->isHidden());

    // Losing the focus hides the overflow window alone.
    bar->show();
    bar->ShowExtendWnd();
    QTRY_VERIFY(window->isVisible());
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(window, &focusOut);
    QVERIFY(window->isHidden());
    QVERIFY(bar->isVisible());
}

void PaneFramesTest::overflowWindowGoesWithBar()
{
    // The overflow window is a top-level widget of its own and exists as soon as the frame does,
    // hence two more. The count returning to its start shows that deleting the frame takes both
    // away.
    const int before = QApplication::topLevelWidgets().size();
    auto* frame = new CPlayerFrame;
    QPointer<QFrame> window = frame->bottomBar()->extendWindow();
    QCOMPARE(QApplication::topLevelWidgets().size(), before + 2);
    delete frame;
    QVERIFY(window.isNull());
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

void PaneFramesTest::selectWindow()
{
    PlaybackSession session;
    // The unique_ptrs own the panes; the session is handed plain pointers.
    std::vector<std::unique_ptr<SinglePlaybackWindow>> panes;
    QVector<SinglePlaybackWindow*> vector;
    for (int i = 0; i < 4; ++i) {
        panes.emplace_back(new SinglePlaybackWindow);
        panes.back()->setObjectName(QString("pane%1").arg(i));
        vector.append(panes.back().get());
    }
    session.setWindows(vector);
    QCOMPARE(session.window(3), vector[3]);
    QCOMPARE(session.window(4), nullptr);
    QCOMPARE(session.window(-1), nullptr);

    session.selectWindow(2);
    QCOMPARE(session.m_selectedWindow, 2);
    QVERIFY(vector[2]->isSelected());
    QVERIFY(vector[2]->styleSheet().contains("red"));

    session.selectWindow(1);
    QCOMPARE(session.m_selectedWindow, 1);
    QVERIFY(vector[1]->styleSheet().contains("red"));
    QCOMPARE(vector[2]->styleSheet(),
             QStringLiteral("QFrame#pane2{border: 1px solid black; background-color: rgb(77,82 ,86);}"));

    // The selected index again, or one outside the panes: nothing changes.
    vector[1]->setStyleSheet("untouched");
    // Any restyling of pane 1 would replace the marker sheet, so its survival shows that these
    // calls did not touch the pane.
    session.selectWindow(1);
    session.selectWindow(4);
    session.selectWindow(-1);
    QCOMPARE(session.m_selectedWindow, 1);
    QCOMPARE(vector[1]->styleSheet(), QStringLiteral("untouched"));
}

void PaneFramesTest::firstRecordTime()
{
    PlaybackSession session;
    // The items are out of order on purpose: the result is the earliest start, 8:00, not the first
    // item's 10:00.
    session.m_windowItems.insert(2, itemsAt({10, 8, 9}));
    session.m_windowItems.insert(14, itemsAt({7}));
    session.m_windowItems.insert(5, {});
    QCOMPARE(session.firstRecordTime(2), time_t(QDateTime(kDay, QTime(8, 0)).toTime_t()));
    // A pane numbered above every assigned pane is looked up like any other.
    QCOMPARE(session.firstRecordTime(14), time_t(QDateTime(kDay, QTime(7, 0)).toTime_t()));
    // An empty list, a pane without an entry and a negative index all give 0.
    QCOMPARE(session.firstRecordTime(5), time_t(0));
    QCOMPARE(session.firstRecordTime(3), time_t(0));
    QCOMPARE(session.firstRecordTime(-1), time_t(0));
}

void PaneFramesTest::releaseWindow()
{
    // Declared before the session, which holds a plain pointer to it, so the time bar outlives the
    // session.
    VideoTimeSliderWidget timeBar;
    timeBar.setDateRange(kDay, kDay);
    PlaybackSession session;
    session.m_pTimeSlider = &timeBar;
    QMap<uint, QVector<CDateTimePair>> rows;
    // Row 1 gets two bars and row 4 one, so the counts below tell a cleared row from an untouched
    // one.
    rows.insert(1, itemsAt({1, 2}));
    rows.insert(4, itemsAt({3}));
    timeBar.addAllRows(rows);

    auto* interaction = new ZEM_KVN::CPlayBackInteraction;
    // Becomes null when the object is destroyed, so its end can be checked without touching a dead
    // pointer.
    QPointer<ZEM_KVN::CPlayBackInteraction> guard = interaction;
    session.m_interactions.insert(1, interaction);
    session.m_windowFiles.insert(1, {});
    session.m_windowItems.insert(1, rows.value(1));
    QVERIFY(session.m_pSynPlayback->AddInteraction(interaction));

    // A pane without a playback object: its row stays.
    session.releaseWindow(4);
    QCOMPARE(barCount(&timeBar, 4), 1);

    session.releaseWindow(1);
    // The object goes on the session's reaper, which joins its threads.
    QVERIFY(session.waitForReaper(10000));
    // Checked only after the wait, because the object may still exist when releaseWindow()
    // returns.
    QVERIFY(guard.isNull());
    QVERIFY(!session.m_interactions.contains(1));
    QVERIFY(!session.m_windowFiles.contains(1));
    QVERIFY(!session.m_windowItems.contains(1));
    QVERIFY(session.m_pSynPlayback->GetInteractions().empty());
    QCOMPARE(barCount(&timeBar, 1), 0);
    QCOMPARE(barCount(&timeBar, 4), 1);
    QVERIFY(!session.hasInteractions());
}

void PaneFramesTest::lookupsAndGroup()
{
    // Held by pointer so that the test can destroy the session midway and look at what is left.
    auto session = std::make_unique<PlaybackSession>();
    QCOMPARE(session->m_selectedWindow, -1);
    QCOMPARE(session->selectedInteraction(), nullptr);
    QVERIFY(!session->isSyncRunning());

    auto* a = new ZEM_KVN::CPlayBackInteraction;
    auto* b = new ZEM_KVN::CPlayBackInteraction;
    session->m_interactions.insert(7, b);
    session->m_interactions.insert(2, a);
    session->m_interactions.insert(9, nullptr);
    // The result follows ascending pane number (2, 7, 9), not the order of insertion, and keeps
    // the null entry.
    QCOMPARE(session->interactions(), (std::vector<ZEM_KVN::CPlayBackInteraction*>{a, b, nullptr}));
    QVERIFY(session->hasInteractions());
    session->m_selectedWindow = 7;
    QCOMPARE(session->selectedInteraction(), b);
    session->m_selectedWindow = 9;
    QCOMPARE(session->selectedInteraction(), nullptr);

    // This session was given neither panes nor a time bar, so releasing has to work without them,
    // and for the null entry of pane 9 as well.
    session->releaseWindow(2);
    session->releaseWindow(7);
    session->releaseWindow(9);
    QVERIFY(!session->hasInteractions());

    // The group lives exactly as long as the session.
    QPointer<ZEM_KVN::SynPlaybackInteraction> group = session->m_pSynPlayback;
    QVERIFY(group);
    session.reset();
    QVERIFY(group.isNull());
}

// Written out instead of using QTEST_MAIN, because the skin is applied between creating the
// application and running the tests. The application must exist before any widget, and a non-zero
// return reports failures.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's look, when its plug-ins are built, so that the pictures show what a user sees.
    testsupport::applySkin();
    PaneFramesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_paneframes.moc"
