// The synchronous group: membership, start and stop, single frames across members at different
// times, group seeks and speeds, and the time it reports every 500 ms.
#include "PlaybackFixture.h"
#include "SynPlaybackInteraction.h"
#include "Watchdog.h"
#include "dalvern/dalvern.h"
#include "lunder/LunderControl.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using ZEM_KVN::CChannel;
using ZEM_KVN::CPlayBackInteraction;
using ZEM_KVN::SynPlaybackInteraction;
using namespace pbtest;

class TestSyncGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Results m_disk;

    // A window set up on a channel of the test disk (not started).
    std::unique_ptr<CPlayBackInteraction> window(int number)
    {
        auto interaction = std::make_unique<CPlayBackInteraction>();
        CChannel c;
        c.SetNumber(number);
        interaction->SetChannel(c);
        interaction->SetFileList(m_disk.files(number));
        return interaction;
    }

    static lunder::PortInfo info(CPlayBackInteraction& member)
    {
        lunder::PortInfo out;
        if (!lunder::portInfo(member.GetPlayer().GetPort().GetPort(), &out))
            return lunder::PortInfo();
        return out;
    }

    static bool showsFrame(CPlayBackInteraction& member)
    {
        return member.GetPlayer().GetCurrentTime() != -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpRecorderDisk(m_dir, &m_disk));
    }

    void membership()
    {
        SynPlaybackInteraction group;
        auto a = window(1);
        auto b = window(3);
        QVERIFY(!group.AddInteraction(nullptr));
        QVERIFY(group.AddInteraction(a.get()));
        QVERIFY(!group.AddInteraction(a.get()));
        QCOMPARE(group.GetInteractions().size(), std::size_t(1));
        QVERIFY(a->GetPlayer().IsSyncMember());
        QVERIFY(group.AddInteraction(b.get()));
        group.RemoveInteraction(a.get());
        QVERIFY(!a->GetPlayer().IsSyncMember());
        QCOMPARE(group.GetInteractions(), std::vector<CPlayBackInteraction*>{b.get()});
        group.ClearInteractions();
        QVERIFY(group.GetInteractions().empty());
        QVERIFY(b->GetPlayer().IsSyncMember()); // the players are not touched
    }

    // Marked members join the library's group with their next stream; StopSync takes them out
    // again, once.
    void startAndStopTwice()
    {
        SynPlaybackInteraction group;
        auto a = window(1);
        auto b = window(3);
        QVERIFY(group.SetInteractions({a.get(), b.get()}));
        QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 0)));
        QVERIFY(b->StartPlayback(kWindow, secs(10, 0, 0)));
        QVERIFY(info(*a).syncMember && info(*b).syncMember);
        QVERIFY(!group.SeekByTime(secs(10, 0, 5))); // not running yet
        QVERIFY(group.StartSync());
        QVERIFY(group.IsSyncOn());
        QVERIFY(a->IsPlaying() && b->IsPlaying());

        QVERIFY(group.StopSync());
        QVERIFY(group.GetInteractions().empty());
        QVERIFY(!group.IsSyncOn());
        QVERIFY(!info(*a).syncMember && !info(*b).syncMember);
        QVERIFY(!a->GetPlayer().IsSyncMember());
        QVERIFY(!group.StopSync());
    }

    // Members shown at 10:00:05, 10:00:06 and 10:00:08: the first two step one frame, the third,
    // more than a second ahead of the earliest, is paused.
    void singleFrameAcrossMembers()
    {
        auto a = window(1);
        auto b = window(3);
        auto c = window(1);
        // Each held on its first frame, so that they stay apart however slowly the others start.
        const std::vector<std::pair<CPlayBackInteraction*, qint64>> starts{
            {a.get(), secs(10, 0, 5)}, {b.get(), secs(10, 0, 6)}, {c.get(), secs(10, 0, 8)}};
        for (const auto& start : starts) {
            QVERIFY(start.first->StartPlayback(kWindow, start.second));
            QTRY_VERIFY_WITH_TIMEOUT(showsFrame(*start.first), 10000);
            QVERIFY(start.first->Pause(true));
        }
        SynPlaybackInteraction group;
        // Marked after the start: each keeps its own clock.
        group.SetInteractions({a.get(), b.get(), c.get()});
        QVERIFY(group.Pause(true));
        QVERIFY(a->IsPaused() && !a->IsPlaying());
        QVERIFY(!group.IsPlaying() && group.IsPauseAll());
        QTest::qWait(300); // a frame already on its way may still land

        const qint64 ta = a->GetPlayer().GetCurrentTime();
        const qint64 tb = b->GetPlayer().GetCurrentTime();
        const qint64 tc = c->GetPlayer().GetCurrentTime();
        QVERIFY2(tb - ta >= 0 && tb - ta <= 1 && tc - ta >= 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(ta % 60).arg(tb % 60).arg(tc % 60)));
        const quint64 shownA = info(*a).framesShown;
        const quint64 shownB = info(*b).framesShown;
        const quint64 shownC = info(*c).framesShown;

        QVERIFY(group.SingleFrame());
        QVERIFY(a->IsSingleFrame() && b->IsSingleFrame() && !c->IsSingleFrame());
        QVERIFY(c->IsPaused() && !c->IsPlaying());
        QVERIFY(group.IsSingleFrame() && !group.IsPlaying() && !group.IsPauseAll());
        QTRY_COMPARE_WITH_TIMEOUT(info(*a).framesShown, shownA + 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(info(*b).framesShown, shownB + 1, 5000);
        QTest::qWait(300);
        QCOMPARE(info(*c).framesShown, shownC);
    }

    // A paused group plays on again: every member's clock runs and the group's time moves on.
    void resumesAfterPause()
    {
        SynPlaybackInteraction group;
        auto a = window(1);
        auto b = window(3);
        QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 0)));
        QVERIFY(b->StartPlayback(kWindow, secs(10, 0, 0)));
        group.SetInteractions({a.get(), b.get()});
        QVERIFY(group.StartSync());
        QTRY_VERIFY_WITH_TIMEOUT(showsFrame(*a) && showsFrame(*b), 10000);
        QVERIFY(group.Pause(true));
        QVERIFY(group.IsPauseAll() && a->IsPaused() && b->IsPaused());
        QTest::qWait(300); // a frame already on its way may still land
        const quint64 shownA = info(*a).framesShown;
        const quint64 shownB = info(*b).framesShown;
        QTest::qWait(500);
        QCOMPARE(info(*a).framesShown, shownA); // really held

        QVERIFY(group.PlayNormal());
        QVERIFY(group.IsPlaying() && !group.IsPauseAll());
        QVERIFY(a->IsPlaying() && !a->IsPaused() && b->IsPlaying() && !b->IsPaused());
        QTRY_VERIFY_WITH_TIMEOUT(info(*a).framesShown > shownA + 5 && info(*b).framesShown > shownB + 5, 10000);
        const qint64 resumed = group.GetCurrentTime();
        QTRY_VERIFY_WITH_TIMEOUT(group.GetCurrentTime() > resumed, 10000);
        QVERIFY(group.StopSync());
    }

    void speedAndSeek()
    {
        SynPlaybackInteraction group;
        auto a = window(1);
        auto b = window(3);
        auto idle = window(0); // never started: passed over
        QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 0)));
        QVERIFY(b->StartPlayback(kWindow, secs(10, 0, 0)));
        group.SetInteractions({a.get(), idle.get(), b.get()});
        QVERIFY(group.StartSync());
        QVERIFY(group.HasOpenInteraction());
        QVERIFY(group.SetSpeed(1));
        QCOMPARE(group.GetSpeed(), 1);
        QVERIFY(!group.SetSpeed(1)); // already there: nothing failed, yet false
        QVERIFY(group.Fast());
        QCOMPARE(b->GetPlayer().GetSpeedLevel(), 2);

        group.SetPlayState(true, true, true);
        QVERIFY(group.SeekByTime(secs(10, 0, 20)));
        QVERIFY(group.IsPlaying() && !group.IsPauseAll() && !group.IsSingleFrame());
        // The seek reopened the members' streams: now they are in the library's group.
        QVERIFY(info(*a).syncMember && info(*b).syncMember);
        QTRY_VERIFY_WITH_TIMEOUT(group.GetCurrentTime() >= secs(10, 0, 20), 10000);
        QVERIFY(group.StopSync());
    }

    // A group seek restarts its members side by side. On a disk whose file table answers each read
    // only after a second, every member's restart waits that second: one after the other, four
    // members would take four seconds; together they take about one.
    // A group whose thread cannot start is not synchronous, and its members leave it again.
    void startWithoutThread()
    {
        struct ThreadlessGroup : SynPlaybackInteraction
        {
            bool OnThreadInit() override { return false; }
        };
        ThreadlessGroup group;
        auto a = window(1);
        QVERIFY(group.SetInteractions({a.get()}));
        QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 0)));
        QVERIFY(info(*a).syncMember);
        QVERIFY(!group.StartSync());
        QVERIFY(!group.IsSyncOn());
        QVERIFY(group.GetInteractions().empty());
        QVERIFY(!info(*a).syncMember);
    }

    void seekRestartsMembersInParallel()
    {
        constexpr int kMembers = 4;
        constexpr int kDelayMs = 1000;
        const QString image = m_dir.filePath("slow.img");
        QStringList disk{"disk", "--out", image};
        disk << payload() << "--rec" << QStringLiteral("1,%1,%2").arg(digits(10, 0, 0), digits(10, 0, 29))
             << "--fault" << QStringLiteral("slow-listing=%1").arg(kDelayMs);
        QVERIFY(kvgen(disk));
        const QByteArray volumes = qgetenv("KORVANE_VOLUMES");
        const QString table = m_dir.filePath("volumes-slow.txt");
        QVERIFY(kvgen({"volumes", "--out", table, "--disk", "0=" + m_dir.filePath("disk.img"), "--disk",
                       "1=" + image}));
        qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("KORVANE_VOLUMES", volumes); });
        Results slow;
        QVERIFY(search("\\\\.\\PHYSICALDRIVE1", 1, &slow));
        QVERIFY(!slow.files(0).empty());

        std::vector<std::unique_ptr<CPlayBackInteraction>> members;
        std::vector<CPlayBackInteraction*> raw;
        for (int i = 0; i < kMembers; ++i) {
            members.push_back(std::make_unique<CPlayBackInteraction>());
            members.back()->SetChannel(slow.channel(0)->m_channel);
            members.back()->SetFileList(slow.files(0));
            QVERIFY(members.back()->StartPlayback(kWindow, secs(10, 0, 0)));
            raw.push_back(members.back().get());
        }
        SynPlaybackInteraction group;
        group.SetInteractions(raw);
        QVERIFY(group.StartSync());
        for (const auto& member : members)
            QTRY_VERIFY_WITH_TIMEOUT(showsFrame(*member), 10000);

        DALV_Debug_TakeSlowWaitPeak();
        QVERIFY(group.SeekByTime(secs(10, 0, 20)));
        // Counted, not timed: one after the other, never two members would wait in the slow
        // file table at once. (All four at once is the rule; a busy machine may start one late.)
        const int together = DALV_Debug_TakeSlowWaitPeak();
        QVERIFY2(together >= 2, qPrintable(QStringLiteral("%1 members waited at once").arg(together)));
        for (const auto& member : members)
            QTRY_VERIFY_WITH_TIMEOUT(member->GetPlayer().GetCurrentTime() >= secs(10, 0, 20), 10000);
        QVERIFY(group.StopSync());
    }

    void stopDoesNotWaitForTheGroupThread_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("unsync") << "stop";
        QTest::newRow("reset") << "reset";
    }

    // Leaving synchronous mode (the unsync button, releasing the panes) returns while the group's
    // thread is held in its step, as a thread preempted on a loaded machine is: nothing joins it.
    // The thread then reports nothing until the group starts again, and the group's end joins it.
    // A call that waits returns only when the watchdog lets the step go on.
    void stopDoesNotWaitForTheGroupThread()
    {
        QFETCH(QString, call);
        std::atomic<bool> hold{false};
        std::atomic<bool> inStep{false};
        SynPlaybackInteraction::setStepHook([&] {
            if (!hold)
                return;
            inStep = true;
            while (hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inStep = false;
        });
        auto unhook = qScopeGuard([&] {
            hold = false;
            SynPlaybackInteraction::setStepHook(nullptr);
        });
        auto a = window(1);
        int reports = 0;
        {
            SynPlaybackInteraction group;
            SynPlaybackInteraction::RegisterTimeType();
            QObject receiver;
            connect(&group, &SynPlaybackInteraction::signalCurrentTime, &receiver,
                    [&](time_t) { ++reports; });
            QVERIFY(group.SetInteractions({a.get()}));
            QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 10)));
            QVERIFY(group.StartSync());
            QTRY_VERIFY_WITH_TIMEOUT(reports >= 1, 10000);

            hold = true;
            QTRY_VERIFY_WITH_TIMEOUT(inStep, 10000);
            testsupport::LetGoAfter watchdog(2000, [&] { hold = false; });
            if (call == QLatin1String("stop"))
                QVERIFY(group.StopSync());
            else
                group.Reset();
            const bool stillHeld = inStep;
            const bool heldThroughout = !watchdog.returned() && stillHeld;
            hold = false;
            QVERIFY2(heldThroughout,
                     qPrintable(QStringLiteral("\"%1\" waited for the group's thread (released by "
                                               "the watchdog after 2 s)")
                                    .arg(QString::fromLatin1(QTest::currentDataTag()))));
            QVERIFY(!group.IsSyncOn());
            QVERIFY(!a->GetPlayer().IsSyncMember());

            // Stopped, the group reports nothing; started again, its thread goes on reporting.
            QTest::qWait(3 * SynPlaybackInteraction::kTimePeriodMs);
            reports = 0;
            QTest::qWait(3 * SynPlaybackInteraction::kTimePeriodMs);
            QCOMPARE(reports, 0);
            QVERIFY(group.SetInteractions({a.get()}));
            QVERIFY(group.StartSync());
            QTRY_VERIFY_WITH_TIMEOUT(reports >= 2, 10000);
        }
    }

    // The group reports its time about every 500 ms, the first member's time; nothing while no
    // member shows a frame (a 0 would send the time bar to 1970).
    void timeSignal()
    {
        SynPlaybackInteraction group;
        auto a = window(1);
        group.SetInteractions({a.get()});
        QCOMPARE(group.GetCurrentTime(), qint64(0));
        QCOMPARE(group.GetSpeed(), 0);
        QVERIFY(!group.HasOpenInteraction());

        QList<qint64> times;
        QElapsedTimer clock;
        QList<qint64> arrivals;
        SynPlaybackInteraction::RegisterTimeType();
        QObject receiver;
        connect(&group, &SynPlaybackInteraction::signalCurrentTime, &receiver, [&](time_t t) {
            times << qint64(t);
            arrivals << clock.elapsed();
        });
        clock.start();
        QVERIFY(group.StartSync());
        QTest::qWait(3 * SynPlaybackInteraction::kTimePeriodMs);
        QCOMPARE(times, QList<qint64>());

        QVERIFY(a->StartPlayback(kWindow, secs(10, 0, 10)));
        QTRY_VERIFY_WITH_TIMEOUT(times.size() >= 6, 10000);
        QVERIFY(group.StopSync());
        for (qint64 t : times)
            QVERIFY2(t >= secs(10, 0, 10) && t <= secs(10, 0, 29), qPrintable(QString::number(t)));
        // Never more often than the period; a busy machine can only make the reports later, and
        // six came within the wait above.
        const double period = double(arrivals.last() - arrivals.first()) / (arrivals.size() - 1);
        QVERIFY2(period > 350, qPrintable(QString::number(period)));
    }
};

QTEST_GUILESS_MAIN(TestSyncGroup)
#include "tst_syncgroup.moc"
