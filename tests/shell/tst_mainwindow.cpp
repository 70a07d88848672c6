// The main window and the start-up steps: sizing, version text, page switching, F1, the exit
// question and the corner status bar.
#include "Korvane/AboutDialog.h"
#include "Korvane/Korvane.h"
#include "Korvane/OperateSelWidget.h"
#include "Korvane/TitleBar.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "SettingPage/SettingWidget.h"
#include "Startup.h"

#include <FakeOpener.h>
#include <Screens.h>
#include <Skin.h>
#include <tolvaro/DialogAbout.h>
#include <tolvaro/StackedWidget.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/WarningDialog.h>
#include <tolvaro/WarningDlg.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using tolvaro::TestSeam;

namespace {

// Resource paths, compared as strings with what the dialogs report as their picture.
const QString kQuestionPicture =
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_question_large.png");
const QString kInfoPicture = QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png");

} // namespace

// Each test builds its own Korvane window, so what the tests share is the seam, which init resets,
// and the program folder.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;

    // Found by object name; the result is null if the stack is renamed in the window.
    static QStackedWidget* pages(Korvane& window)
    {
        return window.findChild<QStackedWidget*>("stackedWidget");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::applySkin());
        TestSeam::setProgramFolder(m_program.path());
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_program.filePath("none.txt")));
    }
    void cleanupTestCase()
    {
        TestSeam::setProgramFolder(QString());
    }
    // Qt Test calls this before every test function and every data row, so the counts and the last
    // record in a test come from that test alone.
    void init() { TestSeam::reset(); }

    // Each row gives a free screen area and the expected window. The default is 1270 by 760, and a
    // side that does not fit is cut to the area: 1366 by 740 gives 1270 by 740. The very small
    // areas of the first two rows are filled completely instead. A window that had to adapt goes
    // to the area's top left corner; otherwise it stays put.
    void sizing_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QPoint>("at"); // (-1,-1): where it was
        QTest::newRow("small screen")
            << QRect(0, 0, 1366, 700) << QSize(1366, 700) << QSize(1366, 700) << QPoint(0, 0);
        QTest::newRow("narrow screen")
            << QRect(0, 0, 700, 1000) << QSize(700, 1000) << QSize(700, 1000) << QPoint(0, 0);
        QTest::newRow("large screen")
            << QRect(0, 0, 1920, 1040) << QSize(1270, 760) << QSize(1270, 760) << QPoint(-1, -1);
        // The boundary: an area equal to the default counts as large enough, so the window is not
        // moved.
        QTest::newRow("exactly the default")
            << QRect(0, 0, 1270, 760) << QSize(1270, 760) << QSize(1270, 760) << QPoint(-1, -1);
        // Not below 720, yet smaller than the window's usual minimum: the window fits the area.
        QTest::newRow("lower than 760")
            << QRect(0, 0, 1366, 740) << QSize(1270, 740) << QSize(1270, 740) << QPoint(0, 0);
        // 720 is not yet a small screen: the width stays 1270 instead of filling all 1280.
        QTest::newRow("720 high") << QRect(0, 0, 1280, 720) << QSize(1270, 720) << QSize(1270, 720)
                                  << QPoint(0, 0);
        QTest::newRow("narrower than 1270")
            << QRect(0, 0, 1200, 900) << QSize(1200, 760) << QSize(1200, 760) << QPoint(0, 0);
        // The area starts at y 27, and so must the window; placing it at 0,0 would put it under
        // the panel.
        QTest::newRow("below a top panel")
            << QRect(0, 27, 1366, 741) << QSize(1270, 741) << QSize(1270, 741) << QPoint(0, 27);
    }
    void sizing()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QPoint, at);
        Korvane window;
        // A known position, so that the rows marked (-1,-1) can prove that the window was not
        // moved.
        window.move(50, 50);
        placeMainWindow(&window, available);
        QCOMPARE(window.size(), size);
        QCOMPARE(window.minimumSize(), minimum);
        QCOMPARE(window.pos(), at == QPoint(-1, -1) ? QPoint(50, 50) : at);
        // The page's lowest part, the time bar, is inside the window.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // Compared again because a layout that needs more room can enlarge a window once it is
        // shown, which would push it out of the area.
        QCOMPARE(window.size(), size);
        QWidget* timeBar = window.timeSlider();
        QVERIFY(timeBar && timeBar->isVisible());
        // Brought into the window's coordinates, so it can be compared with the window's own
        // rectangle.
        const QRect timeBarArea(timeBar->mapTo(&window, QPoint(0, 0)), timeBar->size());
        QVERIFY2(window.rect().contains(timeBarArea), qPrintable(QStringLiteral("time bar at %1,%2 %3x%4")
                                                                     .arg(timeBarArea.x())
                                                                     .arg(timeBarArea.y())
                                                                     .arg(timeBarArea.width())
                                                                     .arg(timeBarArea.height())));
        if (available.size() == QSize(1280, 720))
            testsupport::saveScreen(&window, "mainwindow-720-high");
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << "v3.0.2.4build20220616"
                               << "3.0.2.4";
        QTest::newRow("with spaces") << "v 3.0.2.4 build 20220616"
                                     << "3.0.2.4";
        QTest::newRow("no build") << "v3.1"
                                  << "3.1";
        QTest::newRow("upper case build") << "v3.0.2.5BUILD20220616"
                                          << "3.0.2.5";
    }
    void versionText()
    {
        QFETCH(QString, about);
        QFETCH(QString, version);
        QCOMPARE(versionFromAboutText(about), version);
        Korvane window;
        // Checks the text the window really carries, so this number has to change together with
        // the program's version.
        QVERIFY(versionFromAboutText(window.aboutVersion()) == QLatin1String("3.0.2.4"));
    }

    // Leaving the settings page asks it first; the switch follows the answer.
    void pageSwitching()
    {
        Korvane window;
        QStackedWidget* stack = pages(window);
        QCOMPARE(stack->currentIndex(), 0);
        // Counts how often the window announces that the settings page is being left.
        QSignalSpy left(&window, &Korvane::singalTabChanged);
        QToolButton* settings = window.operateSelWidget()->button(2);
        QToolButton* log = window.operateSelWidget()->button(1);
        // The second click hits the page that is already open and must neither switch nor announce
        // anything; the count is still 0 below.
        settings->click();
        settings->click();
        QCOMPARE(stack->currentIndex(), 2);
        QCOMPARE(left.count(), 0);

        // An unsaved change: leaving asks "Save new settings?"; no brings the saved value back.
        auto* type = window.settingWidget()->findChild<QComboBox*>("picTypeComboBox");
        // Picks an entry that surely differs from the current one: 0 becomes 1, and any other
        // index becomes 0.
        type->setCurrentIndex(type->currentIndex() == 0 ? 1 : 0);
        const int changed = type->currentIndex();
        TestSeam::queueAnswer(0);
        // The question is asked and answered within this click, so the results can be checked at
        // once.
        log->click();
        QCOMPARE(left.count(), 1);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Dialog), 1);
        QVERIFY(type->currentIndex() != changed);
        // The no refuses only the saving; the switch to the log page still takes place.
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(window.currentPage(), 1);
        window.operateSelWidget()->button(0)->click();
        QCOMPARE(stack->currentIndex(), 0);
        // Leaving the log page is not announced, so the count stays at 1.
        QCOMPARE(left.count(), 1);
    }

    void f1OpensManual()
    {
        Korvane window;
        const QString manual = QCoreApplication::applicationDirPath() + "/help.pdf";
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        testsupport::FakeOpener opener(0);
        QTest::keyClick(&window, Qt::Key_F1);
        // The opening may come some time after the key press, so it is awaited for up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 10000);
        QTest::keyClick(&window, Qt::Key_F2);
        // That nothing happens cannot be awaited, so a wrong opening by F2 gets 200 ms to show up
        // before the count is compared.
        QTest::qWait(200);
        QCOMPARE(opener.opened().size(), 1);
        QFile::remove(manual);
        QTest::keyClick(&window, Qt::Key_F1);
        // With the file gone, the same key leads to a message instead of an opening.
        QCOMPARE(TestSeam::last().text, QStringLiteral("No user manual found."));
    }

    void exitQuestion()
    {
        Korvane window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TestSeam::queueAnswer(0);
        // A refused close returns false and leaves the window visible; the second round, answered
        // 1, must do the opposite on both counts.
        QVERIFY(!window.close());
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Question);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Exit"));
        QCOMPARE(TestSeam::last().text, QStringLiteral("Exit the Korvane software?"));
        QVERIFY(window.isVisible());
        TestSeam::queueAnswer(1);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    // The exit question as the user sees it: the question picture, and its own "No" keeps the window.
    void exitQuestionDialog()
    {
        Korvane window;
        window.resize(1270, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TestSeam::setScripted(false);
        QString picture;
        bool answered = false;
        // With scripting off, window.close() blocks in the dialog's own event loop. The clicks are
        // therefore queued beforehand and run inside that loop; the QTRY_VERIFY waits until the
        // dialog is the active modal widget.
        QTimer::singleShot(0, &window, [&] {
            QTRY_VERIFY(qobject_cast<zemui::WarningDlg*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<zemui::WarningDlg*>(QApplication::activeModalWidget());
            // Copied out now, because the dialog is closed by the click below and is not touched
            // afterwards.
            picture = dialog->picturePath();
            QCOMPARE(dialog->text(), QStringLiteral("Exit the Korvane software?"));
            testsupport::saveScreen(dialog, "shell_exit_question");
            QTest::mouseClick(dialog->getCancelButton(), Qt::LeftButton);
            answered = true;
        });
        const bool closed = window.close();
        // Switched back before the first check, since a failing QVERIFY returns at once and would
        // leave the following tests unscripted.
        TestSeam::setScripted(true);
        // Shows that the queued lambda ran to its end; a check failing inside it returns early and
        // leaves this false.
        QVERIFY(answered);
        QVERIFY(!closed);
        QVERIFY(window.isVisible());
        QCOMPARE(picture, kQuestionPicture);
        QCOMPARE(TestSeam::last().picture, kQuestionPicture);
    }

    // A manual update check that finds nothing newer says so with the information picture.
    void latestVersionNotice()
    {
        Korvane window;
        window.resize(1270, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Returns while the notice is still showing, so its text and picture can be examined here.
        zemui::WarningDialog* notice = showLatestVersionNotice(&window);
        QCOMPARE(notice->text(), QStringLiteral("Currently the latest version."));
        QCOMPARE(notice->picturePath(), kInfoPicture);
        // The seam records how long the notice is meant to stay, so the test need not wait for it
        // to close.
        QCOMPARE(TestSeam::last().durationMs, 2500);
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        QVERIFY(!testsupport::saveScreenWithPopups(&window, "shell_latest_version").isEmpty());
        notice->close();
    }

    // A command of the about menu closes the menu before it runs, so that what it shows (the update
    // check's answer, the manual's hint) is never under the menu.
    void aboutMenuClosesOnCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Check Update") << "Check Update";
        QTest::newRow("User Help") << "User Help";
    }
    void aboutMenuClosesOnCommand()
    {
        QFETCH(QString, command);
        Korvane window;
        window.resize(1270, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Check Update must raise this signal exactly once and User Help not at all.
        QSignalSpy checks(&window, &Korvane::signalCheckUpdate);
        QWidget* panel = window.titleBar()->aboutPanel()->panel();
        auto* aboutButton = window.titleBar()->findChild<QToolButton*>("aboutBtn");
        QCursor::setPos(aboutButton->mapToGlobal(aboutButton->rect().center()));
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        // The panel sits inside the menu, so its top-level window is the menu once that has been
        // opened.
        auto* menu = qobject_cast<QMenu*>(panel->window());
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        if (command == QLatin1String("Check Update"))
            QVERIFY(!testsupport::saveScreenWithPopups(&window, "shell_about_menu").isEmpty());
        QToolButton* button = nullptr;
        // The command is found by its label, so the texts in the data rows must equal the button
        // texts.
        for (QToolButton* candidate : panel->findChildren<QToolButton*>())
            if (candidate->text() == command)
                button = candidate;
        QVERIFY(button);
        // Starts as true so that the test also fails when the command never runs: only a handler
        // called with the menu hidden makes it false.
        bool menuShownWhenRun = true;
        auto seen = [&] { menuShownWhenRun = menu->isVisible(); };
        connect(&window, &Korvane::signalCheckUpdate, menu, seen);
        // User Help leaves the window's signal silent, so its run is seen through this signal of
        // the panel. Both connections use the same handler, which notes whether the menu is
        // visible at the moment the command runs.
        connect(window.titleBar()->aboutPanel(), &zemui::DialogAbout::siganlBtn1Clicked, menu, seen);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!menu->isVisible());
        // Stronger than the check before it: the menu must be hidden already when the command
        // starts, not merely after the click.
        QVERIFY(!menuShownWhenRun);
        QCOMPARE(checks.count(), command == QLatin1String("Check Update") ? 1 : 0);
        if (command == QLatin1String("User Help"))
            QCOMPARE(TestSeam::last().title, QStringLiteral("Hint"));
        if (command == QLatin1String("Check Update")) {
            // The answer of a check that found nothing newer, now that the menu is gone.
            showLatestVersionNotice(&window);
            QVERIFY(!testsupport::saveScreenWithPopups(&window, "shell_about_menu_check_answer").isEmpty());
        }
    }

    void cornerStatusBar()
    {
        Korvane window;
        window.resize(1270, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.cornerStatusBar()->size(), QSize(24, 24));
        // At 1270 by 760 the bar sits in the bottom right corner: 1243 + 24 = 1267 leaves 3 pixels
        // on the right, and 734 + 24 = 758 leaves 2 below.
        QCOMPARE(window.cornerStatusBar()->mapTo(&window, QPoint(0, 0)), QPoint(1243, 734));
        QCOMPARE(window.minimumSize(), QSize(1270, 760));
        QVERIFY(!testsupport::saveScreen(&window, "shell_main_window").isEmpty());
        // No setting is changed on this page, so no answer is queued for leaving it.
        window.operateSelWidget()->button(2)->click();
        QVERIFY(!testsupport::saveScreen(&window, "shell_settings_page").isEmpty());
        window.operateSelWidget()->button(1)->click();
        QVERIFY(!testsupport::saveScreen(&window, "shell_log_page").isEmpty());
        window.operateSelWidget()->button(0)->click();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
