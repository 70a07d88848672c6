// Controls and base windows.
#include "ToolkitTests.h"
#include "tolvaro/CheckBox.h"
#include "tolvaro/DateTimeEdit.h"
#include "tolvaro/FancyTitle.h"
#include "tolvaro/Functions.h"
#include "tolvaro/LeftRightLayout.h"
#include "tolvaro/MainWindow.h"
#include "tolvaro/Progress.h"
#include "tolvaro/RangeDateTimeEdit.h"
#include "tolvaro/ShareTools.h"
#include "tolvaro/VolumeButton.h"
#include "tolvaro/Widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The test slots build their widgets locally, so they do not depend on each other's order. They
// drive the controls through setters and simulated clicks, then compare getters, geometry and
// recorded signals.
class TstControls : public QObject
{
    Q_OBJECT
private slots:
    void rangeEditor()
    {
        zemui::RangeDateTimeEdit edit;
        // Attached before the first change, so the counts below cover every change of the range.
        QSignalSpy spy(&edit, &zemui::RangeDateTimeEdit::signalDataTimeChanged);
        const QDateTime begin(QDate(2024, 3, 1), QTime(8, 0, 0));
        const QDateTime end(QDate(2024, 3, 2), QTime(9, 30, 15));
        edit.setDateTimeRange(begin, end);
        QDateTime gotBegin;
        QDateTime gotEnd;
        edit.getDateTimeRange(gotBegin, gotEnd);
        QCOMPARE(gotBegin, begin);
        QCOMPARE(gotEnd, end);
        QCOMPARE(edit.text(), QStringLiteral("2024-03-01 08:00:00 - 2024-03-02 09:30:15"));
        QCOMPARE(spy.count(), 1);
        edit.setDateTimeRange(begin, end);
        QCOMPARE(spy.count(), 1); // no change, no signal
        // An end before the begin is taken as the begin.
        edit.setDateTimeRange(end, begin);
        // The begin passed here is 2 March 09:30:15; the end of 1 March 08:00:00 lies before it
        // and is raised to the same moment.
        QCOMPARE(edit.getDateTimeRange().second, end);

        // The user's way: the button opens the pop-up, OK applies it.
        edit.SetButtonPixmap(zemui::FancyLineEdit::Right, QPixmap(16, 16));
        edit.show();
        edit.Button(zemui::FancyLineEdit::Right)->click();
        QVERIFY(edit.Popup()->isVisible());
        // The range now starts at 2 March 09:30:15, so this end lies after the begin and is kept
        // as given.
        edit.EndEdit()->setDateTime(QDateTime(QDate(2024, 3, 3), QTime(0, 0, 1)));
        // The button is looked up by object name, so renaming it in the pop-up makes this lookup
        // return null.
        edit.Popup()->findChild<QPushButton*>(QStringLiteral("RangeDateTimeEdit_Ok"))->click();
        QVERIFY(!edit.Popup()->isVisible());
        // The signal's second argument is the end of the range; last() skips the signals of the
        // earlier changes.
        QCOMPARE(spy.last().at(1).toDateTime(), QDateTime(QDate(2024, 3, 3), QTime(0, 0, 1)));
    }

    void buttonSides()
    {
        zemui::FancyLineEdit edit;
        edit.resize(200, 30);
        edit.show();
        QSignalSpy spy(&edit, &zemui::FancyLineEdit::SignalButtonClicked);
        QVERIFY(!edit.IsButtonVisible(0) && !edit.IsButtonVisible(1));
        edit.SetButtonPixmap(1, QPixmap(16, 16));
        QVERIFY(edit.IsButtonVisible(1));
        // The edit is 200 pixels wide, so a right edge beyond 150 puts the button of side 1 at the
        // right end.
        QVERIFY(edit.Button(1)->geometry().right() > 150);
        // The text margin grows with the button, which keeps typed text from running beneath it.
        QVERIFY(edit.textMargins().right() > 0);
        edit.Button(1)->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toInt(), 1);
        // A null pixmap takes the button away again, and its text margin returns to 0.
        edit.SetButtonPixmap(1, QPixmap());
        QVERIFY(!edit.IsButtonVisible(1));
        QCOMPARE(edit.textMargins().right(), 0);
    }

    void leftRightLayout_data()
    {
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("rows");
        // Seven boxes fill two rows of three and leave one box for a third row.
        QTest::newRow("partitions, three per row") << 3 << 7 << 3;
        QTest::newRow("disks, two per row") << 2 << 4 << 2;
        QTest::newRow("fewer than a row") << 3 << 2 << 1;
    }
    void leftRightLayout()
    {
        QFETCH(int, perRow);
        QFETCH(int, boxes);
        zemui::LeftRightLayout layout;
        QVector<zemui::CheckBox*> checks;
        for (int i = 0; i < boxes; ++i)
            checks.append(new zemui::CheckBox(QStringLiteral("%1:\\").arg(QChar('C' + i)), &layout));
        // The row length is set before the boxes are added, because it decides the cell each box
        // gets.
        layout.setItemCount(perRow);
        layout.addWidget(checks);
        auto* grid = layout.findChild<QGridLayout*>();
        QFETCH(int, rows);
        QCOMPARE(grid->rowCount(), rows);
        for (int i = 0; i < boxes; ++i) {
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(checks[i]), &row, &column, &rowSpan, &columnSpan);
            // With three per row, index 5 lands in row 5 / 3 = 1 and column 5 % 3 = 2.
            QCOMPARE(row, i / perRow);
            QCOMPARE(column, i % perRow);
        }
        // The guard turns null when the box is destroyed. No event loop runs between clear and the
        // check, so the boxes must be deleted at once and not through deleteLater; the pointers in
        // checks dangle afterwards.
        QPointer<zemui::CheckBox> first = checks.first();
        layout.clear();
        QVERIFY(first.isNull());
        QVERIFY(layout.widgets().isEmpty());
    }

    void volumeButton()
    {
        zemui::VolumeButton button;
        QSignalSpy opened(&button, &zemui::VolumeButton::SignalSoundOpened);
        QSignalSpy volume(&button, &zemui::VolumeButton::SignalVolumeValueChanged);
        button.setStateValue(true, 0x1234);
        QVERIFY(button.isSoundOn());
        // QSlider clamps a value to its range, so this and the later 0x2000 hold only while the
        // slider's maximum reaches at least 0x2000.
        QCOMPARE(button.slider()->value(), 0x1234);
        QCOMPARE(opened.count() + volume.count(), 0); // setting the state emits nothing
        button.show();
        button.click();
        QVERIFY(button.panel()->isVisible());
        button.slider()->setValue(0x2000);
        QCOMPARE(volume.count(), 1);
        QCOMPARE(volume.last().at(0).toInt(), 0x2000);
        // The sound was switched on by setStateValue, so the first click on the switch reports
        // false and disables the slider.
        button.panelSwitch()->click();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.last().at(0).toBool(), false);
        QVERIFY(!button.slider()->isEnabled());
    }

    void progressEndsOnConfirm()
    {
        zemui::Progress progress;
        progress.OnProgressChanged(3, 10);
        QCOMPARE(progress.value(), 3);
        QCOMPARE(progress.maximum(), 10);
        // The zero timer fires only when exec runs its event loop, so the confirmation reaches a
        // dialog that is already waiting.
        QTimer::singleShot(0, &progress, &zemui::Progress::onConfirmButtonClicked);
        QCOMPARE(progress.exec(), 1);
    }

    void clearLayoutKeepsWidgets()
    {
        zemui::Widget page;
        auto* outer = new QHBoxLayout(&page);
        auto* label = new QLabel(QStringLiteral("a"), &page);
        auto* inner = new QHBoxLayout;
        auto* innerLabel = new QLabel(QStringLiteral("b"), &page);
        inner->addWidget(innerLabel);
        outer->addWidget(label);
        outer->addLayout(inner);
        // A stretch is a layout item with neither widget nor layout behind it, so clearing must
        // cope with that kind too.
        outer->addStretch(1);
        // Takes the items out of the nested layout as well, but leaves the widgets alive and owned
        // by the page.
        ShareTools::clearLayout(outer);
        QCOMPARE(outer->count(), 0);
        QCOMPARE(label->parentWidget(), &page);
        QCOMPARE(innerLabel->parentWidget(), &page);
        // Put back elsewhere, as the main window moves a page between places.
        outer->addWidget(innerLabel);
        QCOMPARE(outer->count(), 1);
        // A null layout is accepted and does nothing.
        ShareTools::clearLayout(nullptr);
    }

    void independentWindow()
    {
        QWidget window;
        auto* middle = new QWidget(&window);
        auto* leaf = new QLabel(middle);
        QCOMPARE(zemui::GetIndependentWindow(leaf, nullptr), &window);
        // The second argument stops the climb: from leaf it ends at middle, while without a stop
        // it goes on to the top-level window.
        QCOMPARE(zemui::GetIndependentWindow(leaf, middle), middle);
        QCOMPARE(zemui::GetIndependentWindow(&window, nullptr), &window);
        QCOMPARE(zemui::GetIndependentWindow(nullptr, nullptr), static_cast<QWidget*>(nullptr));
    }

    void coverTwiceIsHarmless()
    {
        zemui::MainWindow window;
        window.resize(400, 300);
        window.show();
        QVERIFY(!window.isCovered());
        // Taking the cover away before there was one must do nothing.
        window.disableCover();
        window.enableCover();
        window.enableCover();
        QVERIFY(window.isCovered());
        // The cover's geometry is in the window's own coordinates, so it equals rect() when the
        // whole inside is covered.
        QCOMPARE(window.cover()->geometry(), window.rect());
        window.resize(500, 320);
        // The cover has to follow a resize while it is up, without another enableCover.
        QCOMPARE(window.cover()->geometry(), window.rect());
        window.disableCover();
        window.disableCover();
        QVERIFY(!window.isCovered());
    }

    void titleMaximisesAndRestores()
    {
        QWidget window;
        auto* title = new zemui::FancyTitle(&window);
        title->setGeometry(0, 0, 300, 40);
        // Differs from the 300 by 200 window below, so the last check can tell the window's former
        // size from the restore size.
        title->setRestoreSize(QSize(320, 240), QSize(10000, 10000));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts as true so that the check further down also fails when the signal never arrives.
        bool maximisedAtSignal = true;
        connect(title, &zemui::FancyTitle::SignalDoubleClicked, this,
                [&] { maximisedAtSignal = title->IsMaximized(&window); });

        // A double click does nothing until enabled.
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
        QVERIFY(!title->IsMaximized(&window));
        title->SetOpenDoubleClickEnable(true);
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
        // The window system may apply the new state later, so the check polls while events are
        // handled.
        QTRY_VERIFY(title->IsMaximized(&window));
        QVERIFY(!maximisedAtSignal); // the signal comes before the change
        title->OnImitateDoubleClick();
        QTRY_VERIFY(!title->IsMaximized(&window));
        QTRY_COMPARE(window.size(), QSize(300, 200)); // what it had, not the restore size
    }

    // Restoring gives back the geometry the window had, kept inside the screen's available area.
    void restoreKeepsWindowOnScreen_data()
    {
        QTest::addColumn<QRect>("normal");
        QTest::addColumn<QRect>("restored");
        // The rows are built from the real available area, so they hold on any screen size and
        // with a panel at the top or left.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint o = area.topLeft();
        QTest::newRow("as it was") << QRect(o + QPoint(40, 30), QSize(300, 200))
                                   << QRect(o + QPoint(40, 30), QSize(300, 200));
        QTest::newRow("title above the area")
            << QRect(o + QPoint(40, -20), QSize(300, 200)) << QRect(o + QPoint(40, 0), QSize(300, 200));
        // QRect's bottom right is its last pixel, top left plus size minus one. A 300 by 200
        // window ending on the area's last pixel therefore starts 299 and 199 before it.
        QTest::newRow("past the lower right")
            << QRect(area.bottomRight() - QPoint(100, 50), QSize(300, 200))
            << QRect(area.bottomRight() - QPoint(299, 199), QSize(300, 200));
        // A window that cannot fit is cut down to exactly the available area.
        QTest::newRow("larger than the area")
            << QRect(o + QPoint(-10, -20), area.size() + QSize(94, 40)) << area;
    }
    void restoreKeepsWindowOnScreen()
    {
        QFETCH(QRect, normal);
        QFETCH(QRect, restored);
        // Without a frame, geometry() covers the whole window, so no title bar or border shifts
        // the compared rectangles.
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto* title = new zemui::FancyTitle(&window);
        title->setRestoreSize(QSize(320, 240), QSize(10000, 10000));
        // In the oversized row this minimum is larger than the screen area. Qt keeps a window at
        // or above its minimum size, so the restored geometry can equal the area only if restoring
        // lowers the minimum too.
        window.setMinimumSize(normal.size()); // as a window sized to its content
        window.setGeometry(normal);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        title->OnImitateDoubleClick();
        QTRY_VERIFY(title->IsMaximized(&window));
        // The same call toggles: the first maximises and this one restores. It must wait until the
        // maximised state has been reached.
        title->OnImitateDoubleClick();
        QTRY_VERIFY(!title->IsMaximized(&window));
        QTRY_COMPARE(window.geometry(), restored);
    }
};

int runControlTests(int argc, char** argv)
{
    TstControls test;
    // The result is 0 when all tests passed; main adds up the results of the runners and exits
    // with 1 if the sum is not 0.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controls.moc"
