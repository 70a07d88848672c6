// Pictures of the log page as a user sees it, with the program's skin and plug-ins: empty, with a
// search result, and its disk box open.
#include "LogFixture.h"
#include "LogPage/ComboBox.h"
#include "LogPage/LogWidget.h"
#include "Screens.h"
#include "Skin.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TestSeam.h>

class TestLogPageScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!testsupport::applySkin())
            QSKIP("the skin's plug-ins are not part of this build");
        tolvaro::TestSeam::reset();
        const QString image = m_dir.filePath("log.img");
        QVERIFY(logfixture::writeLogDisk(image, {"--log-mix", "120,20220616080000"}));
        QDir(m_dir.path()).mkpath("c");
        QVERIFY(logfixture::useDisks(m_dir.filePath("volumes.txt"), {m_dir.filePath("empty.img"), image}));
        QFile table(m_dir.filePath("volumes.txt"));
        QVERIFY(table.open(QIODevice::Append));
        table.write(("letter C \"" + m_dir.filePath("c") + "\" disk=0\nletter D \"" + image + "\" disk=1\n")
                        .toLocal8Bit());
        QFile empty(m_dir.filePath("empty.img"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write(QByteArray(4096, '\0'));
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    void pictures()
    {
        LogWidget page;
        page.setObjectName("Korvane_LogWidget");
        page.resize(1320, 779);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!testsupport::saveScreen(&page, "logpage-empty").isEmpty());

        auto* box = page.findChild<CDiskTreeBox*>("diskTreeCombox");
        box->setCurrentIndex(1); // Physical Disk 1, the log disk
        page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")
            ->setDateTimeRange(QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                               QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.logModel()->rowCount(), 120, 60000);
        page.findChild<QTreeView*>("tableView")->scrollToTop();
        QVERIFY(!testsupport::saveScreen(&page, "logpage-search-result").isEmpty());

        box->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(box->treeView()->window()));
        QVERIFY(!testsupport::saveScreen(box->treeView()->window(), "logpage-diskbox-popup").isEmpty());
        box->hidePopup();
    }
};

QTEST_MAIN(TestLogPageScreens)
#include "tst_logpage_screens.moc"
