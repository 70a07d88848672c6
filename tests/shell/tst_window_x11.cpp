// The main window and the busy square on a real X server (a 1366 by 720 screen, no window manager,
// no compositor), pressed through the server: what a user of a small plain X session sees.
#include "Common/LoadingWidget.h"
#include "Korvane/Korvane.h"
#include "Korvane/TitleBar.h"
#include "Startup.h"

#include <Screens.h>
#include <Skin.h>
#include <XInput.h>
#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using tolvaro::TestSeam;
namespace xinput = testsupport::xinput;

class TestWindowX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;

    // The pixels the server shows in a global rectangle.
    static QImage serverPixels(const QRect& area)
    {
        xinput::settle();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }

private slots:
    void initTestCase()
    {
        if (!xinput::available())
            QSKIP("needs the xcb platform on an X server with XTest");
        QVERIFY(testsupport::applySkin());
        TestSeam::setProgramFolder(m_program.path());
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_program.filePath("none.txt")));
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // Maximise and restore by the title bar's button: the window comes back where it was placed at
    // start, title bar and all on the screen.
    void restoreAfterMaximise()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1366, 720));
        Korvane window;
        window.show();
        placeMainWindow(&window, available);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        xinput::settle(100);
        const QRect placed = window.geometry();
        QVERIFY(available.contains(placed));
        QToolButton* maxButton = window.titleBar()->maxButton();

        xinput::click(xinput::centreOf(maxButton));
        QTRY_VERIFY(window.titleBar()->IsMaximized(&window));
        xinput::click(xinput::centreOf(maxButton));
        QTRY_VERIFY(!window.titleBar()->IsMaximized(&window));
        xinput::settle(100);
        QCOMPARE(window.frameGeometry(), placed);
        QVERIFY(!xinput::saveServerScreen("x11_window_restored_1366x720").isEmpty());
    }

    // Without a compositor nothing of a window is see-through: the busy square's margin and rounded
    // corners show the window under it, not black; from its first paint to after a step.
    void busySquareCorners()
    {
        Korvane window;
        window.show();
        placeMainWindow(&window, QGuiApplication::primaryScreen()->availableGeometry());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        xinput::settle(200);
        // The playback window's own square, made when the page showed; over the search panel,
        // whose pixels are not black themselves.
        auto* busy = window.findChild<LoadingWidget*>();
        QVERIFY(busy);
        const QRect square(window.mapToGlobal(QPoint(160, 330)), QSize(90, 90));
        const QImage under = serverPixels(square);
        busy->move(square.topLeft());
        busy->show();
        QVERIFY(QTest::qWaitForWindowExposed(busy));
        const QVector<QPoint> outside{QPoint(0, 0),  QPoint(89, 0), QPoint(0, 89),  QPoint(89, 89),
                                      QPoint(45, 1), QPoint(1, 45), QPoint(88, 45), QPoint(45, 88),
                                      QPoint(6, 6),  QPoint(83, 6), QPoint(6, 83),  QPoint(83, 83)};
        for (int shot = 0; shot < 2; ++shot) {
            if (shot == 1)
                QTRY_VERIFY(busy->frameNumber() > 2); // the next picture is up
            const QImage shown = serverPixels(square);
            for (const QPoint at : outside)
                QVERIFY2(shown.pixelColor(at) == under.pixelColor(at),
                         qPrintable(QStringLiteral("%1,%2 is %3 over %4")
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(shown.pixelColor(at).name(), under.pixelColor(at).name())));
            // Inside, the picture's own dark background.
            const QColor inside = shown.pixelColor(45, 12);
            QVERIFY2(inside != under.pixelColor(45, 12) && inside != QColor(Qt::black),
                     qPrintable(inside.name()));
        }
        QVERIFY(serverPixels(square.adjusted(-40, -40, 40, 40))
                    .save(testsupport::screensDir() + QStringLiteral("/x11_busy_square.png")));
        busy->close();
    }
};

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
