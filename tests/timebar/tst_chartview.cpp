/*
 * Checks the chart view as a live widget: its scroll bar, its buttons and the cached picture it
 * paints from. Most tests show the view at a fixed size, wait until a picture of that size exists,
 * then act on a child widget or post an update event. Whether the chart was rendered again is
 * judged by the picture's cache key, which changes when the picture is replaced. The child widgets
 * are found by object name, so renaming one in the view breaks the tests here.
 */
#include "TestSupport.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/UpdateEvent.h"

#include <QToolButton>
#include <QtTest>
#include <tolvaro/VerScrollBar.h>

class ChartViewTest : public QObject
{
    Q_OBJECT
private slots:
    void scrollBarFollowsRowCount_data();
    void scrollBarFollowsRowCount();
    void scrollMovesVerticalWindow();
    void resizeDecidesScrollBar_data();
    void resizeDecidesScrollBar();
    void buttonsFollowRightEdge();
    void zeroSizeIgnoresRedraw();
    void cacheRebuiltOnlyOnChange();
    void buttonSignals_data();
    void buttonSignals();
    void heldMoveButtonRepeatsAndReleasesOnce();
};

namespace {

zemui::VerScrollBar* scrollBarOf(CMultiChartView& view)
{
    return view.findChild<zemui::VerScrollBar*>(QStringLiteral("TimeSlider_ScrollBar"));
}

QToolButton* buttonOf(CMultiChartView& view, const QString& name)
{
    return view.findChild<QToolButton*>(name);
}

// Shown at a size; true once the first rendering of that size exists.
bool showAt(CMultiChartView& view, const QSize& size)
{
    view.resize(size);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    // Exposure alone does not prove that the chart has been rendered, so this waits up to 10 s for
    // a picture of the new size. Tests that compare cache keys need this settled starting point.
    return QTest::qWaitFor([&] { return view.cachedChart().size() == size; }, 10000);
}

void redrawNow(CMultiChartView& view)
{
    // The event queue takes ownership of a posted event, so it must come from new.
    // sendPostedEvents then delivers it before returning, and the caller can check the result at
    // once.
    QCoreApplication::postEvent(&view, new ZEM_KVN::CUpdateEvent);
    QCoreApplication::sendPostedEvents(&view);
}

} // namespace

void ChartViewTest::scrollBarFollowsRowCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("maximum");

    QTest::newRow("four rows fit") << 4 << false << 0;
    // Four rows fit, and each further row adds 24 units of scrolling: one extra gives 24, and
    // twelve extra give 12 * 24 = 288.
    QTest::newRow("five rows") << 5 << true << 24;
    QTest::newRow("sixteen rows") << 16 << true << 288;
}

void ChartViewTest::scrollBarFollowsRowCount()
{
    QFETCH(int, rows);
    QFETCH(bool, shown);
    QFETCH(int, maximum);

    CMultiChartView view;
    view.setRowCount(rows);
    // The view is never shown here, so its children are not visible in any case. isHidden tells
    // whether the bar itself was hidden.
    QCOMPARE(!scrollBarOf(view)->isHidden(), shown);
    if (shown) {
        QCOMPARE(scrollBarOf(view)->minimum(), 0);
        QCOMPARE(scrollBarOf(view)->maximum(), maximum);
    }
}

void ChartViewTest::scrollMovesVerticalWindow()
{
    CMultiChartView view;
    view.setRowCount(16);
    QVERIFY(showAt(view, QSize(1077, 157)));
    const qint64 before = view.cachedChart().cacheKey();

    scrollBarOf(view)->setValue(24);
    double min = 0;
    double max = 0;
    // The window keeps its height of 160 units and only moves, so scrolling to 24 gives 24 to 184.
    view.verticalAxis().getRange(&min, &max);
    QCOMPARE(min, 24.0);
    QCOMPARE(max, 184.0);
    // No events are run after setValue, so the new picture must not depend on a later turn of the
    // event loop.
    QVERIFY(view.cachedChart().cacheKey() != before);

    // Setting the row count scrolls back to the top even when the number is the same as before.
    view.setRowCount(16);
    QCOMPARE(scrollBarOf(view)->value(), 0);
    view.verticalAxis().getRange(&min, &max);
    QCOMPARE(min, 0.0);
    QCOMPARE(max, 160.0);
}

void ChartViewTest::resizeDecidesScrollBar_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("shown");

    // This height and the next, one pixel less, pin the exact limit at which the bar appears.
    QTest::newRow("all sixteen rows fit") << 410 << false;
    QTest::newRow("one pixel short") << 409 << true;
    QTest::newRow("application height") << 157 << true;
}

void ChartViewTest::resizeDecidesScrollBar()
{
    QFETCH(int, height);
    QFETCH(bool, shown);

    CMultiChartView view;
    view.setRowCount(16);
    QVERIFY(showAt(view, QSize(1077, height)));
    QCOMPARE(!scrollBarOf(view)->isHidden(), shown);
    // The position is checked for a hidden bar too: 7 pixels wide at the right edge, starting 28
    // down, which leaves 129 of a height of 157.
    QCOMPARE(scrollBarOf(view)->geometry(), QRect(1077 - 7, 28, 7, height - 28));
}

void ChartViewTest::buttonsFollowRightEdge()
{
    CMultiChartView view;
    // The same view is resized, so the second pass shows that the buttons move. At width 1000 the
    // right move button is at 914 and at 1400 it is at 1314, while the left one stays at 70.
    for (int width : {1000, 1400}) {
        QVERIFY(showAt(view, QSize(width, 157)));
        QCOMPARE(buttonOf(view, "TimeSlider_MoveLeft")->pos(), QPoint(70, 8));
        QCOMPARE(buttonOf(view, "TimeSlider_MoveRight")->pos(), QPoint(width - 86, 8));
        QCOMPARE(buttonOf(view, "TimeSlider_ZoomOut")->pos(), QPoint(width - 61, 8));
        QCOMPARE(buttonOf(view, "TimeSlider_ZoomIn")->pos(), QPoint(width - 36, 8));
        QCOMPARE(buttonOf(view, "TimeSlider_ZoomIn")->size(), QSize(19, 19));
    }
}

void ChartViewTest::zeroSizeIgnoresRedraw()
{
    CMultiChartView view;
    view.resize(0, 0);
    redrawNow(view);
    // With no area there is nothing to render, and the redraw request must leave the picture null.
    // The view must still work when it gets a real size afterwards.
    QVERIFY(view.cachedChart().isNull());

    QVERIFY(showAt(view, QSize(1077, 157)));
    // 1077 - 213 leaves 864 pixels of plot, which is 100 s a pixel for a full day.
    QCOMPARE(view.plotRect(), QRect(112, 0, 1077 - 213, 157));
}

void ChartViewTest::cacheRebuiltOnlyOnChange()
{
    CMultiChartView view;
    auto* bars = new CTimeRectSeries;
    auto* caption = new CMouseTextSeries;
    view.addSeries(bars);
    view.addSeries(caption);
    view.horizontalAxis().setRange(0, 86400);
    QVERIFY(showAt(view, QSize(1077, 157)));
    qint64 key = view.cachedChart().cacheKey();
    QVERIFY(!view.cachedChart().isNull());

    // Nothing changed: the picture stays.
    redrawNow(view);
    QCOMPARE(view.cachedChart().cacheKey(), key);

    // The hover caption and the time text are drawn over the picture.
    caption->text = QStringLiteral("10:00:00");
    caption->position = 36000;
    // Clearing the caption drops its text, and that too must leave the picture standing, since the
    // caption is no part of it.
    caption->Clear();
    view.setTimeText(QStringLiteral("2024-05-10 12:00:00"));
    QCoreApplication::postEvent(&view, new ZEM_KVN::CUpdateEvent(ZEM_KVN::CUpdateEvent::HoverType));
    QCoreApplication::sendPostedEvents(&view);
    QCOMPARE(view.cachedChart().cacheKey(), key);

    view.horizontalAxis().setRange(3600, 90000);
    redrawNow(view);
    QVERIFY(view.cachedChart().cacheKey() != key);
    // The key is taken again after each change, so the next check compares with the latest picture
    // and not with the first one.
    key = view.cachedChart().cacheKey();

    bars->addBar(QPoint(0, 40), QPoint(3600, 52), QBrush(Qt::red), 0);
    redrawNow(view);
    QVERIFY(view.cachedChart().cacheKey() != key);
    key = view.cachedChart().cacheKey();

    QVERIFY(showAt(view, QSize(1000, 157)));
    QVERIFY(view.cachedChart().cacheKey() != key);
}

void ChartViewTest::buttonSignals_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("releaseSignalled");

    QTest::newRow("move left") << "TimeSlider_MoveLeft" << QByteArray("SignalMoveLeft()") << true;
    QTest::newRow("move right") << "TimeSlider_MoveRight" << QByteArray("SignalMoveRight()") << true;
    QTest::newRow("zoom in") << "TimeSlider_ZoomIn" << QByteArray("SignalZoomIn()") << false;
    QTest::newRow("zoom out") << "TimeSlider_ZoomOut" << QByteArray("SignalZoomOut()") << false;
}

void ChartViewTest::buttonSignals()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    QFETCH(bool, releaseSignalled);

    CMultiChartView view;
    QVERIFY(showAt(view, QSize(1077, 157)));
    // The 2 is the prefix that Qt's SIGNAL macro puts before a signature; adding it by hand lets
    // the signal's name come from the table.
    QSignalSpy pressed(&view, QByteArray("2" + signal).constData());
    QSignalSpy released(&view, &CMultiChartView::SignalDelayRelease);

    QToolButton* target = buttonOf(view, button);
    QTest::mousePress(target, Qt::LeftButton);
    // The signal comes with the press, before the button is let go, and the release below must not
    // send it a second time.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 0);
    QTest::mouseRelease(target, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    // Only the two move buttons report being let go; the zoom buttons stay silent.
    QCOMPARE(released.count(), releaseSignalled ? 1 : 0);
}

void ChartViewTest::heldMoveButtonRepeatsAndReleasesOnce()
{
    CMultiChartView view;
    QVERIFY(showAt(view, QSize(1077, 157)));
    QSignalSpy moves(&view, &CMultiChartView::SignalMoveRight);
    QSignalSpy released(&view, &CMultiChartView::SignalDelayRelease);

    QToolButton* button = buttonOf(view, "TimeSlider_MoveRight");
    QTest::mousePress(button, Qt::LeftButton);
    // The press accounts for one signal, so three prove at least two repeats. The long timeout
    // allows for a slow machine and is not the expected wait.
    QTRY_VERIFY_WITH_TIMEOUT(moves.count() >= 3, 20000);
    // Auto-repeat reports released() between repeats; those are not a let-go.
    QCOMPARE(released.count(), 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(released.count(), 1);
}

int runChartViewTests(int argc, char** argv)
{
    ChartViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chartview.moc"
