// The playback page as the main window wires it, over a kvgen recorder disk with five channels.
#pragma once

#include "EngineRecords.h"
#include "PageHarness.h"
#include "PlayBackPage/ChaseTree.h"
#include "PlayBackPage/GroupTreeView.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "Playback/PlayBackInteraction.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/PlayControlBar.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/PlaybackWindow.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"
#include "RunKvgen.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/MultiTimeSlider.h"

#include <tolvaro/CheckBox.h>
#include <tolvaro/LeftRightLayout.h>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TestSeam.h>

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "HeapInUse.h"

namespace pagefixture {

const QDate kDay(2024, 3, 5);
// A handle the player accepts as a video window without drawing anywhere.
constexpr quintptr kVideoWindow = 0x5157;

inline qint64 secs(int hour, int minute, int second)
{
    return QDateTime(kDay, QTime(hour, minute, second)).toSecsSinceEpoch();
}

inline QString digits(int hour, int minute, int second)
{
    return QDateTime(kDay, QTime(hour, minute, second)).toString("yyyyMMddHHmmss");
}

// Recorder disk: channels 1..5 (0..4 after the search), each 10:00:00-10:00:29, record types
// 0, 1, 5, 6 and 9; channel 1 has a second file 10:01:00-10:01:09.
// gop: frames from one key frame to the next (0: the writer's, a key frame each second).
inline bool writeDisk(const QString& image, int gop = 0)
{
    QStringList args{"disk", "--out", image, "--payload", "h264", "--size", "160x120", "--fps", "10"};
    if (gop > 0)
        args << "--gop" << QString::number(gop);
    const int types[] = {0, 1, 5, 6, 9};
    for (int c = 1; c <= 5; ++c)
        args << "--rec"
             << QStringLiteral("%1,%2,%3,%4")
                    .arg(c)
                    .arg(digits(10, 0, 0), digits(10, 0, 29))
                    .arg(types[c - 1]);
    args << "--rec" << QStringLiteral("1,%1,%2,0").arg(digits(10, 1, 0), digits(10, 1, 9));
    return testsupport::runKvgen(args);
}

inline bool useVolumes(const QTemporaryDir& dir, const QString& image)
{
    QFile file(dir.filePath("volumes.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(("letter M " + image + "\n").toLocal8Bit());
    file.close();
    qputenv("KORVANE_VOLUMES", dir.filePath("volumes.txt").toLocal8Bit());
    return true;
}

// A task made by hand: files are new records that the receiver of the task owns.
inline SearchCondition* task(int channel, bool backup, const QString& device, int files = 1,
                             int recordType = 0)
{
    auto* t = new SearchCondition;
    t->m_deviceText = device;
    t->m_diskText = QStringLiteral("M:\\");
    t->m_channel.SetNumber(channel);
    t->m_channel.SetFlag(backup);
    t->m_firstDay = kDay;
    t->m_lastDay = kDay;
    for (int i = 0; i < files; ++i)
        t->m_files.push_back(
            new ZEM_KVN::CSingleFile("f", "", 100, secs(10, i, 0), secs(10, i, 30), recordType, "", channel));
    return t;
}

// The page as the main window wires it (the harness), with short names for its parts.
struct Page
{
    Page()
        : harness(new PageHarness)
        , panel(harness->searchBar())
        , area(harness->controlArea())
        , timeBar(harness->timeBar())
    {
        harness->resize(1280, 800);
    }

    // Ticks the recorder disk's drive and searches the fixture day.
    bool search()
    {
        auto* select = panel->findChild<zemui::LeftRightLayout*>("selectLayout");
        auto* range = panel->findChild<zemui::RangeDateTimeEdit*>("searchRangeDateTimeEdit");
        auto* button = panel->findChild<QToolButton*>("btnSearchRecord");
        if (!select || !range || !button)
            return false;
        bool ticked = false;
        for (QWidget* w : select->widgets()) {
            auto* box = qobject_cast<zemui::CheckBox*>(w);
            if (box && box->text() == QLatin1String("M:\\")) {
                box->setChecked(true);
                ticked = true;
            }
        }
        if (!ticked)
            return false;
        range->setDateTimeRange(QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 59, 59)));
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 1200 && !button->isEnabled(); ++i)
            QTest::qWait(50);
        return button->isEnabled() && model() && model()->rowCount() > 0;
    }

    QAbstractItemModel* model() const
    {
        auto* tree = panel->findChild<ChaseTree*>("treeRecordFileList");
        return tree && tree->view() ? tree->view()->model() : nullptr;
    }
    GroupTreeView* view() const
    {
        auto* tree = panel->findChild<ChaseTree*>("treeRecordFileList");
        return tree ? tree->view() : nullptr;
    }
    QModelIndex deviceRow() const { return model()->index(0, 0, model()->index(0, 0)); }
    QModelIndex channelRow(int k) const { return model()->index(k, 0, deviceRow()); }
    QModelIndex fileRow(int channel, int k) const { return model()->index(k, 0, channelRow(channel)); }

    PlaybackWindow* window() const { return area->playbackWindow(); }
    PlaybackSession* session() const { return window()->session(); }
    PlayControlBar* bar() const { return area->controlBar(); }
    CMultiTimeSlider* slider() const { return timeBar->findChild<CMultiTimeSlider*>(); }
    // Bars on a row of the time bar.
    int barsOnRow(int row) const
    {
        auto* series = static_cast<CTimeRectSeries*>(slider()->chartView()->seriesAt(row));
        int n = 0;
        for (const auto& group : series->bars())
            n += group.size();
        return n;
    }

    std::unique_ptr<PageHarness> harness;
    SearchBarWidget* panel;
    PlaybackControlArea* area;
    VideoTimeSliderWidget* timeBar;
};

} // namespace pagefixture
