// The playback object of one window: which files it plays, the state flags it keeps for the page,
// a seek during a clip, a channel change, and the byte estimate of the download dialog.
#include "PlayBackInteraction.h"
#include "PlaybackFixture.h"
#include "dalvern/dalvern.h"

#include <QFileInfo>

#include <atomic>
#include <thread>

using ZEM_KVN::CChannel;
using ZEM_KVN::CPlayBackInteraction;
using ZEM_KVN::CSingleFile;
using namespace pbtest;

namespace {

CChannel channel(int number)
{
    CChannel c;
    c.SetNumber(number);
    c.SetName(QStringLiteral("NULLNULL"));
    return c;
}

// Record files for the byte estimate: (start offset, end offset, size) from a base time; a null
// entry where size is -1.
using Spans = QVector<QVector<qint64>>;

} // namespace

class TestPlaybackInteraction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Results m_disk;

    // All record files of channels 0 and 1, in that order.
    std::vector<CSingleFile*> mixedFiles() const
    {
        std::vector<CSingleFile*> files = m_disk.files(0);
        const std::vector<CSingleFile*> more = m_disk.files(1);
        files.insert(files.end(), more.begin(), more.end());
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpRecorderDisk(m_dir, &m_disk));
    }

    void channelFilter_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("started");
        QTest::addColumn<qint64>("fileStart");
        QTest::newRow("channel 0 of a mixed list") << 0 << true << secs(10, 0, 20);
        QTest::newRow("channel 1 of a mixed list") << 1 << true << secs(10, 0, 15);
        QTest::newRow("no file of the channel") << 2 << false << qint64(-1);
    }

    // Only the window's channel is played: a time inside channel 1's file lies in a gap of
    // channel 0, which then starts at its next file.
    void channelFilter()
    {
        QFETCH(int, window);
        QFETCH(bool, started);
        QFETCH(qint64, fileStart);
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(window));
        interaction.SetFileList(mixedFiles());
        QCOMPARE(interaction.StartPlayback(kWindow, secs(10, 0, 15)), started);
        QCOMPARE(interaction.IsPlaying(), started);
        if (!started) {
            QCOMPARE(interaction.GetPlayer().GetStatus(), 1);
            return;
        }
        const std::shared_ptr<CSingleFile> file = interaction.GetPlayer().GetCurrentFile();
        QVERIFY(file);
        QCOMPARE(file->m_channelNumber, window);
        QCOMPARE(file->m_startTime, fileStart);
        QCOMPARE(interaction.GetPlayer().GetStatus(), 0);
    }

    void emptyListFailsWithStatus1()
    {
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(0));
        QVERIFY(!interaction.StartPlayback(kWindow, secs(10, 0, 0)));
        QCOMPARE(interaction.GetPlayer().GetStatus(), 1);
        QVERIFY(!interaction.IsPlaying());
    }

    // A channel change stops playback and empties the list first.
    void setChannelStopsPlayback()
    {
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(0));
        interaction.SetFileList(m_disk.files(0));
        QVERIFY(interaction.StartPlayback(kWindow, secs(10, 0, 0)));
        QCOMPARE(interaction.GetPlayer().GetCurrentIndex(), 0);
        CChannel next = channel(1);
        next.SetFlag(true);
        interaction.SetChannel(next);
        QCOMPARE(interaction.GetPlayer().GetCurrentIndex(), -1);
        QVERIFY(!interaction.GetPlayer().GetPort().IsOpen());
        QVERIFY(interaction.GetFileList().empty());
        QCOMPARE(interaction.GetChannel().m_number, 1);
        QVERIFY(interaction.GetChannel().m_bBackup);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // Two starts of one object on two threads at once, and in every other round a stop on a third,
    // run one after another: the object ends each round either playing, with its thread, or
    // stopped, and a round without a stop ends playing. Nothing is used after it is freed (the
    // sanitizer build).
    void startsAndStopsOfOneObjectDoNotInterleave()
    {
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(0));
        interaction.SetFileList(m_disk.files(0));
        constexpr int kRounds = 30;
        int broken = 0;
        for (int round = 0; round < kRounds; ++round) {
            const bool stop = round % 2 == 1;
            std::atomic<int> ready{0};
            std::atomic<int> started{0};
            auto together = [&ready] {
                ++ready;
                while (ready.load() < 3)
                    std::this_thread::yield();
            };
            auto start = [&](int k) {
                together();
                if (interaction.StartPlayback(kWindow, secs(10, 0, 2 + k)))
                    ++started;
            };
            std::thread a(start, 0);
            std::thread b(start, 1);
            std::thread c([&] {
                together();
                if (stop)
                    interaction.Stop();
            });
            a.join();
            b.join();
            c.join();
            const ZEM_KVN::CStreamPlayer& player = interaction.GetPlayer();
            const bool playing = player.GetCurrentIndex() != -1;
            if (playing != player.IsThreadRunning() || (!stop && (started.load() != 2 || !playing)))
                ++broken;
        }
        interaction.Stop();
        QCOMPARE(broken, 0);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // The flags the page draws its buttons from.
    void controlFlags()
    {
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(1));
        QVERIFY(!interaction.SingleFrame()); // nothing plays
        QVERIFY(!interaction.IsSingleFrame());
        interaction.SetFileList(m_disk.files(1));
        QVERIFY(interaction.StartPlayback(kWindow, secs(10, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(interaction.GetPlayer().GetCurrentTime() != -1, 10000);
        QVERIFY(interaction.Pause(true));
        QVERIFY(interaction.IsPaused() && !interaction.IsPlaying());
        QVERIFY(interaction.SingleFrame());
        QVERIFY(interaction.IsSingleFrame() && !interaction.IsPlaying());
        QVERIFY(interaction.PlayNormal());
        QVERIFY(interaction.IsPlaying() && !interaction.IsPaused() && !interaction.IsSingleFrame());
        QVERIFY(interaction.Fast());
        QCOMPARE(interaction.GetPlayer().GetSpeedLevel(), 1);
        interaction.Stop();
        QVERIFY(!interaction.IsPlaying());
        QCOMPARE(interaction.GetPlayer().GetCurrentIndex(), -1);
    }

    // A seek during a clip closes the clip, announces its path and starts a new one.
    void seekRestartsClip()
    {
        QTemporaryDir clips;
        useSettings({{CSettingsManager::ClipSavePath, clips.path() + "/"}, {CSettingsManager::ClipPackageSize, "0"}});
        CPlayBackInteraction interaction;
        interaction.SetChannel(channel(1));
        interaction.SetFileList(m_disk.files(1));
        QSignalSpy closed(&interaction, &CPlayBackInteraction::signalClipClosed);
        QVERIFY(interaction.StartPlayback(kWindow, secs(10, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(interaction.GetPlayer().GetCurrentTime() != -1, 10000);
        QVERIFY(interaction.StartRecord(-1));

        QVERIFY(interaction.SeekByTime(secs(10, 0, 20)));
        QCOMPARE(closed.count(), 1);
        const QString first = closed.at(0).at(0).toString();
        QVERIFY2(QFileInfo(first).size() >= 40, qPrintable(first)); // at least the stream header
        QVERIFY(interaction.GetPlayer().IsRecording());
        QVERIFY(interaction.GetPlayer().GetPort().IsClipOn());
        interaction.GetPlayer().StopRecord();
        const QString second = QString::fromLocal8Bit(interaction.GetPlayer().GetPort().GetLastClipPath().c_str());
        QVERIFY(second != first);
        QVERIFY2(second.contains(digits(10, 0, 20)), qPrintable(second)); // named after the new time
    }

    void searchTimes()
    {
        CPlayBackInteraction interaction;
        QVERIFY(!interaction.HasSearchCondition());
        auto* condition = new SearchCondition;
        condition->m_firstDay = QDate(2024, 3, 5);
        condition->m_lastDay = QDate(2024, 3, 6);
        interaction.SetSearchCondition(condition);
        QVERIFY(interaction.HasSearchCondition());
        QCOMPARE(interaction.GetSearchStartTime(), secs(0, 0, 0));
        QCOMPARE(interaction.GetSearchEndTime(), secs(23, 59, 59) + 86400);
    }

    void rangeByteSize_data()
    {
        QTest::addColumn<Spans>("files");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<quint64>("bytes");
        const Spans one{{0, 99, 1000000}};
        QTest::newRow("whole file") << one << qint64(0) << qint64(99) << quint64(1000000);
        QTest::newRow("first half") << one << qint64(0) << qint64(49) << quint64(500000);
        QTest::newRow("middle, rounded") << one << qint64(10) << qint64(12) << quint64(30000);
        QTest::newRow("range before the file") << one << qint64(-20) << qint64(-1) << quint64(0);
        QTest::newRow("start after end") << one << qint64(50) << qint64(10) << quint64(0);
        QTest::newRow("over a gap") << Spans{{0, 99, 1000}, {200, 299, 3000}} << qint64(50) << qint64(249)
                                    << quint64(500 + 1500);
        // The part both files cover is counted once.
        QTest::newRow("overlapping files") << Spans{{0, 99, 1000000}, {50, 149, 1000000}} << qint64(0)
                                           << qint64(149) << quint64(1000000 + 510000);
        QTest::newRow("record ending before its start") << Spans{{0, 99, 1000}, {200, 150, 7777}, {300, 399, 1000}}
                                                        << qint64(0) << qint64(399) << quint64(2000);
        QTest::newRow("broken record first")
            << Spans{{0, -1, 7777}, {0, 99, 1000}} << qint64(0) << qint64(99) << quint64(1000);
        QTest::newRow("null entry") << Spans{{0, 0, -1}, {0, 99, 1000}} << qint64(0) << qint64(99) << quint64(1000);
    }

    void rangeByteSize()
    {
        QFETCH(Spans, files);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(quint64, bytes);
        const qint64 base = secs(10, 0, 0);
        std::vector<std::unique_ptr<CSingleFile>> owned;
        std::vector<CSingleFile*> list;
        for (const QVector<qint64>& f : files) {
            if (f[2] < 0) {
                list.push_back(nullptr);
                continue;
            }
            owned.push_back(std::make_unique<CSingleFile>("f", "", std::uint32_t(f[2]), base + f[0], base + f[1], 1,
                                                          "", 0));
            list.push_back(owned.back().get());
        }
        CPlayBackInteraction interaction;
        interaction.SetFileList(list);
        QCOMPARE(interaction.GetRangeByteSize(base + from, base + to), bytes);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackInteraction)
#include "tst_playbackinteraction.moc"
