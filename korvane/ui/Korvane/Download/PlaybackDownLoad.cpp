/*
 * Lets the user pick whole recordings or up to four time periods of one pane and runs them through
 * m_downloader one request at a time. OnDownLoad checks the request and startNext begins the file
 * part or one period; the downloader's events then come to OnPlaybackRemoteEvent, which updates
 * the page and calls startNext again while something is still ticked. The ticks are thus the queue
 * of work. m_statusItems links the downloader's record indexes to table rows and has to be rebuilt
 * with each file request.
 */
#include "PlaybackDownLoad.h"
#include "EngineHelpers.h"

#include "ui_PlaybackDownLoad.h"

#include "Common/CommonHelpers.h"
#include "DataDistributionThread.h"
#include "Diagnostics.h"
#include "PlayBackInteraction.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "Settings.h"
#include "tolvaro/Connect.h"
#include "tolvaro/HorScrollBar.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/Progress.h"
#include "tolvaro/StandardItemModel.h"
#include "tolvaro/WarningDialog.h"
#include "tolvaro/WarningDlg.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardItem>
#include <QStyle>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int kColumnNumber = 0;
// Position of the status item in the rows that CDataDistributionThread::makeRow builds; the two
// have to stay in step.
constexpr int kColumnStatus = 4;
constexpr int kHeaderAlignment = Qt::AlignLeft | Qt::AlignVCenter; // 129
constexpr int kWarningPicture = 2;
constexpr int kPeriodWarningMs = 2000;
constexpr int kStartWarningMs = 2500;
const QSize kWarningSize(310, 120);

// One notice window for all download dialogs, as the notices replace one another.
QPointer<zemui::InformationDlg>& noticeDialog()
{
    // The guarded pointer turns null when the dialog is deleted, for instance with its parent, and
    // showNotice then makes another.
    static QPointer<zemui::InformationDlg> dialog;
    return dialog;
}

} // namespace

CPlaybackDownLoad::CPlaybackDownLoad(PlaybackSession* session, int window, QWidget* parent)
    : zemui::BaseDialog(false, false, false, false, true, true, true, parent)
    , ui(new Ui::CPlaybackDownloadClass)
    , m_pSession(session)
    , m_iWindow(window)
{
    setBottomVisible(false);
    // The close box and Escape hide the dialog as "Cannel" does; a running download goes on.
    setEnableDefaultConnections(false, false, true, true, false);
    InitFrame();
    m_alertIcons = QStringList{
        QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png"),
        QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png"),
        QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png"),
    };
    ui->m_pAllFileLabel->setText(QStringLiteral("0"));
    KV_CONNECT(ui->savePathBtn, &QToolButton::clicked, this, &CPlaybackDownLoad::onChangeFilePath);
}

CPlaybackDownLoad::~CPlaybackDownLoad()
{
    // The downloader ends a running download as it goes; nothing of that reaches a half-destroyed dialog.
    QObject::disconnect(&m_downloader, nullptr, this, nullptr);
}

// Builds the page in a fixed order: the form first, since the rest reaches into its widgets, then
// the period table, the model and finally the signals that recompute the selection. Connecting
// those last keeps the set-up steps from triggering the recount on a model that does not exist
// yet.
void CPlaybackDownLoad::InitFrame()
{
    ui->setupUi(getSetupUiWidget());
    // The form brings its own margins.
    setCenterMargin(0);
    // The order is the periods' order of download and gives the segment number shown in warnings.
    m_periods = {{
        {ui->m_pFirstPeriodCheckBox, ui->m_pFirstBeginTime, ui->m_pFirstEndTime, ui->m_pFirstProgressBar},
        {ui->m_pSecondPeriodCheckBox, ui->m_pSecondBeginTime, ui->m_pSecondEndTime, ui->m_pSecondProgressBar},
        {ui->m_pThirdPeriodCheckBox, ui->m_pThirdBeginTime, ui->m_pThirdEndTime, ui->m_pThirdProgressBar},
        {ui->m_pFourPeriodCheckBox, ui->m_pFourBeginTime, ui->m_pFourEndTime, ui->m_pFourProgressBar},
    }};
    for (const Period& period : m_periods) {
        QDateTimeEdit* begin = period.begin;
        QDateTimeEdit* end = period.end;
        KV_CONNECT(period.check, &QCheckBox::toggled, begin, &QWidget::setEnabled);
        KV_CONNECT(period.check, &QCheckBox::toggled, end, &QWidget::setEnabled);
    }

    ui->m_pDownloadTabWidget->tabBar()->hide();
    ui->m_pFileView->setHorizontalScrollBar(new zemui::HorScrollBar(this));
    ui->m_pDownloadTabWidget->setCurrentIndex(0);
    ui->tab1Btn->setChecked(true);
    for (const Period& period : m_periods)
        period.progress->hide();
    // Shown while a download runs: how much of the request has been written.
    ui->m_pTotalProgressBar->hide();
    ui->m_pStopBtn->setEnabled(false);
    resetPeriodTimes();

    // Runs only during a download: a successful start of a request starts it, and OnStopDonload or
    // freeInputs stops it.
    m_pCheckTimer = new QTimer(this);
    KV_CONNECT(m_pCheckTimer, &QTimer::timeout, this, &CPlaybackDownLoad::OnDownLoadCheck);
    resize(650, 640);
    KV_CONNECT(ui->m_pDownloadBtn, &QToolButton::clicked, this, &CPlaybackDownLoad::OnDownLoad);
    KV_CONNECT(ui->m_pStopBtn, &QToolButton::clicked, this, &CPlaybackDownLoad::OnStopDonload);
    KV_CONNECT(ui->m_pCancelBtn, &QToolButton::clicked, this, &QWidget::close);

    m_pModel = new zemui::StandardItemModel(ui->m_pFileView);
    m_pModel->insertColumns(0, CDataDistributionThread::kColumns);
    const QStringList headers{QString(), tr("Start Time"), tr("End Time"), tr("Size"), tr("Status")};
    for (int column = 0; column < headers.size(); ++column) {
        m_pModel->setHeaderData(column, Qt::Horizontal, headers[column], Qt::DisplayRole);
        m_pModel->setHeaderData(column, Qt::Horizontal, kHeaderAlignment, Qt::TextAlignmentRole);
    }
    m_pModel->setHeaderData(kColumnNumber, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
    m_pModel->setHeaderData(kColumnNumber, Qt::Horizontal, 1, HeaderCheckFlagRole);
    ui->m_pFileView->setModel(m_pModel);
    // Times and states are never cut short, whatever the font.
    const QFontMetrics metrics = ui->m_pFileView->fontMetrics();
    const int timeWidth = qMax(160, metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    int statusWidth = 60;
    for (const QString& state :
         {tr("Downloading"), tr("Download Completed"), tr("Manual Stop"), tr("Download Exception")})
        statusWidth = qMax(statusWidth, metrics.horizontalAdvance(state) + 16);
    ui->m_pFileView->setColumnWidth(0, 60);
    ui->m_pFileView->setColumnWidth(1, timeWidth);
    ui->m_pFileView->setColumnWidth(2, timeWidth);
    ui->m_pFileView->setColumnWidth(4, statusWidth);
    const int sizeWidth = metrics.horizontalAdvance(QStringLiteral("1,023.50 GB")) + 16;
    ui->m_pFileView->setColumnWidth(3, sizeWidth);
    // Wide enough to show every column without scrolling (the form's margins and the frame around).
    const int tableWidth = 60 + 2 * timeWidth + sizeWidth + statusWidth + 100;
    if (tableWidth > width())
        resize(tableWidth, height());

    // Any change to an item, a tick as well as a new status text, leads to a recount, which also
    // enables the start buttons. Code that needs those buttons off has to turn them off after
    // changing an item.
    KV_CONNECT(m_pModel, &QStandardItemModel::itemChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
    for (const Period& period : m_periods) {
        KV_CONNECT(period.check, &QCheckBox::stateChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
        KV_CONNECT(period.begin, &QDateTimeEdit::dateTimeChanged, this,
                   &CPlaybackDownLoad::OnSelectFileSizeChanged);
        KV_CONNECT(period.end, &QDateTimeEdit::dateTimeChanged, this,
                   &CPlaybackDownLoad::OnSelectFileSizeChanged);
    }
    KV_CONNECT(&m_downloader, &ZEM_KVN::CStreamDownloader::DownloadSignal, this,
               &CPlaybackDownLoad::OnPlaybackRemoteEvent);
    KV_CONNECT(ui->tab1Btn, &QToolButton::clicked, this, &CPlaybackDownLoad::onTabOne);
    KV_CONNECT(ui->tab2Btn, &QToolButton::clicked, this, &CPlaybackDownLoad::onTabTwo);

    // Without this setting the folder stays as it was, and OnDownLoad refuses to start while it is
    // blank.
    if (CSettings* item = CSettingsManager::instance()->GetSetting(CSettingsManager::DownloadSavePath)) {
        m_saveFolder = item->GetValue();
        ui->lineEdit->setText(m_saveFolder);
        m_downloader.SetSavePath(m_saveFolder);
    }
    // The chooser button has no text; without a picture it would not be found.
    ui->savePathBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui->lineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    ui->lineEdit->setReadOnly(true);
    ui->m_pFileView->setFocus();
}

// Null when there is no session or the pane has no entry in it; callers take that as nothing to
// do.
ZEM_KVN::CPlayBackInteraction* CPlaybackDownLoad::interaction() const
{
    return m_pSession ? m_pSession->m_interactions.value(m_iWindow, nullptr) : nullptr;
}

// The list is a copy, but its pointers still refer to the session's records. Its order matches the
// table rows.
std::vector<ZEM_KVN::CSingleFile*> CPlaybackDownLoad::windowFiles() const
{
    return m_pSession ? m_pSession->m_windowFiles.value(m_iWindow) : std::vector<ZEM_KVN::CSingleFile*>();
}

void CPlaybackDownLoad::setWindowName(const QString& title)
{
    setTitle(tr("Files download") + QStringLiteral("(") + title + QStringLiteral(")"));
}

// The folder is held in three places, the downloader, the text field and m_saveFolder, which have
// to change together: the checks before a start read m_saveFolder while the packages go where the
// downloader was told.
void CPlaybackDownLoad::setSavePath(const QString& path)
{
    m_downloader.SetSavePath(path);
    ui->lineEdit->setText(path);
    m_saveFolder = path;
}

// Only remembered here; the downloader hears of it when a request is started.
void CPlaybackDownLoad::setBackupMode(bool backup)
{
    m_bBackupMode = backup;
}

void CPlaybackDownLoad::resetPeriodTimes()
{
    const QDate today = QDate::currentDate();
    for (const Period& period : m_periods) {
        period.begin->setDateTime(QDateTime(today, QTime(0, 0, 0)));
        period.end->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    }
}

// Fills the table when reset has asked for it, otherwise only measures the free space again. The
// call returns after the progress dialog closes; while that runs its event loop, the feeder's rows
// arrive one at a time in OnRevItems.
void CPlaybackDownLoad::InitDownloadFiles()
{
    updateFreeSpace(m_saveFolder);
    if (!m_bNeedsRefill)
        return;
    // The status items of an earlier download go with their rows.
    m_statusItems.clear();
    m_pModel->removeRows(0, m_pModel->rowCount());
    m_pModel->setHeaderData(kColumnNumber, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
    m_bNeedsRefill = false;
    if (!interaction())
        return;

    // Locals are destroyed in reverse order, so the feeder is joined before the progress dialog it
    // signals goes away.
    zemui::Progress progress(this);
    CDataDistributionThread feeder(windowFiles(), this);
    KV_CONNECT(&feeder, &CDataDistributionThread::SignalProgressChanged, &progress,
               &zemui::Progress::OnProgressChanged, Qt::QueuedConnection);
    // The feeder object itself belongs to this thread, so this is a direct call that wakes the
    // worker at once, with no trip through an event loop.
    KV_CONNECT(this, &CPlaybackDownLoad::SignalFinishedRev, &feeder, &CDataDistributionThread::OnStartNow);
    // Emitted on the worker thread and so queued: even a feeder that ends before exec() has begun
    // closes the dialog only once its event loop runs.
    KV_CONNECT(&feeder, &CDataDistributionThread::SendFinished, &progress,
               &zemui::Progress::onConfirmButtonClicked);
    KV_CONNECT(&feeder, &CDataDistributionThread::SignalSendItems, this, &CPlaybackDownLoad::OnRevItems);
    feeder.startSending();
    progress.exec();
    OnUpdateDownloadBtnState();
}

void CPlaybackDownLoad::OnRevItems(const QList<QStandardItem*>& row)
{
    // The model takes over the items here. The acknowledgement follows the append, which keeps at
    // most one row waiting.
    m_pModel->appendRow(row);
    emit SignalFinishedRev();
}

// Adds the sizes of the ticked rows to the byte counts of the ticked periods. A recording that is
// ticked and also lies in a ticked period counts in both, as it is downloaded by both requests: a
// 300 MB row and a 200 MB period give 500 MB. The sum is kept in m_selectedTotal, which OnDownLoad
// tests for zero.
void CPlaybackDownLoad::OnSelectFileSizeChanged()
{
    quint64 total = 0;
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        const QStandardItem* item = m_pModel->item(row, kColumnNumber);
        if (item && item->data(Qt::CheckStateRole).toBool())
            total += item->data(CDataDistributionThread::FileSizeRole).toUInt();
    }
    ZEM_KVN::CPlayBackInteraction* playback = interaction();
    for (const Period& period : m_periods) {
        if (period.check->isChecked() && playback)
            total += playback->GetRangeByteSize(period.begin->dateTime().toSecsSinceEpoch(),
                                                period.end->dateTime().toSecsSinceEpoch());
    }
    m_selectedTotal = total;
    ui->m_pAllFileLabel->setText(formatByteSize(total));
    OnUpdateDownloadBtnState();
}

int CPlaybackDownLoad::updateFreeSpace(const QString& folder)
{
    // Measured where the packages go; a place that cannot be measured counts as full.
    const quint64 freeBytes = quint64(qMax<qint64>(0, freeBytesOfFolder(folder)));
    ui->m_pHardSpaceLabel->setText(formatByteSize(freeBytes));
    return freeBytes < kMinFreeBytes ? kSpaceShort : 0;
}

void CPlaybackDownLoad::onChangeFilePath()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QString(), m_saveFolder, QFileDialog::ShowDirsOnly);
    // An empty name means the chooser was cancelled, and the old folder stays.
    if (folder.isEmpty())
        return;
    m_saveFolder = folder;
    ui->lineEdit->setText(folder);
    m_downloader.SetSavePath(folder);
    updateFreeSpace(folder);
}

void CPlaybackDownLoad::onTabOne()
{
    ui->m_pDownloadTabWidget->setCurrentIndex(0);
    ui->tab1Btn->setChecked(true);
    ui->tab2Btn->setChecked(false);
}

void CPlaybackDownLoad::onTabTwo()
{
    showTimePage();
}

void CPlaybackDownLoad::showTimePage()
{
    ui->m_pDownloadTabWidget->setCurrentIndex(1);
    ui->tab2Btn->setChecked(true);
    ui->tab1Btn->setChecked(false);
}

// Only ever enables; turning the buttons off takes a direct enableStartButtons(false). Without a
// playback for the pane they are left as they are.
void CPlaybackDownLoad::OnUpdateDownloadBtnState()
{
    if (interaction())
        enableStartButtons(true);
}

void CPlaybackDownLoad::enableStartButtons(bool enabled)
{
    ui->m_pDownloadBtn->setEnabled(enabled);
    ui->savePathBtn->setEnabled(enabled);
}

// Prepares the dialog for another list of recordings. The old rows stay in the table until the
// next InitDownloadFiles, which sees the flag and replaces them.
void CPlaybackDownLoad::reset()
{
    m_bNeedsRefill = true;
    for (const Period& period : m_periods) {
        period.progress->setValue(0);
        period.check->setChecked(false);
    }
    resetPeriodTimes();
}

// ---- Download control ----

void CPlaybackDownLoad::showWarning(const QString& text, int durationMs)
{
    zemui::WarningDialog::showWarningDialog(durationMs, kWarningPicture, text, this, nullptr, nullptr,
                                            m_alertIcons, kWarningSize);
}

void CPlaybackDownLoad::showNotice()
{
    QPointer<zemui::InformationDlg>& notice = noticeDialog();
    if (!notice)
        notice = new zemui::InformationDlg(this);
    zemui::InformationDlg::ShowInformationAtScreenRightBottom(m_strNotice, this, true, false, false);
}

// Checks the request from cheap to costly and stops at the first problem with a message: periods,
// empty selection, folder, free space, write access. Nothing reaches the downloader before all of
// them have passed.
void CPlaybackDownLoad::OnDownLoad()
{
    ui->m_pDownloadBtn->setFocus();
    if (!interaction())
        return;
    emit SignalBeginDownLoad();
    for (const Period& period : m_periods)
        period.progress->setValue(0);
    // True means a problem was found and has already been shown.
    if (checkPeriods())
        return;
    if (m_selectedTotal == 0) {
        showWarning(tr("No file to download."), kStartWarningMs);
        return;
    }
    // Without a folder the packages would land wherever the process happens to run.
    if (m_saveFolder.trimmed().isEmpty()) {
        showWarning(tr("Please choose a folder to save the files in."), kStartWarningMs);
        return;
    }
    if (updateFreeSpace(m_saveFolder) == kSpaceShort) {
        showWarning(tr("At least 2G disk space is need."), kStartWarningMs);
        return;
    }
    if (!IsFolderWritable(m_saveFolder)) {
        showWarning(tr("The download folder cannot be written."), kStartWarningMs);
        return;
    }
    m_downloader.SetBackupMode(m_bBackupMode);
    startNext();
}

// Returns true when the periods cannot be used, after bringing their page to the front. Unticked
// periods are ignored, whatever times they hold.
bool CPlaybackDownLoad::checkPeriods()
{
    std::vector<std::pair<qint64, qint64>> kept;
    for (int i = 0; i < kPeriods; ++i) {
        const Period& period = m_periods[std::size_t(i)];
        if (!period.check->isChecked())
            continue;
        const qint64 begin = period.begin->dateTime().toSecsSinceEpoch();
        const qint64 end = period.end->dateTime().toSecsSinceEpoch();
        // Equal times are refused as well, since such a period has no length.
        if (begin >= end) {
            showTimePage();
            showWarning(tr("The segment") + QStringLiteral(" %1, ").arg(i + 1) +
                            tr("the start time should be earlier than end time."),
                        kPeriodWarningMs);
            return true;
        }
        kept.emplace_back(begin, end);
    }
    // Both ends belong to a period, so 08:00-09:00 and 09:00-10:00 count as crossing at 09:00.
    const auto within = [](qint64 t, const std::pair<qint64, qint64>& p) {
        return t >= p.first && t <= p.second;
    };
    for (std::size_t p = 0; p < kept.size(); ++p) {
        // Each pair is tried both ways round. With 08:00-12:00 and 09:00-10:00, the ends of the
        // longer one lie outside the shorter, and only the opposite test finds the overlap.
        for (std::size_t q = 0; q < kept.size(); ++q) {
            if (p != q && (within(kept[q].first, kept[p]) || within(kept[q].second, kept[p]))) {
                showTimePage();
                showWarning(tr("The time cross."), kPeriodWarningMs);
                return true;
            }
        }
    }
    return false;
}

// Anything but an unticked header counts, a partly ticked one included.
bool CPlaybackDownLoad::headerChecked() const
{
    return m_pModel->headerData(kColumnNumber, Qt::Horizontal, Qt::CheckStateRole).toBool();
}

bool CPlaybackDownLoad::hasPendingSelection() const
{
    if (headerChecked())
        return true;
    for (const Period& period : m_periods)
        if (period.check->isChecked())
            return true;
    return false;
}

// Starts one request: the ticked files as a group if the header is ticked, else a single period.
// It runs again after each completed request, so the header has to be unticked by then for the
// periods to get their turn.
void CPlaybackDownLoad::startNext()
{
    if (headerChecked()) {
        DownloadByFile();
        return;
    }
    for (const Period& period : m_periods) {
        if (period.check->isChecked()) {
            DownloadByTime();
            return;
        }
    }
}

// Connects once for the dialog's life; a second connection would deliver each signal twice. The
// flag takes the result of the connect, so a failed one is tried again at the next request.
void CPlaybackDownLoad::connectFiles()
{
    if (m_bFilesConnected)
        return;
    m_bFilesConnected = bool(KV_CONNECT(&m_downloader, &ZEM_KVN::CStreamDownloader::DownloadFiles, this,
                                        &CPlaybackDownLoad::OnGetFiles));
}

bool CPlaybackDownLoad::handOverParam(int channel)
{
    // Once accepted, the record is the downloader's: it deletes it when it gets the next one and
    // at its end. Only a refused record is still ours.
    auto* param = new ZEM_KVN::CStreamDownloaderParam(channel);
    if (m_downloader.SetParam(param))
        return true;
    delete param;
    return false;
}

// Gathers the ticked rows into one request. m_statusItems grows in step with the selection, so
// that an index reported by the downloader finds its row: with rows 0, 2 and 5 ticked, index 1 is
// row 2.
void CPlaybackDownLoad::DownloadByFile()
{
    m_downloadMode = ModeByFile;
    m_statusItems.clear();
    const std::vector<ZEM_KVN::CSingleFile*> files = windowFiles();
    std::vector<ZEM_KVN::CSingleFile*> selection;
    std::vector<std::int32_t> resumePositions;
    std::vector<std::int32_t> resumeMarks;
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        QStandardItem* number = m_pModel->item(row, kColumnNumber);
        // Rows and records are paired by position, so a row beyond the end of the record list has
        // nothing to download.
        if (!number || !number->data(Qt::CheckStateRole).toBool() || std::size_t(row) >= files.size())
            continue;
        QStandardItem* status = m_pModel->item(row, kColumnStatus);
        const QVariant mark = status ? status->data(CDataDistributionThread::ResumeMarkRole) : QVariant();
        if (mark.isValid() && mark.toInt() != -1) {
            // Positions count within the selection, not within the table, and each has its mark at
            // the same place in the second list. If rows 0, 2 and 5 are ticked and only row 5
            // holds a mark, 7, the lists are {2} and {7}.
            resumePositions.push_back(std::int32_t(selection.size()));
            resumeMarks.push_back(std::int32_t(mark.toUInt()));
        }
        selection.push_back(files[std::size_t(row)]);
        m_statusItems.push_back(status);
    }
    ZEM_KVN::CPlayBackInteraction* playback = interaction();
    if (!playback)
        return;
    connectFiles();
    const int channel = playback->GetChannel().m_number;
    m_downloader.SetBackupMode(m_bBackupMode);
    // The parameter record has to be accepted before the request is made; the progress timer
    // starts only when both succeed.
    if (handOverParam(channel) && m_downloader.DownloadByFile(selection, resumePositions, resumeMarks))
        m_pCheckTimer->start(kCheckIntervalMs);
}

// Tells whether a period touches at least one recording, ends included.
bool CPlaybackDownLoad::periodHasRecords(const QDateTime& begin, const QDateTime& end) const
{
    const qint64 b = begin.toSecsSinceEpoch();
    const qint64 e = end.toSecsSinceEpoch();
    for (const ZEM_KVN::CSingleFile* file : windowFiles()) {
        if (!file)
            continue;
        const qint64 fs = file->m_startTime;
        const qint64 fe = file->m_endTime;
        // The third test is for a period that covers a recording whole: 09:00-12:00 has neither
        // end inside 10:00-11:00, yet it contains it.
        if ((b >= fs && b <= fe) || (e >= fs && e <= fe) || (b <= fs && e >= fe))
            return true;
    }
    return false;
}

// Starts the first ticked period that has recordings and leaves later ones for the next call from
// startNext. Periods without recordings are unticked on the way, so that they do not come up
// again.
void CPlaybackDownLoad::DownloadByTime()
{
    ZEM_KVN::CPlayBackInteraction* playback = interaction();
    if (!playback)
        return;
    // A request still running is stopped before the new one is set up.
    OnStopDonload();
    connectFiles();
    m_downloadMode = ModeByTime;
    const int channel = playback->GetChannel().m_number;
    m_downloader.SetBackupMode(m_bBackupMode);
    for (const Period& period : m_periods) {
        if (!period.check->isChecked())
            continue;
        const QDateTime begin = period.begin->dateTime();
        const QDateTime end = period.end->dateTime();
        if (!periodHasRecords(begin, end)) {
            period.check->setChecked(false);
            continue;
        }
        if (handOverParam(channel) &&
            m_downloader.DownloadByTime(playback->GetFileList(), begin.toSecsSinceEpoch(),
                                        end.toSecsSinceEpoch()))
            m_pCheckTimer->start(kCheckIntervalMs);
        // One period per call, whether or not it could be started.
        return;
    }
}

// Asks the downloader to stop and ends the polling. The inputs are not freed here but in
// OnPlaybackRemoteEvent, when the downloader reports the end.
void CPlaybackDownLoad::OnStopDonload()
{
    if (!interaction())
        return;
    m_downloader.StopDownload(false);
    m_pCheckTimer->stop();
}

// Polled, because free space and total progress change while a record is being written, between
// the downloader's events.
void CPlaybackDownLoad::OnDownLoadCheck()
{
    qCDebug(lcDiagnostics, "===wup=== uPos=%d", -1);
    updateFreeSpace(m_saveFolder);
    ui->m_pTotalProgressBar->setValue(m_downloader.GetProgress());
}

// The running period is the first ticked one: DownloadByTime unticks those it passes over,
// completed ones are unticked too, and lockInputs keeps the user from changing ticks meanwhile.
// File requests have no bar of their own here.
void CPlaybackDownLoad::setPeriodProgress(int value)
{
    qCDebug(lcDiagnostics, "===wup=== uPos=%d", value);
    if (m_downloadMode != ModeByTime)
        return;
    for (int i = 0; i < kPeriods; ++i) {
        const Period& period = m_periods[std::size_t(i)];
        if (period.check->isChecked()) {
            period.progress->setValue(value);
            if (i == 0)
                qCDebug(lcDiagnostics, "===wup=== iValue=%d", value);
            return;
        }
    }
}

void CPlaybackDownLoad::lockInputs()
{
    ui->m_pFileView->setEnabled(false);
    for (const Period& period : m_periods) {
        period.check->setEnabled(false);
        period.begin->setEnabled(false);
        period.end->setEnabled(false);
    }
    ui->m_pStopBtn->setEnabled(true);
    OnUpdateDownloadBtnState();
    // Has to follow OnUpdateDownloadBtnState, which would enable the buttons again.
    enableStartButtons(false);
    ui->m_pTotalProgressBar->setValue(m_downloader.GetProgress());
    ui->m_pTotalProgressBar->show();
}

// Undoes lockInputs. The time fields come back only for ticked periods, the same rule that the
// check boxes' toggled signals keep.
void CPlaybackDownLoad::freeInputs()
{
    m_pCheckTimer->stop();
    ui->m_pTotalProgressBar->hide();
    ui->m_pFileView->setEnabled(true);
    for (const Period& period : m_periods) {
        period.check->setEnabled(true);
        period.begin->setEnabled(period.check->isChecked());
        period.end->setEnabled(period.check->isChecked());
    }
    ui->m_pStopBtn->setEnabled(false);
    OnUpdateDownloadBtnState();
}

// Turns the downloader's events into page state. For a file request, index is a position in the
// selection; for a period, value is what its progress bar shows. An index outside the selection
// gives no status item, and each case has to cope with that.
void CPlaybackDownLoad::OnPlaybackRemoteEvent(int event, int index, int value)
{
    const bool byFile = m_downloadMode == ModeByFile;
    const bool validIndex = index >= 0 && index < m_statusItems.size();
    QStandardItem* status = validIndex ? m_statusItems[index] : nullptr;
    switch (event) {
    case ZEM_KVN::CStreamDownloader::EventStarted:
        lockInputs();
        break;
    case ZEM_KVN::CStreamDownloader::EventEnded:
        // Comes before the checks on the status item, so that the page is usable again even when
        // an index fits no row.
        freeInputs();
        if (byFile) {
            if (!status)
                return;
            status->setText(tr("Manual Stop"));
            // -1 stands for no mark: the next file request passes no resume position for this
            // record.
            status->setData(-1, CDataDistributionThread::ResumeMarkRole);
        } else {
            setPeriodProgress(value);
        }
        showNotice();
        enableStartButtons(true);
        break;
    case ZEM_KVN::CStreamDownloader::EventComplete:
        freeInputs();
        if (!byFile) {
            // The bar is set before the tick is removed, as setPeriodProgress finds the period by
            // its tick.
            setPeriodProgress(value);
            for (const Period& period : m_periods) {
                if (period.check->isChecked()) {
                    // Unticked before the test for pending work, or the same period would be
                    // downloaded again.
                    period.check->setChecked(false);
                    break;
                }
            }
        }
        if (hasPendingSelection()) {
            startNext();
            // The notice and the start buttons wait until the last request of the chain has
            // completed.
            return;
        }
        showNotice();
        enableStartButtons(true);
        break;
    // Both failures end the chain: no further request is started, and the ticks stay, so the user
    // can start again with the same selection.
    case ZEM_KVN::CStreamDownloader::EventError:
    case ZEM_KVN::CStreamDownloader::EventDiskLow:
        freeInputs();
        if (event == ZEM_KVN::CStreamDownloader::EventError)
            zemui::InformationDlg::ShowInformationAtScreenRightBottom(tr("DownLoad Exception."), this, false,
                                                                      false, false);
        else
            zemui::WarningDlg::ShowMessageError(
                tr("Error"), tr("Disk space is not enough. At least 2G disk space is need."), this);
        if (byFile) {
            if (!status)
                return;
            status->setText(tr("Download Exception"));
        }
        enableStartButtons(true);
        break;
    case ZEM_KVN::CStreamDownloader::EventRecordStarted:
        if (byFile) {
            if (index >= m_statusItems.size())
                return;
            // The index is that of the record before the one starting: -1 announces the first
            // record, position 0, and 0 the second.
            if (index + 1 >= 0 && index + 1 < m_statusItems.size() && m_statusItems[index + 1])
                m_statusItems[index + 1]->setText(tr("Downloading"));
        }
        // Setting the text above raised itemChanged, whose recount enables the buttons, so they
        // are turned off after it.
        enableStartButtons(false);
        break;
    case ZEM_KVN::CStreamDownloader::EventRecordDone:
        if (byFile) {
            if (!status)
                return;
            status->setText(tr("Download Completed"));
            status->setData(-1, CDataDistributionThread::ResumeMarkRole);
            // Unticking the finished row takes its size out of the selected total and keeps it out
            // of a later file request. The row is asked of the status item, since index counts
            // selected records, not table rows.
            if (QStandardItem* number = m_pModel->item(status->row(), kColumnNumber))
                number->setCheckState(Qt::Unchecked);
        }
        ui->m_pTotalProgressBar->setValue(m_downloader.GetProgress());
        showNotice();
        break;
    default:
        break;
    }
}

void CPlaybackDownLoad::OnGetFiles(QString path)
{
    // Kept until showNotice displays it, so it has to arrive before the event that calls for the
    // notice.
    m_strNotice = path;
}
