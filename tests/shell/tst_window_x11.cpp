// The main window on a real X server (a 1366 by 720 screen, no window manager, no compositor),
// pressed through the server: what a user of a small plain X session sees.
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
};

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
