// Page selector, title bar and about panel.
#include "Korvane/AboutDialog.h"
#include "Korvane/OperateSelWidget.h"
#include "Korvane/TitleBar.h"

#include <FakeOpener.h>
#include <Screens.h>
#include <Skin.h>
#include <tolvaro/PlaneMenu.h>
#include <tolvaro/TestSeam.h>

#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using tolvaro::TestSeam;

// Drives the page selector, title bar and about panel as real widgets, and reads what they tell
// the user from the message record in TestSeam. That record is shared by the whole process, so
// init() clears it before each test. The tests of F1 also share one file, help.pdf beside the test
// binary, which they write or remove to decide whether a manual exists. A FakeOpener takes the
// place of the desktop's opener and reports what it was given. Opening runs apart from the key
// press, so those tests first check what F1 returned and then wait for the outcome.
class TestTitleBar : public QObject
{
    Q_OBJECT

    QString manual() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/help.pdf"); }

private slots:
    // A failing QVERIFY here makes Qt Test skip the test functions, so none runs without its skin.
    void initTestCase() {
        QVERIFY(testsupport::applySkin()); }
    // The manual tests leave the file behind; it sits outside any temporary folder, so it is
    // removed by hand once the last test has run.
    void cleanupTestCase() { QFile::remove(manual()); }
    // Qt Test calls this before each data row too, so the second row of manualOpenerFails does not
    // count the message of the first.
    void init() { TestSeam::reset(); }

    void pageSelector()
    {
        OperateSelWidget selector;
        QCOMPARE(selector.width(), 70);
        // The buttons have the ids 0 to 2; an id just outside at either end gives null, not a
        // neighbour.
        QVERIFY(!selector.button(3));
        QVERIFY(!selector.button(-1));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(selector.button(i)->property("s").toInt(), i);
        QVERIFY(selector.button(0)->isChecked());
        // Each click leaves exactly its own button checked, also a click on the checked one.
        for (int i : {2, 2, 1, 0, 0}) {
            QTest::mouseClick(selector.button(i), Qt::LeftButton);
            for (int j = 0; j < 3; ++j)
                QCOMPARE(selector.button(j)->isChecked(), j == i);
        }
        QCOMPARE(selector.button(1)->toolTip(), selector.button(1)->text());
    }

    void buildDate_data()
    {
        QTest::addColumn<QByteArray>("compilerDate");
        QTest::addColumn<uint>("number");
        QTest::newRow("two-digit day") << QByteArray("Jun 16 2022") << 20220616u;
        // The __DATE__ macro pads a one-digit day with a space, so the day still takes two
        // characters. The number must have a zero there: 20220606, not 2022066.
        QTest::newRow("day padded with a space") << QByteArray("Jun  6 2022") << 20220606u;
        QTest::newRow("december") << QByteArray("Dec 31 2026") << 20261231u;
    }
    void buildDate()
    {
        QFETCH(QByteArray, compilerDate);
        QFETCH(uint, number);
        // The number is year * 10000 + month * 100 + day: "Jun 16 2022" gives 20220000 + 600 + 16
        // = 20220616.
        QCOMPARE(AboutDialog::buildDateNumber(compilerDate.constData()), quint32(number));
        QCOMPARE(AboutDialog::versionText(compilerDate.constData()),
                 QStringLiteral("v3.0.2.4build") + QString::number(number));
    }

    void checkUpdateEntry_data()
    {
        QTest::addColumn<int>("versionType");
        QTest::addColumn<bool>("offered");
        QTest::newRow("updates on") << 0 << true;
        QTest::newRow("updates off") << 1 << false;
    }
    void checkUpdateEntry()
    {
        QFETCH(int, versionType);
        QFETCH(bool, offered);
        QWidget window;
        TitleBar bar(&window, versionType);
        QWidget* panel = bar.aboutPanel()->panel();
        QVERIFY(panel);
        // Stays false when the button is missing as well as when it is hidden, so "updates off"
        // accepts both. isHidden() is asked because isVisible() would also be false just for a
        // window that is not shown.
        bool found = false;
        for (QToolButton* button : panel->findChildren<QToolButton*>())
            if (button->text() == QLatin1String("Check Update"))
                found = !button->isHidden();
        QCOMPARE(found, offered);
        QSignalSpy relayed(&bar, &TitleBar::signalCheckUpdate);
        // The signal is emitted by hand, so the relay is tested in both rows, even where no button
        // is offered.
        emit bar.aboutPanel()->signalConerBtnClicked();
        QCOMPARE(relayed.count(), 1);
        // The real build date follows this prefix and changes with each build, so only the fixed
        // part is compared.
        QVERIFY(bar.aboutVersion().startsWith(QLatin1String("v3.0.2.4build")));
    }

    // F1 hands the manual to the desktop's opener as a local file URL; without it, a hint.
    void manualThroughF1()
    {
        testsupport::FakeOpener opener(0);
        QWidget window;
        TitleBar bar(&window);
        // An earlier run that was cut short may have left the file; the first half needs it gone.
        QFile::remove(manual());
        QSignalSpy cover(bar.aboutPanel(), &AboutDialog::signalCover);
        QVERIFY(!bar.onKeyF1Pressed());
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Message);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Hint"));
        QCOMPARE(TestSeam::last().text, QStringLiteral("No user manual found."));
        // The hint belongs to the title bar itself, not to the window around it.
        QCOMPARE(TestSeam::last().parentAddress, static_cast<const QWidget*>(&bar));
        QCOMPARE(cover.count(), 1);
        QVERIFY(opener.opened().isEmpty());

        // The file appears only now, with the same bar still in use, so the bar must look for it
        // at each key press and not once when it is made.
        QFile file(manual());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        // Forgets the hint from the first press, so the count of 0 at the end speaks of the second
        // press alone.
        TestSeam::reset();
        QVERIFY(bar.onKeyF1Pressed());
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 10000);
        const QUrl url(opener.opened().first());
        QCOMPARE(url, QUrl::fromLocalFile(QFileInfo(manual()).absoluteFilePath()));
        QCOMPARE(url.toLocalFile(), QFileInfo(manual()).absoluteFilePath());
        // The opener's success says nothing more.
        QTest::qWait(200);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
    }

    // An opener that fails (it finds no PDF viewer) or that is not there is said in words, after
    // F1 has returned.
    void manualOpenerFails_data()
    {
        QTest::addColumn<int>("status");
        // With 3 the opener runs and ends with an error; with -1 there is none to run, so nothing
        // is recorded as opened. The user reads the same text for both.
        QTest::newRow("no viewer") << 3;
        QTest::newRow("no opener") << -1;
    }
    void manualOpenerFails()
    {
        QFETCH(int, status);
        testsupport::FakeOpener opener(status);
        QWidget window;
        TitleBar bar(&window);
        QFile file(manual());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        QVERIFY(bar.onKeyF1Pressed());
        // No event loop has run since F1 returned, so a message found here would have come from
        // inside the key press. The wait below lets the events in.
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
        QTRY_COMPARE_WITH_TIMEOUT(TestSeam::count(TestSeam::Kind::Message), 1, 10000);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Hint"));
        QCOMPARE(TestSeam::last().text, QStringLiteral("Open User's Manual fail."));
        QCOMPARE(opener.opened().size(), status < 0 ? 0 : 1);
    }

    // The opener outlives the about panel: closing the window (and the program) while it runs
    // neither kills it nor a viewer it runs in its foreground.
    void openerOutlivesPanel()
    {
        testsupport::FakeOpener opener(0, 1500);
        auto* window = new QWidget;
        auto* bar = new TitleBar(window);
        QFile file(manual());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        QVERIFY(bar->onKeyF1Pressed());
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 1, 10000);
        // The bar and its about panel go with the window while the opener is still running.
        delete window;
        QTRY_VERIFY_WITH_TIMEOUT(opener.ended(), 20000);
        // Leaves time for a late report of the opener's end, which would otherwise arrive after
        // the count was taken.
        QTest::qWait(100);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
    }

    // The maximise button's name follows the window state, by button and by double click alike.
    void maxButtonName()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new TitleBar(&window);
        layout->addWidget(bar);
        layout->addStretch();
        window.resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The name tells the state the window is in: TitleBar_restore while it is normal,
        // TitleBar_max while it is maximised.
        QCOMPARE(bar->maxButton()->objectName(), QStringLiteral("TitleBar_restore"));
        // onRestore() switches both ways: this call maximises, the last one in the test goes back.
        bar->onRestore();
        QVERIFY(bar->IsMaximized(&window));
        QCOMPARE(bar->maxButton()->objectName(), QStringLiteral("TitleBar_max"));
        // The point lies halfway down the 40 pixel bar and inside it at either window size.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QVERIFY(!bar->IsMaximized(&window));
        QCOMPARE(bar->maxButton()->objectName(), QStringLiteral("TitleBar_restore"));
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QCOMPARE(bar->maxButton()->objectName(), QStringLiteral("TitleBar_max"));
        bar->onRestore();
        QCOMPARE(bar->maxButton()->objectName(), QStringLiteral("TitleBar_restore"));
        QCOMPARE(bar->height(), 40);
        QVERIFY(!testsupport::saveScreen(bar, "shell_title_bar").isEmpty());
        // popup() returns at once, where exec() would hold the test until the menu closed.
        bar->aboutMenu()->popup(QPoint(100, 100));
        QVERIFY(!testsupport::saveScreen(bar->aboutMenu(), "shell_about_menu").isEmpty());
        bar->aboutMenu()->hide();
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
