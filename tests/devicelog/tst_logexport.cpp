// The log page's export through its Export button when the file cannot be written: the page says
// why, and no cut file is left where the export was to go.
#include "LogFixture.h"
#include "LogPage/LogWidget.h"

#include <FileSizeLimit.h>
#include <Screens.h>
#include <Skin.h>

#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TestSeam.h>

#include <memory>

using tolvaro::TestSeam;

// One disk image and volume table serve both data rows, while each row gets its own page and
// output folder.
class TestLogExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened distinct from an empty one when contents
        // are compared.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::applySkin(); // the pictures look as in the program when the plug-ins are built
        const QString image = m_dir.filePath("log.img");
        // The 300 records set here are the row count the search in failedExport() waits for.
        QVERIFY(logfixture::writeLogDisk(image, {"--log-mix", "300,20220616080000"}));
        QVERIFY(logfixture::useDisks(m_dir.filePath("volumes.txt"), {image}));
    }

    void init() { TestSeam::reset(); }
    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    void failedExport_data()
    {
        QTest::addColumn<QByteArray>("old"); // the file the user chose to replace; empty for none
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("replacing") << QByteArray("<LogTypes>an earlier export</LogTypes>");
    }
    void failedExport()
    {
        QFETCH(QByteArray, old);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString target = out.filePath("day.xml");
        // The block closes the file, so the old bytes are on disk before the export starts.
        if (!old.isEmpty()) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }

        LogWidget page;
        page.resize(1320, 779);
        page.show();
        page.findChild<QComboBox*>("diskTreeCombox")->setCurrentIndex(0);
        page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")
            ->setDateTimeRange(QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                               QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        // Rows arrive asynchronously, and the export refuses to start without them.
        QTRY_COMPARE_WITH_TIMEOUT(page.logModel()->rowCount(), 300, 60000);

        TestSeam::clearRecords();
        // Queued before the click, because the click opens the dialog that takes this answer.
        TestSeam::queueFileDialogAnswer(target);
        {
            // The 300 rows must outgrow this limit, so that writing fails after the file has been
            // opened. The limit object is destroyed before the checks below.
            testsupport::FileSizeLimit full(8192);
            QTest::mouseClick(page.findChild<QToolButton*>("exportBtn"), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(TestSeam::count(TestSeam::Kind::TimedWarning), 1, 10000);
        const TestSeam::Record said = TestSeam::last();
        // The prefix with its line break is 15 characters, so a size above 16 demands at least two
        // characters of reason.
        QVERIFY2(said.text.startsWith("Backup Failed.\n") && said.text.size() > 16, qPrintable(said.text));
        QCOMPARE(said.pictureType, 2);
        // Hidden files are listed too, so a leftover temporary file with a dot name would fail the
        // comparison.
        const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, old.isEmpty() ? QStringList() : QStringList{"day.xml"});
        // The name alone proves little: a replaced export must also keep its earlier bytes.
        if (!old.isEmpty())
            QCOMPARE(readFile(target), old);
        if (old.isEmpty()) {
            QCoreApplication::processEvents();
            QVERIFY(!testsupport::saveScreenWithPopups(&page, "logpage-export-failed").isEmpty());
        }
    }
};

QTEST_MAIN(TestLogExport)
#include "tst_logexport.moc"
