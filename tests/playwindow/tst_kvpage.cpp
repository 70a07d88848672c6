// The page harness as kvpage shows it: with the program's plug-ins and skin, the search panel named and
// sized as in the main window, so its pictures show what a user sees.
#include "PageHarness.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlaybackWindow/PlayControlBar.h"
#include "Screens.h"

#include <QSet>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

} // namespace

class KvpageTest : public QObject
{
    Q_OBJECT

public:
    bool lookLoaded = false;

private slots:
    void programLook()
    {
        if (!lookLoaded)
            qWarning("the resource or style plug-in did not load");
        // The page's share of a 1270 by 760 window: less the title bar and the page selector.
        PageHarness page;
        page.resize(1200, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        SearchBarWidget* panel = page.searchBar();
        QCOMPARE(panel->objectName(), QStringLiteral("Korvane_SearchBar"));
        QCOMPARE(panel->width(), 270);
        // The panel's ground is the skin's panel colour (beside the mode buttons).
        const QImage shown = page.grab().toImage();
        testsupport::saveScreen(&page, "kvpage-start");
        const QPoint ground = panel->mapTo(&page, QPoint(panel->width() - 4, 4));
        QCOMPARE(QColor(shown.pixel(ground)), QColor("#243044"));
        // Every control-bar button shows a picture, not a blank square.
        const QList<QToolButton*> buttons = page.controlArea()->controlBar()->findChildren<QToolButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QToolButton* button : buttons) {
            if (!button->isVisible())
                continue;
            QVERIFY2(colourCount(button->grab().toImage()) > 2, qPrintable(button->objectName()));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KvpageTest test;
    test.lookLoaded = PageHarness::useProgramLook(argc, argv);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kvpage.moc"
