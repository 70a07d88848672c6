// Base dialog, tip and busy dialogs, messages and the test seam.
#include "Common/LoadingWidget.h"
#include "Common/TipDialog.h"
#include "ToolkitTests.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/SnapshotInfoWnd.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/WarningDialog.h"
#include "tolvaro/WarningDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using tolvaro::TestSeam;

namespace {

// The position is the picture type: 0 for ok, 1 for info, 2 for error. The tests below compare
// recorded pictures by these positions, so the order must stay.
const QStringList kAlertIcons{
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png"),
};

// Runs action once the dialog's modal loop is up.
void whenShown(QDialog* dialog, std::function<void()> action)
{
    // Call this before exec: the timer fires only when an event loop runs. The dialog is the
    // timer's context, so the action is dropped if the dialog is destroyed first. Variables the
    // action captures by reference must live until exec returns.
    QTimer::singleShot(0, dialog, [dialog, action] {
        QTRY_VERIFY(dialog->isVisible());
        action();
    });
}

} // namespace

// Exercises the dialogs in two ways: with real clicks and keys sent from inside the modal loop,
// and with answers queued in TestSeam, which also records each dialog's kind, texts, picture and
// parent for comparison.
class TstDialogs : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before and cleanup after each test and each data row. The seam is shared by
    // all of them, so queued answers, the default answer, the scripted mode and the record counts
    // must not carry over.
    void init() { TestSeam::reset(); }
    void cleanup() { TestSeam::reset(); }

    void baseDialogResults_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << "confirm" << 1;
        QTest::newRow("cancel") << "cancel" << 0;
        QTest::newRow("close") << "close" << 0;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("Enter") << "enter" << 1;
    }
    void baseDialogResults()
    {
        QFETCH(QString, way);
        // The seventh flag governs the cancel button: baseDialogParts passes false there and finds
        // the button hidden.
        zemui::BaseDialog dialog(false, false, false, false, true, true, true, nullptr);
        // Ties the buttons and keys to closing the dialog; the next test leaves this call out, and
        // there the same clicks have no effect.
        dialog.setEnableDefaultConnections(true, true, true, true, true);
        dialog.setTitle(QStringLiteral("Title"));
        whenShown(&dialog, [&dialog, way] {
            if (way == QLatin1String("confirm"))
                dialog.getConfirmButtom()->click();
            else if (way == QLatin1String("cancel"))
                dialog.getCancelButton()->click();
            else if (way == QLatin1String("close"))
                dialog.getCloseButton()->click();
            else if (way == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QFETCH(int, result);
        // Only confirming, by button or Return key, gives 1; the other ways out give 0.
        QCOMPARE(dialog.exec(), result);
    }

    void baseDialogWithoutDefaultConnections()
    {
        zemui::BaseDialog dialog(false, false, false, false, true, true, true, nullptr);
        bool stillOpen = false;
        whenShown(&dialog, [&] {
            dialog.getConfirmButtom()->click();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.getCloseButton()->click();
            // Has to be noted inside the loop, because the dialog is hidden by the time exec
            // returns.
            stillOpen = dialog.isVisible();
            // Ends the loop with a number no button uses, so getting 7 back shows that nothing
            // else closed the dialog.
            dialog.done(7);
        });
        QCOMPARE(dialog.exec(), 7);
        QVERIFY(stillOpen);
    }

    void baseDialogParts()
    {
        zemui::BaseDialog dialog(false, false, false, false, true, true, false, nullptr);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        // The dialog is not shown yet, when isVisible would be false for each child; isHidden
        // tells whether the button itself was hidden.
        QVERIFY(dialog.getCancelButton()->isHidden());
        // Created without a parent; setCenterWidget puts it inside the dialog, which then owns it.
        auto* first = new QLabel(QStringLiteral("one"));
        QPointer<QLabel> guard(first);
        dialog.setCenterWidget(first);
        QVERIFY(dialog.isAncestorOf(first));
        QCOMPARE(dialog.centerWidget(), first);
        dialog.setCenterWidget(new QLabel(QStringLiteral("two")));
        QVERIFY(guard.isNull()); // the previous centre widget went with the change
        // A form goes into the setup widget, which has no layout before the form brings one.
        QWidget* setup = dialog.getSetupUiWidget();
        // Repeated calls must return the same widget, or a form set up on the first would be lost.
        QCOMPARE(setup, dialog.getSetupUiWidget());
        QVERIFY(!setup->layout());
        auto* formLayout = new QVBoxLayout(setup);
        QCOMPARE(setup->layout(), formLayout);
        dialog.SetFixedSize(420, 198);
        QCOMPARE(dialog.size(), QSize(420, 198));
        dialog.setBottomVisible(false);
        // The button can count as visible only once its dialog is shown, so the check below needs
        // this call.
        dialog.show();
        QVERIFY(!dialog.getConfirmButtom()->isVisible());
    }

    void tipDialog()
    {
        QWidget caller;
        TipDialog dialog(&caller);
        QCOMPARE(dialog.text(), QStringLiteral("sure"));
        dialog.resize(350, 220);
        dialog.setTitle(QStringLiteral("Warning"));
        dialog.setText(QStringLiteral("Stop the video play?"));
        whenShown(&dialog, [&dialog] { dialog.getConfirmButtom()->click(); });
        QCOMPARE(dialog.exec(), 1);
        whenShown(&dialog, [&dialog] { dialog.getCloseButton()->click(); });
        // The same dialog is run again. For closing and cancelling only "not 1" is required, so
        // callers should compare with 1 and not with a certain other value.
        QVERIFY(dialog.exec() != 1);
        whenShown(&dialog, [&dialog] { dialog.getCancelButton()->click(); });
        QVERIFY(dialog.exec() != 1);
        // Scripted: the dialog runs and ends with the queued answer; its texts are recorded.
        TestSeam::queueAnswer(1);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Dialog);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Warning"));
        QCOMPARE(TestSeam::last().text, QStringLiteral("Stop the video play?"));
        QCOMPARE(TestSeam::last().parentAddress, &caller);
    }

    void loadingFrames()
    {
        LoadingWidget busy(nullptr);
        QCOMPARE(busy.size(), QSize(90, 90));
        QVERIFY(busy.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(busy.testAttribute(Qt::WA_TranslucentBackground));
        auto* label = busy.findChild<QLabel*>(QStringLiteral("label"));
        QVERIFY(label);
        // The number names the frame that the next step will draw, not the one on screen.
        QCOMPARE(busy.frameNumber(), 1);
        QVERIFY(label->pixmap(Qt::ReturnByValue).isNull()); // nothing before the first step
        QVector<int> shown;
        for (int step = 0; step < 10; ++step) {
            // After frame 8 the number stands at 9, and the next step draws frame 1 again. Ten
            // steps therefore draw 1 to 8, then 1 and 2.
            shown.append(busy.frameNumber() == 9 ? 1 : busy.frameNumber());
            busy.onShowDialog();
        }
        QCOMPARE(shown, QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
        // The timer steps on its own, every 500 ms, while the dialog is up; hidden, it rests.
        LoadingWidget timed(nullptr);
        // Shown without exec, so the test goes on; the waiting macros below handle the events the
        // timer needs.
        timed.show();
        // One timer step takes the number from 1 to 2; the long limit only allows for a slow
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(timed.frameNumber(), 2, 5000);
        timed.hide();
        const int rested = timed.frameNumber();
        // Longer than two periods of 500 ms, so a timer still running would have changed the
        // number.
        QTest::qWait(1200);
        QCOMPARE(timed.frameNumber(), rested);
    }

    void loadingEndsWhenWorkFinishes()
    {
        LoadingWidget busy(nullptr);
        std::unique_ptr<QThread> worker(QThread::create([] { QThread::msleep(50); }));
        // The signal comes from the worker thread while the dialog lives in this one, so Qt queues
        // the call and the dialog closes in its own thread.
        connect(worker.get(), &QThread::finished, &busy, &LoadingWidget::onCloseDialog);
        // The worker starts only once the dialog is up, so its end cannot come before there is a
        // running loop to close.
        whenShown(&busy, [&worker] { worker->start(); });
        busy.exec();
        // Destroying a QThread that still runs is fatal, and finished is emitted shortly before
        // the thread has really ended, so it is waited for here.
        QVERIFY(worker->wait(5000));
        QVERIFY(!busy.isVisible());
    }

    void timedWarningIsRecorded()
    {
        QWidget page;
        page.resize(600, 400);
        page.show();
        // Returns at once with the box open. The two null arguments are the line edit to place it
        // under and the label to repeat the text in, as warningBelowLineEditAndInLabel uses them.
        zemui::WarningDialog* box = zemui::WarningDialog::showWarningDialog(
            2000, 1, QStringLiteral("Please select partition(s) or disk(s)."), &page, nullptr, nullptr,
            kAlertIcons, QSize(310, 120));
        const TestSeam::Record record = TestSeam::last();
        QCOMPARE(record.kind, TestSeam::Kind::TimedWarning);
        QCOMPARE(record.durationMs, 2000);
        QCOMPARE(record.pictureType, 1);
        QCOMPARE(record.picture, kAlertIcons.at(1));
        QCOMPARE(record.icons, kAlertIcons);
        QCOMPARE(record.size, QSize(310, 120));
        QCOMPARE(record.parentAddress, &page);
        QVERIFY(box->isVisible());
        // The given size is a lower limit; the box may be larger.
        QVERIFY(box->width() >= 310 && box->height() >= 120);
        // The box deletes itself after its time is up, so the raw pointer must not be used beyond
        // this wait.
        QPointer<zemui::WarningDialog> guard(box);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000); // it closes and goes by itself
    }

    // The manual update check passes picture type 2 with a one-icon list.
    void pictureTypeOutsideIconList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("iconCount");
        QTest::newRow("type 2, one icon") << 2 << 1;
        // Three icons have positions 0 to 2, so 3 is the first one outside.
        QTest::newRow("type 3, three icons") << 3 << 3;
        QTest::newRow("negative type") << -1 << 3;
        QTest::newRow("no icons") << 0 << 0;
    }
    void pictureTypeOutsideIconList()
    {
        QFETCH(int, type);
        QFETCH(int, iconCount);
        // Takes the first iconCount icons; a count of 0 gives an empty list.
        const QStringList icons = kAlertIcons.mid(0, iconCount);
        zemui::WarningDialog* box = zemui::WarningDialog::showWarningDialog(
            2500, type, QStringLiteral("Currently the latest version."), nullptr, nullptr, nullptr, icons,
            QSize(310, 120));
        QVERIFY(box);
        // A type without an icon gives an empty path both in the box and in the record, and the
        // text is still shown.
        QCOMPARE(box->picturePath(), QString());
        QCOMPARE(TestSeam::last().picture, QString());
        QCOMPARE(box->text(), QStringLiteral("Currently the latest version."));
        box->close();
    }

    void warningBelowLineEditAndInLabel()
    {
        QWidget page;
        auto* edit = new QLineEdit(&page);
        auto* label = new QLabel(QStringLiteral("before"), &page);
        edit->setGeometry(10, 10, 200, 30);
        page.resize(400, 300);
        page.show();
        zemui::WarningDialog* box = zemui::WarningDialog::showWarningDialog(
            1000, 2, QStringLiteral("Too long"), &page, edit, label, kAlertIcons, QSize(310, 120));
        // The label carries the warning only while the box is open; closing it brings back the
        // former text.
        QCOMPARE(label->text(), QStringLiteral("Too long"));
        // The box starts 2 pixels below the edit: with a height of 30 that is y = 32 in the edit's
        // coordinates, mapped to the screen.
        QCOMPARE(box->pos().y(), edit->mapToGlobal(QPoint(0, edit->height() + 2)).y());
        box->close();
        QTRY_COMPARE(label->text(), QStringLiteral("before"));
    }

    void noticesAreRecorded()
    {
        QWidget pane;
        zemui::InformationDlg::ShowInformationAtScreenRightBottom(QStringLiteral("/home/u/Clip/a.mp4"), &pane,
                                                                  true, false, false);
        // Held as a copy, so it keeps describing the first notice after later ones are recorded.
        TestSeam::Record record = TestSeam::last();
        QCOMPARE(record.kind, TestSeam::Kind::Notice);
        QCOMPARE(record.text, QStringLiteral("/home/u/Clip/a.mp4"));
        // The three flags are recorded in the order in which the call passed them.
        QVERIFY(record.flags[0] && !record.flags[1] && !record.flags[2]);
        QCOMPARE(record.parentAddress, &pane);
        zemui::InformationDlg* shown = zemui::InformationDlg::current();
        QVERIFY(shown);
        QCOMPARE(shown->text(), record.text);
        // At the bottom right of the screen.
        const QRect area = shown->screen()->availableGeometry();
        // The right edge must lie inside the available area and within its last 40 pixels; the
        // bottom edge is checked the same way.
        QVERIFY(shown->geometry().right() <= area.right() && shown->geometry().right() > area.right() - 40);
        QVERIFY(shown->geometry().bottom() <= area.bottom() &&
                shown->geometry().bottom() > area.bottom() - 40);

        // A second notice reuses the box; a notice without parent works as well.
        zemui::InformationDlg::ShowInformationAtScreenRightBottom(QStringLiteral("Snapshot failed."), nullptr,
                                                                  false, false, false);
        QCOMPARE(zemui::InformationDlg::current(), shown);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 2);
    }

    void snapshotNoticeShowsPicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("snap.jpg"));
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
        QWidget pane;
        zemui::SnapshotInfoWnd* notice =
            zemui::SnapshotInfoWnd::ShowInformationAtScreenRightBottom(path, &pane);
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::SnapshotNotice);
        QCOMPARE(TestSeam::last().picture, path);
        auto* picture = notice->findChild<QLabel*>(QStringLiteral("InformationDlg_Picture"));
        QVERIFY(picture && !picture->pixmap(Qt::ReturnByValue).isNull());
        // The wider side of the 640 by 360 picture is scaled to the thumbnail length. The int()
        // makes a temporary, since QCOMPARE binds references and would otherwise need the constant
        // to have a definition.
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).width(), int(zemui::SnapshotInfoWnd::kThumbnailSide));
        // A missing file still gives the notice, without a picture.
        notice = zemui::SnapshotInfoWnd::ShowInformationAtScreenRightBottom(
            dir.filePath(QStringLiteral("x.jpg")), &pane);
        QVERIFY(notice->isVisible());
        // This label was found in the first notice, so the check relies on the second call reusing
        // that box.
        QVERIFY(picture->isHidden());
    }

    void questionsAnswerFromScript()
    {
        QWidget window;
        // Answers are used up in the order they are queued: the first question gets 1, the second
        // 0.
        TestSeam::queueAnswer(1);
        TestSeam::queueAnswer(0);
        QCOMPARE(zemui::WarningDlg::CheckMessageInfo(QStringLiteral("Exit"),
                                                     QStringLiteral("Exit the Korvane software?"), &window),
                 1);
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Question);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Exit"));
        QCOMPARE(TestSeam::last().answer, 1);
        QCOMPARE(
            zemui::WarningDlg::CheckMessageInfo(QStringLiteral("Exit"), QStringLiteral("again"), &window), 0);
        // Empty queue: the default answer; any answer but 1 counts as no.
        QCOMPARE(zemui::WarningDlg::CheckMessageInfo(QString(), QString(), nullptr), 0);
        TestSeam::setDefaultAnswer(1);
        QCOMPARE(zemui::WarningDlg::CheckMessageInfo(QString(), QString(), nullptr), 1);
        TestSeam::queueAnswer(5);
        // Only an answer of exactly 1 is passed on as 1, so the queued 5 becomes 0.
        QCOMPARE(zemui::WarningDlg::CheckMessageInfo(QString(), QString(), nullptr), 0);
        // The queue is empty again here, and the default answer is still 1.
        QCOMPARE(zemui::WarningDlg::ShowMessageInfo(QStringLiteral("Hint"),
                                                    QStringLiteral("Open User's Manual fail."), &window),
                 1);
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Message);
        QCOMPARE(TestSeam::last().picture, kAlertIcons.at(1));
        QCOMPARE(zemui::WarningDlg::ShowMessageError(QStringLiteral("Error"), QStringLiteral("Disk full"), &window),
                 1);
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::Message);
        QCOMPARE(TestSeam::last().picture, kAlertIcons.at(2));
        // The five CheckMessageInfo calls count; the two messages are recorded under another kind.
        QCOMPARE(TestSeam::count(TestSeam::Kind::Question), 5);
    }

    void questionShownWhenNotScripted()
    {
        TestSeam::setScripted(false);
        // The dialog is created inside CheckMessageInfo, so whenShown cannot be given a pointer to
        // it. The timer is set beforehand and finds the dialog as the active modal widget once its
        // loop runs.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<zemui::WarningDlg*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<zemui::WarningDlg*>(QApplication::activeModalWidget());
            QCOMPARE(dialog->text(), QStringLiteral("Save new settings?"));
            QCOMPARE(dialog->getConfirmButtom()->text(), QStringLiteral("Yes"));
            dialog->getConfirmButtom()->click();
        });
        QCOMPARE(zemui::WarningDlg::CheckMessageInfo(QStringLiteral("Information"),
                                                     QStringLiteral("Save new settings?"), nullptr),
                 1);
        // A real click is recorded as well, so the record can be read in both modes.
        QCOMPARE(TestSeam::last().answer, 1);
    }

    void fileDialogs()
    {
        QTemporaryDir dir;
        QWidget page;
        // The static QFileDialog functions take their result from this queue, so no file dialog
        // waits for a user.
        TestSeam::queueFileDialogAnswer(dir.path());
        QCOMPARE(
            QFileDialog::getExistingDirectory(&page, QString(), QDir::homePath(), QFileDialog::ShowDirsOnly),
            dir.path());
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::FileDialog);
        QCOMPARE(TestSeam::last().parentAddress, &page);
        // A file that does not exist yet, as a save dialog gives it.
        const QString target = dir.filePath(QStringLiteral("day1.xml"));
        TestSeam::queueFileDialogAnswer(target);
        QCOMPARE(QFileDialog::getSaveFileName(&page, QStringLiteral("Select backup path"),
                                              QStringLiteral("C:"), QStringLiteral("XML(*.xml)")),
                 target);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Select backup path"));
        // Null, empty and no answer all cancel.
        TestSeam::queueFileDialogAnswer(QString());
        TestSeam::queueFileDialogAnswer(QStringLiteral(""));
        // Two answers are queued for three calls, so the last call finds the queue empty and must
        // also return an empty path.
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFileDialog::getExistingDirectory(&page, QString(), dir.path()).isEmpty());
    }
};

int runDialogTests(int argc, char** argv)
{
    TstDialogs test;
    // The tests create widgets, so this has to run while main's QApplication exists.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
