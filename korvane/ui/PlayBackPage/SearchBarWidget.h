// The playback page's search panel: choose partitions or disks and a time range, search them on
// the record search thread, and show the records found as a tree that narrows by record type and
// time. The playback window takes its play tasks from here.
#pragma once

#include "SearchRecords.h"

#include <tolvaro/Widget.h>

#include <QDateTime>
#include <QModelIndexList>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace Ui {
class SearchBarWidget;
}
namespace zemui {
class CheckBox;
}
class PlaybackControlArea;
class QMovie;
class SearchThread;
namespace recordtree {
class RecordTreeModel;
}

class SearchBarWidget : public zemui::Widget
{
    Q_OBJECT
public:
    explicit SearchBarWidget(QWidget* parent = nullptr);
    // Stops and waits for a running search.
    ~SearchBarWidget() override;

    // The play tasks of one row, or of the tree's selection. The records stay the panel's and
    // live until the next call of the same kind, the next filter pass or the next search: the
    // caller copies what it keeps.
    QVector<SearchCondition*> tasksFromItem(const QModelIndex& index);
    QVector<SearchCondition*> tasksFromSelection();
    // Builds the tree from the shown records: disk and device rows open, channel rows closed.
    void rebuildTree();
    // Before each search the panel asks this area whether anything plays and, when the user agrees,
    // stops it. Not owned.
    void setPlaybackControlArea(PlaybackControlArea* area);

    // The property of a drive box that holds the disk text its tick searches.
    static constexpr const char* kDiskTextProperty = "diskText";

signals:
    void signalItemDoubleClickedMessage(QModelIndex index);
    void signalSearchFilesFinished();

public slots:
    void onChangeDiskMode();
    void onSearchFiles();
    void onSearchFilesFinished();
    void onChangeColor(QModelIndexList indexes);
    void onChangeFileTypeFilter(int index);
    void onChangeCalendar(const QDateTime& dtBegin, const QDateTime& dtEnd);

private:
    // One drive entry: a physical disk's letters, or (disk number -1) the letters on no listed disk.
    struct DiskSlot
    {
        int diskNumber = -1;
        char letters[26] = {};
        int letterCount = 0;
    };

    bool confirmStopPlayback();
    void loadDiskInfo();
    void initWidgets();
    void showPartitions();
    void showDisks();
    // Replaces the drive boxes by one per (caption, disk text), in caption order.
    void showDriveBoxes(QVector<QPair<QString, QString>> drives, int perRow);
    void runFilterPass();
    void filterRange(QDateTime& from, QDateTime& to) const;

    std::unique_ptr<Ui::SearchBarWidget> ui;
    std::vector<DiskSlot> m_diskSlots;               // grows with the enumerator
    QVector<QPointer<zemui::CheckBox>> m_checkBoxes; // owned by the select box
    SearchRecords m_records;
    std::unique_ptr<SearchThread> m_searchThread;
    recordtree::RecordTreeModel* m_model = nullptr; // owned by the tree view
    QMovie* m_waitingMovie = nullptr;
    QDateTime m_firstTime;
    QDateTime m_lastTime;
    QStringList m_alertIcons;
    QPointer<PlaybackControlArea> m_pControlArea;
    // While a search's results are put up, the filter controls are set without a filter pass.
    bool m_showingResults = false;
};
