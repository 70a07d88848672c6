// The installer widget library: tip dialogs and their seam, resources, the path chooser and dragging.
#include "UiFixture.h"

#include <morwick/Buttons.h>
#include <morwick/Controls.h>
#include <morwick/FancyTitle.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/Morwick.h>
#include <morwick/PathFrame.h>

#include <Screens.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace Morwick;

// Qt Test runs the private slots in declaration order, and a slot whose name ends in _data
// supplies the rows for the slot it is named after. Prompts that would wait for a person are
// answered by a uitest::PromptScript made just before the call, and the test then reads back what
// the script recorded. The remaining tests use real widgets, temporary files and hand-made mouse
// events.
class TestMorwick : public QObject
{
    Q_OBJECT

private slots:
    void tipQuestionsAnsweredThroughSeam_data();
    void tipQuestionsAnsweredThroughSeam();
    void tipDialogButtons();
    void readAllJoinsInOrder();
    void initResource();
    void pathFrameChoosesThroughSeam();
    void independentWindow();
    void titleDragMovesWindow();
};

void TestMorwick::tipQuestionsAnsweredThroughSeam_data()
{
    // The model column is what the script should have recorded, not an input. The warning row
    // expects ModalTipWarn although ShowMessageWarn is given no model by its caller.
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("result");
    QTest::newRow("question confirmed") << false << 1 << int(ModalTipConfirmCancel) << 1;
    QTest::newRow("question cancelled") << false << 0 << int(ModalTipConfirmCancel) << 0;
    QTest::newRow("warning") << true << 1 << int(ModalTipWarn) << 1;
}

void TestMorwick::tipQuestionsAnsweredThroughSeam()
{
    QFETCH(bool, warning);
    QFETCH(int, answer);
    QFETCH(int, model);
    QFETCH(int, result);
    // The script has to exist before the static call, which would otherwise have no answer
    // waiting, and stays in scope until its record is read.
    uitest::PromptScript script({answer});
    const int got =
        warning ? CModalTipDialog::ShowMessageWarn(QStringLiteral("Disk full"), ModalTipSmall, nullptr)
                : CModalTipDialog::ShowModalTipDialog(QStringLiteral("Go on?"), ModalTipConfirmCancel,
                                                      ModalTipSmall, nullptr);
    QCOMPARE(got, result);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().first().model, model);
    QCOMPARE(script.messages().first().text,
             warning ? QStringLiteral("Disk full") : QStringLiteral("Go on?"));
}

void TestMorwick::tipDialogButtons()
{
    CModalTipDialog question;
    question.setDialogModel(ModalTipConfirmCancel);
    question.setContentTitle(QStringLiteral("Remove the product from this computer?"));
    // open() returns at once, so the test can go on to click. A blocking exec() would hold it
    // here.
    question.open();
    // A child counts as visible only while its window is shown, so this check has to follow
    // open().
    QVERIFY(question.GetCancelBtn()->isVisible());
    testsupport::saveScreen(&question, QStringLiteral("morwick_question"));
    QTest::mouseClick(question.GetConfirmBtn(), Qt::LeftButton);
    QCOMPARE(question.result(), 1);

    CModalTipDialog warning;
    warning.setDialogModel(ModalTipWarn);
    warning.setDialogSize(ModalTipLarge);
    warning.setContentText(QStringLiteral("There is not enough free space in the chosen folder."));
    warning.open();
    QVERIFY(!warning.GetCancelBtn()->isVisible());
    testsupport::saveScreen(&warning, QStringLiteral("morwick_warning"));
    // Escape rejects a QDialog, giving result 0 even though this model shows no cancel button.
    QTest::keyClick(&warning, Qt::Key_Escape);
    QCOMPARE(warning.result(), 0);
}

void TestMorwick::readAllJoinsInOrder()
{
    QTemporaryDir dir;
    installertest::writeFile(dir.path() + "/b.qss", "B{}");
    installertest::writeFile(dir.path() + "/a.qss", "A{}");
    // The result follows the list, not the alphabet, and a missing file adds neither text nor an
    // empty line.
    QCOMPARE(CFile::ReadAll({"b.qss", "missing.qss", "a.qss"}, dir.path()), QStringLiteral("B{}\nA{}"));
    QCOMPARE(CFile::ReadAll({}, dir.path()), QString());
}

void TestMorwick::initResource()
{
    // The marker text shows that a failed load leaves the output argument alone.
    QString style = QStringLiteral("untouched");
    QVERIFY(!InitResource(QStringLiteral("/nonexistent/rcc/guiresource.rcc"), style, false));
    QCOMPARE(style, QStringLiteral("untouched"));
    // The relative path is appended without a separator, which relies on the trailing slash
    // checked at the end of this test.
    QVERIFY(InitResource(GetTargetPath() + QStringLiteral("rcc/guiresource.rcc"), style, false));
    QVERIFY(style.contains(QStringLiteral("Morwick--CCommandButton")));
    QVERIFY(!QPixmap(QStringLiteral(":/Morwick/Images/checkbox_on.svg")).isNull());
    QVERIFY(GetTargetPath().endsWith(QLatin1Char('/')));
}

void TestMorwick::pathFrameChoosesThroughSeam()
{
    QTemporaryDir dir;
    const QString chosen = dir.path() + QStringLiteral("/new place");
    CPathFrame frame;
    frame.SetDirectory(dir.path() + QStringLiteral("/not/yet/made"));
    // Created after SetDirectory, so setting the starting folder cannot be counted.
    QSignalSpy changed(&frame, &CPathFrame::SignalTextChanged);
    {
        // An empty answer plays a cancelled chooser. The block ends this script before the next
        // one is made.
        uitest::PromptScript script({QString()});
        QTest::mouseClick(frame.browseButton(), Qt::LeftButton);
        QCOMPARE(script.recorded().size(), 1);
        // The chooser opens on the nearest folder that exists.
        QCOMPARE(script.recorded().first().text, dir.path());
        QCOMPARE(changed.count(), 0); // cancelled: nothing changes
    }
    // The chosen folder does not exist on disk; the frame still takes it and reports it once.
    uitest::PromptScript script({chosen});
    QTest::mouseClick(frame.browseButton(), Qt::LeftButton);
    QCOMPARE(frame.GetDirectory(), chosen);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), chosen);
}

void TestMorwick::independentWindow()
{
    QWidget top;
    top.setObjectName(QStringLiteral("top"));
    auto* middle = new QWidget(&top);
    middle->setObjectName(QStringLiteral("middle"));
    auto* leaf = new QWidget(middle);
    // Without a name, or with one that no ancestor has, the search ends at the topmost widget; a
    // matching name stops it earlier.
    QCOMPARE(GetIndependentWindow(leaf, nullptr), &top);
    QCOMPARE(GetIndependentWindow(leaf, "middle"), middle);
    QCOMPARE(GetIndependentWindow(leaf, "nowhere"), &top);
    QCOMPARE(GetIndependentWindow(nullptr, nullptr), static_cast<QWidget*>(nullptr));
}

void TestMorwick::titleDragMovesWindow()
{
    QWidget window;
    // With no frame, pos() and the client area share the same corner.
    window.setWindowFlags(Qt::FramelessWindowHint);
    auto* title = new CFancyTitle(&window);
    title->setFixedSize(200, 40);
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window system may place the window elsewhere than asked, so later positions are compared
    // with this one.
    const QPoint start = window.pos();
    const QPoint local(10, 10);
    // A move carries NoButton as its cause and the pressed buttons separately, as Qt does for real
    // moves.
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(title, &event);
    };
    const QPoint grip = title->mapToGlobal(local);

    send(QEvent::MouseButtonPress, grip, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, grip + QPoint(30, 20), Qt::NoButton, Qt::RightButton);
    QCOMPARE(window.pos(), start);

    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::RightButton, Qt::LeftButton);
    // Any release ends the drag, even with the left button still reported held.
    send(QEvent::MouseMove, grip + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    // A drag still going on would have put the window at start + (60, 60).
    QCOMPARE(window.pos(), start + QPoint(30, 20));
}

// Returns zero when the tests pass. The caller must already have a QApplication, since widgets are
// built here and none is created.
int runMorwickTests(int argc, char** argv)
{
    TestMorwick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_morwick.moc"
