// kvtool play over a kvgen recorder disk: across a file boundary, alone and in a synchronous group,
// with a snapshot at the end.
#include "PlaybackFixture.h"

#include <QProcess>

using namespace pbtest;

class TestKvtoolPlay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
#ifndef KVTOOL_PATH
        QSKIP("kvtool is not part of the build");
#endif
        QVERIFY(m_dir.isValid());
        const QString image = m_dir.filePath("disk.img");
        QVERIFY(writeRecorderDisk(image));
        QVERIFY(useVolumes(m_dir, image, QString()));
    }

    void playsAcrossFileBoundary_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("one window, snapshot") << QStringList{"--snapshot", m_dir.filePath("frame.jpg")};
        QTest::newRow("synchronous group") << QStringList{"--sync", "\\\\.\\PHYSICALDRIVE0:1"};
        QTest::newRow("verbose") << QStringList{"--verbose"};
    }

    // Channel 0's first file ends at 10:00:04, its second runs 10:00:05-09: started at 10:00:02,
    // playback moves into the second file with the time going forward only. It plays until it
    // shows 10:00:06, however long a loaded machine takes (a minute at most).
    void playsAcrossFileBoundary()
    {
#ifdef KVTOOL_PATH
        QFETCH(QStringList, extra);
        QProcess tool;
        tool.start(QStringLiteral(KVTOOL_PATH),
                   QStringList{"play", "--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from",
                               "2024-03-05 00:00:00", "--to", "2024-03-05 23:59:59", "--at",
                               "2024-03-05 10:00:02", "--until", "2024-03-05 10:00:06", "--seconds", "60"} +
                       extra);
        QVERIFY(tool.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(tool.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(output + errors));
        // The engine's developer diagnostics show only when asked for.
        QCOMPARE(errors.contains("GetStreamAndPlayFile"), extra.contains("--verbose"));

        QList<QStringList> ticks;
        QStringList end;
        bool snapshot = false;
        for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split('\t');
            if (fields[0] == "tick")
                ticks << fields;
            else if (fields[0] == "end")
                end = fields;
            else if (fields[0] == "snapshot")
                snapshot = true;
        }
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(end.size(), 5);
        QCOMPARE(end[2], QStringLiteral("0")); // status
        QCOMPARE(end[3], QStringLiteral("0")); // not finished
        QCOMPARE(end[4], QStringLiteral("1")); // in the second file
        QCOMPARE(ticks.first()[4], QStringLiteral("0"));
        QString last;
        for (const QStringList& tick : ticks) {
            QCOMPARE(tick[2], QStringLiteral("0"));
            if (tick[1] == "-")
                continue; // right after a file change no frame of the new file is shown yet
            QVERIFY2(tick[1] >= last, qPrintable(tick.join(' ')));
            last = tick[1];
        }
        // It stopped on reaching the second file, not on the limit.
        QVERIFY2(last >= QStringLiteral("2024-03-05 10:00:06"), qPrintable(ticks.last().join(' ')));
        QVERIFY(end[1] >= QStringLiteral("2024-03-05 10:00:06") && end[1] <= QStringLiteral("2024-03-05 10:00:09"));

        if (extra.contains("--snapshot")) {
            QVERIFY(snapshot);
            QFile frame(m_dir.filePath("frame.jpg"));
            QVERIFY(frame.open(QIODevice::ReadOnly));
            QCOMPARE(frame.read(2), QByteArray("\xFF\xD8", 2));
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TestKvtoolPlay)
#include "tst_kvtool_play.moc"
