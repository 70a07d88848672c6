/*
 * Drives the playback page's search panel: the user ticks partitions or disks and a time range, a
 * worker thread searches them, and the result appears as a tree that can be filtered. A search
 * clears the tree and the records, starts m_searchThread and shows the waiting page;
 * onSearchFilesFinished then moves the results into m_records and fills the tree. Changes of the
 * type box or the range box go through runFilterPass, which filters m_records and rebuilds the
 * rows. The model's rows point at files the records own, so the model is cleared before the
 * records. m_showingResults keeps the controls' own signals from filtering while a new result is
 * set up.
 */
#include "SearchBarWidget.h"

#include "ui_SearchBarWidget.h"

#include "ChaseTree.h"
#include "Common/TipDialog.h"
#include "DiskEnumerator.h"
#include "GroupTreeView.h"
#include "PlaybackControlArea.h"
#include "RecordTree.h"
#include "SearchThread.h"

#include <tolvaro/CheckBox.h>
#include <tolvaro/Connect.h>
#include <tolvaro/WarningDialog.h>

#include <QMovie>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

namespace {

// Size and display time in milliseconds shared by the panel's two messages, "no disk chosen" and
// "no video found".
const QSize kMessageSize(310, 120);
constexpr int kMessageMs = 2000;

// Entries of the record-type box and the record type each selects.
struct RecordTypeEntry
{
    // Source text, marked for translation only; initWidgets translates it with tr() when it fills
    // the box.
    const char* text;
    // Stored as the box entry's Qt::UserRole data, from where runFilterPass reads it back, so the
    // filter does not depend on an entry's position.
    int type;
};
// Table order is the order in the box. "All" has to stay first: a finished search selects index 0
// to show its result without a type limit.
const RecordTypeEntry kRecordTypes[] = {
    {QT_TRANSLATE_NOOP("SearchBarWidget", "All"), recordtree::kAllTypes},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Scheduled record"), 0},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Motion detection"), 1},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Alarm record"), 2},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Motion detection| Alarm | CashOut"), 3},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Motion detection & Alarm | CashIn"), 4},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Command trigger"), 5},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Manually record"), 6},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Shake record"), 7},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Enviroment record"), 8},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "VCA record"), 9},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "PIR alarm"), 10},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Wireless alarm"), 11},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Callhelp alarm"), 12},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "All event alarm"), 13},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Intelligent transportation"), 14},
    {QT_TRANSLATE_NOOP("SearchBarWidget", "Others"), 15},
};

// Page indexes of ui->stackedWidget; they must match the order of the pages in the form.
enum Page
{
    ResultsPage = 0,
    TipsPage = 1,
    WaitingPage = 2,
};

} // namespace

// The order of the steps matters: the thread and the model must exist before initWidgets connects
// to them, and loadDiskInfo must fill m_diskSlots before initWidgets builds the first check boxes
// from it.
SearchBarWidget::SearchBarWidget(QWidget* parent)
    : zemui::Widget(parent)
    , ui(std::make_unique<Ui::SearchBarWidget>())
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(TipsPage);
    m_searchThread = std::make_unique<SearchThread>();
    // Old results are freed by the next search's thread, not between two searches on this one.
    m_records.setDisposer([this](std::function<void()> work) { m_searchThread->Dispose(std::move(work)); });
    // The tree's inner view is the model's QObject parent and deletes it, so m_model is not freed
    // in the destructor.
    m_model = new recordtree::RecordTreeModel(ui->treeRecordFileList->view());
    ui->treeRecordFileList->showBlankPage(false);
    loadDiskInfo();
    initWidgets();
    m_alertIcons << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png")
                 << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png")
                 << QStringLiteral(
                        ":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png");
    const QPixmap datePicture(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png"));
    ui->searchRangeDateTimeEdit->SetButtonPixmap(zemui::FancyLineEdit::Right, datePicture);
    ui->rangeDateTimeEdit->SetButtonPixmap(zemui::FancyLineEdit::Right, datePicture);
}

// Ends a running search and waits for its thread before the rows and records go. m_searchThread
// has to be alive while m_records is used, since the disposer calls into it.
SearchBarWidget::~SearchBarWidget()
{
    if (m_searchThread->isRunning()) {
        m_searchThread->Stop();
        m_searchThread->wait();
    }
    // The rows point at record files that go with the records.
    m_model->clear();
    m_records.clear();
}

// Fills m_diskSlots once, at construction: one slot per physical disk with its drive letters, then
// one for letters that lie on none of those disks.
void SearchBarWidget::loadDiskInfo()
{
    CDiskEnumerator enumerator;
    int* numbers = nullptr;
    const int count = enumerator.GetPhysicalDiskNumbers(&numbers);
    QVector<int> listed;
    for (int i = 0; i < count; ++i) {
        DiskSlot slot;
        slot.diskNumber = numbers[i];
        slot.letterCount = enumerator.GetDriveLettersOfDisk(slot.diskNumber, slot.letters);
        m_diskSlots.push_back(slot);
        listed << slot.diskNumber;
    }
    // The enumerator allocates the array with the C allocator, hence free. A negative count skips
    // both the loop and the free, and all letters are then asked for through the rest slot.
    if (count >= 0)
        std::free(numbers);
    // No disk number is set here, so the slot keeps DiskSlot's default.
    DiskSlot rest;
    rest.letterCount = enumerator.GetDriveLettersNotOnDisks(listed, rest.letters);
    if (rest.letterCount > 0)
        m_diskSlots.push_back(rest);
}

// Sets the starting state and makes the connections. The type box is filled before it is
// connected, because adding the first entry changes its current index and would otherwise start a
// filter pass.
void SearchBarWidget::initWidgets()
{
    ui->radioPartition->setChecked(true);
    // setChecked does not emit clicked, so the first set of boxes is built by a direct call.
    showPartitions();
    KV_CONNECT(ui->radioPartition, &QAbstractButton::clicked, this, &SearchBarWidget::onChangeDiskMode);
    KV_CONNECT(ui->radioDisk, &QAbstractButton::clicked, this, &SearchBarWidget::onChangeDiskMode);
    KV_CONNECT(ui->btnSearchRecord, &QAbstractButton::clicked, this, &SearchBarWidget::onSearchFiles);
    KV_CONNECT(m_searchThread.get(), &SearchThread::signalSendWriteOver, this,
               &SearchBarWidget::onSearchFilesFinished);
    for (const RecordTypeEntry& entry : kRecordTypes) {
        ui->combRecordEventType->addItem(QIcon(), tr(entry.text));
        // The new entry is the last one, at count() - 1.
        ui->combRecordEventType->setItemData(ui->combRecordEventType->count() - 1, entry.type, Qt::UserRole);
    }
    ui->combRecordEventType->setCurrentIndex(0);
    KV_CONNECT(ui->combRecordEventType, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &SearchBarWidget::onChangeFileTypeFilter);
    KV_CONNECT(ui->rangeDateTimeEdit, &zemui::RangeDateTimeEdit::signalDataTimeChanged, this,
               &SearchBarWidget::onChangeCalendar);
    // The tree matches the box's text itself: a result of many files is matched off the GUI thread.
    KV_CONNECT(ui->locationViewWidget, &zemui::SearchLineEdit::SignalFilterTextChanged, m_model,
               &recordtree::RecordTreeModel::findText);
    zemui::SearchLineEdit::SetMaxLineEditLength(32, ui->locationViewWidget);
    ui->treeRecordFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->treeRecordFileList->setDragEnabled(true);
    ui->treeRecordFileList->setModel(m_model);
    KV_CONNECT(ui->treeRecordFileList, &ChaseTree::signalSendItemDoubleClicked, this,
               &SearchBarWidget::signalItemDoubleClickedMessage);
    ui->littleTipLabel->setPixmap(QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/tip_little.png")));
    ui->bigTipLabel->setPixmap(QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/tip_big.png")));
    ui->firstLabel->setWordWrap(true);
    ui->secondLabel->setWordWrap(true);
    m_waitingMovie =
        new QMovie(QStringLiteral(":/Korvane/Images/PlayBack/Search/dengdai.gif"), QByteArray(), this);
    ui->movePictureLabel->setMovie(m_waitingMovie);
    m_waitingMovie->start();
}

// Replaces the check boxes with one per pair of caption and disk text, sorted by caption and
// perRow to a line. Ticks of the earlier boxes are not carried over.
void SearchBarWidget::showDriveBoxes(QVector<QPair<QString, QString>> drives, int perRow)
{
    ui->selectLayout->clear();
    m_checkBoxes.clear();
    std::stable_sort(
        drives.begin(), drives.end(),
        [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) { return a.first < b.first; });
    QVector<QWidget*> boxes;
    for (const auto& drive : drives) {
        auto* box = new zemui::CheckBox(drive.first, this);
        box->setToolTip(drive.first);
        // The search takes the disk text from here, never from the (translated) caption.
        box->setProperty(kDiskTextProperty, drive.second);
        m_checkBoxes << box;
        boxes << box;
    }
    ui->selectLayout->setItemCount(perRow);
    ui->selectLayout->addWidget(boxes);
}

void SearchBarWidget::showPartitions()
{
    QVector<QPair<QString, QString>> drives;
    for (const DiskSlot& slot : m_diskSlots) {
        // The cap keeps the index inside the letters array should the count exceed it. A count of
        // zero or less starts i below 0, so the slot adds nothing.
        for (int i = std::min(slot.letterCount, int(sizeof slot.letters)) - 1; i >= 0; --i) {
            const QString root = QLatin1Char(slot.letters[i]) + QStringLiteral(":\\");
            drives.append({root, root});
        }
    }
    showDriveBoxes(drives, 3);
}

// Offers one box per physical disk: number 0 gets the caption "Disk 0" and the disk text
// \\.\PHYSICALDRIVE0, the Windows device path.
void SearchBarWidget::showDisks()
{
    QVector<QPair<QString, QString>> drives;
    for (const DiskSlot& slot : m_diskSlots) {
        // A slot numbered -1 stands for no physical disk, so there is no device to offer.
        if (slot.diskNumber == -1)
            continue;
        const QString number = QString::number(slot.diskNumber);
        drives.append({tr("Disk ") + number, QStringLiteral("\\\\.\\PHYSICALDRIVE") + number});
    }
    showDriveBoxes(drives, 2);
}

void SearchBarWidget::onChangeDiskMode()
{
    // A click tells the mode by its sender; in a direct call sender() is null and the radio
    // button's state decides.
    const bool disks = sender() ? sender() == ui->radioDisk : ui->radioDisk->isChecked();
    if (disks)
        showDisks();
    else
        showPartitions();
}

// Starts a search over the ticked boxes. Both early returns come before anything is changed, so
// with no box ticked, or when the user declines to stop playback, the previous result stays on
// show.
void SearchBarWidget::onSearchFiles()
{
    QDateTime begin;
    QDateTime end;
    ui->searchRangeDateTimeEdit->getDateTimeRange(begin, end);
    // Begin first, then end, in seconds since the epoch.
    const std::vector<time_t> range{time_t(begin.toSecsSinceEpoch()), time_t(end.toSecsSinceEpoch())};

    QStringList disks;
    for (const QPointer<zemui::CheckBox>& box : m_checkBoxes) {
        // The boxes are held by QPointer, so one that has been deleted reads as null and is
        // skipped.
        if (box && box->checkState() == Qt::Checked)
            disks << box->property(kDiskTextProperty).toString();
    }
    if (disks.isEmpty()) {
        zemui::WarningDialog::showWarningDialog(kMessageMs, zemui::WarningDialog::Hint,
                                                tr("Please select partition(s) or disk(s)."), this, nullptr,
                                                nullptr, m_alertIcons, kMessageSize);
        return;
    }
    if (!confirmStopPlayback())
        return;

    // The same thread object serves each search, so a running one must have ended before
    // StartSearch is called again.
    if (m_searchThread->isRunning()) {
        m_searchThread->Stop();
        m_searchThread->wait();
    }
    // The rows point at the records' files: both go together.
    m_model->clear();
    m_records.clear();

    m_searchThread->SetDiskMode(-1);
    m_searchThread->StartSearch(disks, range);
    // Stays disabled until onSearchFilesFinished enables it again.
    ui->btnSearchRecord->setEnabled(false);
    ui->locationViewWidget->ClearFilterText();
    ui->stackedWidget->setCurrentIndex(WaitingPage);
}

void SearchBarWidget::setPlaybackControlArea(PlaybackControlArea* area)
{
    m_pControlArea = area;
}

// A new search empties the tree whose tasks the panes play: anything playing stops first, with
// the user's consent.
bool SearchBarWidget::confirmStopPlayback()
{
    // Without a control area, or with no channel open, there is nothing to stop and the user is
    // not asked.
    if (!m_pControlArea || !m_pControlArea->hasOpenChannels())
        return true;
    TipDialog dialog(this);
    dialog.resize(350, 220);
    dialog.setTitle(tr("Warning"));
    dialog.setText(tr("Stop the video play?"));
    // Only result 1 counts as consent; any other way of closing the dialog leaves playback running
    // and makes onSearchFiles return.
    if (dialog.exec() != 1)
        return false;
    m_pControlArea->stopAllPlayback();
    return true;
}

// Takes over the thread's results and shows them, or the tips page and a message when there are
// none. The button is enabled first so that both outcomes allow a new search.
void SearchBarWidget::onSearchFilesFinished()
{
    ui->btnSearchRecord->setEnabled(true);
    QVector<SearchCondition*> results;
    m_searchThread->GetResults(results);
    m_records.takeResults(results);
    if (m_records.results().isEmpty()) {
        ui->stackedWidget->setCurrentIndex(TipsPage);
        zemui::WarningDialog::showWarningDialog(kMessageMs, zemui::WarningDialog::Warning,
                                                tr("No video found!"), this, nullptr, nullptr, m_alertIcons,
                                                kMessageSize);
        return;
    }

    // The filter controls are set to this search without a filter pass: the tree and the tasks
    // show exactly the result until the user filters.
    m_showingResults = true;
    ui->stackedWidget->setCurrentIndex(ResultsPage);
    ui->combRecordEventType->setCurrentIndex(0);

    // The range box is set to this span, from the earliest start to the latest end, so the user
    // narrows down from the whole result.
    const recordtree::Span span = recordtree::filesSpan(m_records.results());
    m_firstTime = span.first;
    m_lastTime = span.last;
    m_records.setResultDays(m_firstTime.date(), m_lastTime.date());
    rebuildTree();
    ui->rangeDateTimeEdit->setDateTimeRange(m_firstTime, m_lastTime);
    m_showingResults = false;
    // Emitted after the flag is reset, so a filter change made by a receiver takes effect.
    emit signalSearchFilesFinished();
}

// Makes the rows anew from the records that m_records currently shows; used for a new result and
// after each filter pass.
void SearchBarWidget::rebuildTree()
{
    m_model->setRecords(m_records.shown());
    // Disk and device rows open; channel rows, new and hence closed, stay closed.
    GroupTreeView* view = ui->treeRecordFileList->view();
    for (int d = 0; d < m_model->rowCount(); ++d) {
        const QModelIndex disk = m_model->index(d, 0);
        view->expand(disk);
        for (int v = 0; v < m_model->rowCount(disk); ++v)
            view->expand(m_model->index(v, 0, disk));
    }
}

void SearchBarWidget::onChangeColor(QModelIndexList indexes)
{
    m_model->setFound(indexes);
}

// Reads the range box that filters the result, not searchRangeDateTimeEdit, which sets the range
// of the next search.
void SearchBarWidget::filterRange(QDateTime& from, QDateTime& to) const
{
    ui->rangeDateTimeEdit->getDateTimeRange(from, to);
}

// Applies the type box and the range box to the records and rebuilds the tree. The search text is
// cleared first, so the new rows start without a text to match.
void SearchBarWidget::runFilterPass()
{
    if (m_showingResults)
        return;
    ui->locationViewWidget->ClearFilterText();
    QDateTime from;
    QDateTime to;
    filterRange(from, to);
    bool ok = false;
    // With no current entry the data is invalid and toInt yields 0, which is the code of
    // "Scheduled record"; ok tells the two apart and -1 is passed instead.
    int type = ui->combRecordEventType->currentData(Qt::UserRole).toInt(&ok);
    if (!ok)
        type = -1;
    m_records.filter(type, from, to);
    rebuildTree();
}

void SearchBarWidget::onChangeFileTypeFilter(int)
{
    runFilterPass();
}

void SearchBarWidget::onChangeCalendar(const QDateTime&, const QDateTime&)
{
    runFilterPass();
}

// Passes the range box's present values along with the row, so the tasks follow the filter range
// at the time of the call.
QVector<SearchCondition*> SearchBarWidget::tasksFromItem(const QModelIndex& index)
{
    QDateTime from;
    QDateTime to;
    filterRange(from, to);
    return m_records.tasksFromItem(index, from, to);
}

// As tasksFromItem, but for the selected rows. The selection belongs to the view, not the model,
// so m_records gets a callback that asks the tree about a row.
QVector<SearchCondition*> SearchBarWidget::tasksFromSelection()
{
    QDateTime from;
    QDateTime to;
    filterRange(from, to);
    ChaseTree* tree = ui->treeRecordFileList;
    return m_records.tasksFromSelection(
        *m_model, [tree](const QModelIndex& row) { return tree->isSelected(row); }, from, to);
}
