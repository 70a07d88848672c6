/*
 * Runs log searches from the filter bar, shows their rows and exports them. A Check validates the
 * filters, builds a SearchRequest and starts m_search, whose signals bring back progress, rows and
 * its end. A Check made during a search stops that search, marks it superseded so that what it
 * still sends is thrown away, and leaves the new request in m_nextSearch for onSearchFinished to
 * start. Export is refused until rows have arrived; then a CLogWriteThread writes the table's
 * model. Apart from this, the filter bar splits into two rows when its controls no longer fit the
 * width.
 */
#include "LogWidget.h"

#include "Log/LogTrans.h"
#include "Log/LogWriteThread.h"
#include "ui_LogWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaType>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolTip>
#include <tolvaro/Connect.h>
#include <tolvaro/WarningDialog.h>
#include <tolvaro/WarningDlg.h>

#include <algorithm>

namespace {

constexpr int kColumns = CLogSearch::kColumnCount;
constexpr int kParameterTypeColumn = 7;
// The first row's items up to the type filters: the range and the disk, with their spacers.
constexpr int kFirstRowItems = 4;

// Copies the local calendar fields as they are, without a time zone conversion; milliseconds are
// dropped.
SdkTime toSdkTime(const QDateTime& time)
{
    SdkTime t;
    t.year = time.date().year();
    t.month = time.date().month();
    t.day = time.date().day();
    t.hour = time.time().hour();
    t.minute = time.time().minute();
    t.second = time.time().second();
    return t;
}

void fillCodes(QVector<int>& list, int major)
{
    list.clear();
    list += CLogTrans::offeredMinors(major);
}

} // namespace

LogWidget::LogWidget(QWidget* parent)
    : zemui::Widget(parent)
    , ui(std::make_unique<Ui::LogWidget>())
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(this);

    ui->rangeDateTimeEdit->SetButtonPixmap(
        1, QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png")));
    // Read once, so both ends of the default range fall on the same day even when midnight passes
    // in between.
    const QDate today = QDate::currentDate();
    ui->rangeDateTimeEdit->setDateTimeRange(QDateTime(today, QTime(0, 0, 0, 0)),
                                            QDateTime(today, QTime(23, 59, 59, 0)));
    ui->rangeDateTimeEdit->installEventFilter(this);
    ui->diskTreeCombox->installEventFilter(this);
    for (QWidget* control : {static_cast<QWidget*>(ui->checkBtn), static_cast<QWidget*>(ui->exportBtn),
                             static_cast<QWidget*>(ui->logTypeCombobox)}) {
        // Remembers the form's own minimum, because eventFilter overwrites minimumWidth and needs
        // the original as its lower bound at every later font change.
        control->setProperty("formMinimumWidth", control->minimumWidth());
        control->installEventFilter(this);
    }
    // Check and Export never touch, however little room the row leaves.
    ui->horizontalSpacer_4->changeSize(16, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // Stays in the grid all the time and is empty while the filter bar fits into one row.
    m_secondRow = new QHBoxLayout;
    m_secondRow->setSpacing(0);
    ui->gridLayout->addLayout(m_secondRow, 1, 0);
    ui->gridLayout->setVerticalSpacing(10);
    // Belongs to no layout until arrangeFilterBar adds it to the first row, where it takes up the
    // space to the right of the range and disk controls.
    m_firstRowEnd = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The type lists drop down with at most their visible-item count and a scroll bar: the 171
    // minor types of "Operation" would otherwise open as tall as the screen.
    for (QComboBox* types :
         {static_cast<QComboBox*>(ui->logTypeCombobox), static_cast<QComboBox*>(ui->minorTypeCombox)}) {
        types->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        types->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    ui->logTypeCombobox->clear();
    ui->logTypeCombobox->addItem(tr("All"), 0);
    ui->logTypeCombobox->addItem(tr("Alarm"), 1);
    ui->logTypeCombobox->addItem(tr("Exception"), 2);
    ui->logTypeCombobox->addItem(tr("Operation"), 3);
    ui->logTypeCombobox->addItem(tr("Information"), 4);
    ui->minorTypeCombox->addItem(tr("All"), 0);
    ui->tableView->setModel(m_model);
    ui->tableView->setSortingEnabled(true);
    resetTable();
    ui->diskTreeCombox->setCurrentIndex(0);
    ui->logTypeCombobox->setCurrentIndex(0);
    ui->minorTypeCombox->setCurrentIndex(0);
    fillCodes(m_alarmCodes, 1);
    fillCodes(m_exceptionCodes, 2);
    fillCodes(m_operationCodes, 3);
    fillCodes(m_informationCodes, 4);

    // Connected after the type boxes have been filled, so filling them does not run
    // onMainTypeChange; the code lists it reads are ready by now as well.
    KV_CONNECT(ui->logTypeCombobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LogWidget::onMainTypeChange);
    KV_CONNECT(ui->checkBtn, &QToolButton::clicked, this, &LogWidget::onQueryLocalLog);
    KV_CONNECT(&m_search, &CLogSearch::signalSetLogInfoNullToView, this, &LogWidget::onSetLogInfoNullToView);
    // A signal that crosses threads is queued, and Qt can queue this argument only when its type
    // is registered; otherwise the rows would not arrive.
    qRegisterMetaType<QList<QList<QStandardItem*>>>("QList<QList<QStandardItem*>>");
    KV_CONNECT(&m_search, &CLogSearch::signalSetLogInfoToView, this, &LogWidget::onSetLogInfoToView);
    KV_CONNECT(&m_search, &CLogSearch::signalSearchProgress, this, &LogWidget::onSearchProgress);
    KV_CONNECT(&m_search, &QThread::finished, this, &LogWidget::onSearchFinished);
    KV_CONNECT(ui->exportBtn, &QToolButton::clicked, this, &LogWidget::onBackupClicked);
    KV_CONNECT(ui->logTypeCombobox, QOverload<int>::of(&QComboBox::highlighted), this,
               &LogWidget::onShowCBoxTip);
    KV_CONNECT(ui->minorTypeCombox, QOverload<int>::of(&QComboBox::highlighted), this,
               &LogWidget::onShowCBoxTip);

    // Under the table while a search runs: a search over a large log area takes minutes.
    m_busy = new QWidget(this);
    m_busy->setObjectName(QStringLiteral("searchBusy"));
    auto* busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    auto* busyText = new QLabel(tr("Searching the log..."), m_busy);
    busyText->setObjectName(QStringLiteral("searchBusyText"));
    m_busyBar = new QProgressBar(m_busy);
    m_busyBar->setObjectName(QStringLiteral("searchBusyBar"));
    m_busyBar->setRange(0, 100);
    m_busyBar->setTextVisible(true);
    m_busyBar->setFixedWidth(240);
    busyRow->addWidget(busyText);
    busyRow->addWidget(m_busyBar);
    busyRow->addStretch();
    ui->gridLayout_2->addWidget(m_busy, 2, 0);
    m_busy->hide();

    m_icons << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png")
            << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png")
            << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png");
}

LogWidget::~LogWidget()
{
    // Destroying a QThread that still runs ends the program, so the search is asked to stop and
    // then waited for before the members go.
    if (m_search.isRunning()) {
        m_search.stop();
        m_search.wait();
    }
    // In the two-row state the spacer is an item of the first row, whose layout deletes it;
    // otherwise nothing else owns it.
    if (!m_twoRows)
        delete m_firstRowEnd;
}

void LogWidget::resizeEvent(QResizeEvent* event)
{
    zemui::Widget::resizeEvent(event);
    arrangeFilterBar();
}

// Adds up what the items of both rows need, wherever they are at the moment. The sum is thus the
// same in either arrangement, and the bar does not flip back and forth at one width.
void LogWidget::arrangeFilterBar()
{
    QHBoxLayout* first = ui->horizontalLayout_3;
    const QMargins margins = ui->gridLayout_2->contentsMargins();
    int needed = margins.left() + margins.right();
    auto add = [&needed](QLayoutItem* item) {
        // A spacer that may shrink reports a minimum width of 0, so its size hint is counted
        // instead to keep the gaps.
        if (item != nullptr)
            needed += item->spacerItem() ? item->sizeHint().width() : item->minimumSize().width();
    };
    for (int i = 0; i < first->count(); ++i) {
        // The end spacer exists only in the two-row state; counting it would make the sum depend
        // on the arrangement.
        if (first->itemAt(i) != m_firstRowEnd)
            add(first->itemAt(i));
    }
    for (int i = 0; i < m_secondRow->count(); ++i)
        add(m_secondRow->itemAt(i));
    // An exact fit keeps one row: with 1000 pixels needed, a width of 1000 is enough and 999
    // splits the bar.
    const bool twoRows = needed > width();
    // Nothing is moved unless the arrangement changes, so the frequent calls from resizing stay
    // cheap.
    if (twoRows == m_twoRows)
        return;
    m_twoRows = twoRows;
    // Takes an item out of one row and appends it to the other. A nested layout has to go through
    // addLayout, which also makes it a child of its new row.
    auto move = [](QHBoxLayout* from, int index, QHBoxLayout* to) {
        QLayoutItem* item = from->takeAt(index);
        if (QLayout* layout = item->layout())
            to->addLayout(layout);
        else
            to->addItem(item);
    };
    if (twoRows) {
        // The index stays the same because the items behind it move up: with nine items, index 4
        // is taken five times and their order is kept.
        while (first->count() > kFirstRowItems)
            move(first, kFirstRowItems, m_secondRow);
        first->addItem(m_firstRowEnd);
    } else {
        // Taken out first, or the returning items would line up behind it. removeItem does not
        // delete the spacer, so it is again owned by this widget and freed in the destructor.
        first->removeItem(m_firstRowEnd);
        while (m_secondRow->count() > 0)
            move(m_secondRow, 0, first);
    }
}

// Sets up columns, headers and widths. It has to run after each m_model->clear(), which removes
// the columns and headers along with the rows.
void LogWidget::resetTable()
{
    static const char* const kHeaders[kColumns] = {QT_TR_NOOP("ID"),
                                                   QT_TR_NOOP("Operation time"),
                                                   QT_TR_NOOP("Major Type"),
                                                   QT_TR_NOOP("Minor Type"),
                                                   QT_TR_NOOP("Local Operator"),
                                                   QT_TR_NOOP("Remote Operator"),
                                                   QT_TR_NOOP("Remote Host Address"),
                                                   QT_TR_NOOP("Parameter Type"),
                                                   QT_TR_NOOP("Channel No"),
                                                   QT_TR_NOOP("Disk No"),
                                                   QT_TR_NOOP("Alarm Input"),
                                                   QT_TR_NOOP("Alarm Output")};
    // Pixels for each column; -1 leaves the width to the view.
    static const int kWidths[kColumns] = {70, 130, 120, 120, 110, 120, 140, -1, 85, 90, 85, -1};
    m_model->setColumnCount(kColumns);
    for (int column = 0; column < kColumns; ++column) {
        m_model->setHeaderData(column, Qt::Horizontal, tr(kHeaders[column]), Qt::DisplayRole);
        m_model->setHeaderData(column, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter),
                               Qt::TextAlignmentRole);
    }
    // The widths were chosen for a small font: a larger one widens a column to its header, and the
    // time column to a whole time, rather than cutting them off.
    ui->tableView->ensurePolished(); // the skin's fonts, also before the page is shown
    ui->tableView->header()->ensurePolished();
    QFont headerFont = ui->tableView->header()->font(); // the skin draws header texts bold
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    const QFontMetrics cells(ui->tableView->font());
    for (int column = 0; column < kColumns; ++column) {
        if (kWidths[column] <= 0)
            continue;
        // The 24 pixels leave room around the header text: a header 110 pixels wide asks for 134
        // and so widens a column of 120, while one of 80 leaves it at 120.
        int width = std::max(kWidths[column], header.horizontalAdvance(tr(kHeaders[column])) + 24);
        if (column == 1)
            width = std::max(width, cells.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
        ui->tableView->setColumnWidth(column, width);
    }
    // Hidden in the view alone: the model keeps the column, so the positions of the cells in a
    // search's rows still match the headers.
    ui->tableView->setColumnHidden(kParameterTypeColumn, true);
}

// Watches the filter controls and fits their widths when they are shown or their font or style
// changes. The event is passed on to the base class in either case, so the controls still handle
// it themselves.
bool LogWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The form's widths hold the filter bar's texts in the skin's small fonts; in a larger font a
    // control grows to its text rather than cut it off (the range field: its whole range).
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::FontChange && type != QEvent::StyleChange)
        return zemui::Widget::eventFilter(watched, event);
    if (watched == ui->rangeDateTimeEdit) {
        QLineEdit* edit = ui->rangeDateTimeEdit;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 40;
        // A range text of 180 pixels needs 220 and keeps the 235 of the form; one of 220 pixels
        // gets 260.
        edit->setFixedWidth(std::max(235, needed));
    } else if (watched == ui->diskTreeCombox) {
        // Wide enough for its longest row, the drive rows included.
        const QAbstractItemModel* model = ui->diskTreeCombox->model();
        int text = 0;
        // Goes through both levels of the tree, disks and the drives under them, because either
        // may be the current row.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex disk = model->index(row, 0);
            text =
                std::max(text, ui->diskTreeCombox->fontMetrics().horizontalAdvance(disk.data().toString()));
            for (int child = 0; child < model->rowCount(disk); ++child)
                text = std::max(text, ui->diskTreeCombox->fontMetrics().horizontalAdvance(
                                          model->index(child, 0, disk).data().toString()));
        }
        // A longest row of 70 pixels would need 142 and stays at 150; one of 100 pixels gets 172.
        ui->diskTreeCombox->setMinimumWidth(std::max(150, text + 72)); // padding and arrow
    } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
        const int formMinimum = widget->property("formMinimumWidth").toInt();
        widget->setMinimumWidth(std::max(formMinimum, widget->sizeHint().width()));
    }
    // The changed widths may alter whether the bar fits into one row, and no resize of the page
    // need follow to find that out.
    arrangeFilterBar();
    return zemui::Widget::eventFilter(watched, event);
}

void LogWidget::warn(const QString& text, int pictureType, int durationMs)
{
    zemui::WarningDialog::showWarningDialog(durationMs, pictureType, text, this, nullptr, nullptr, m_icons,
                                            QSize(310, 120));
}

// Rebuilds the minor types for the chosen major type. Each entry carries its code as item data,
// which onQueryLocalLog reads, so the translated names serve for display alone. An unknown major
// type leaves the list untouched.
void LogWidget::onMainTypeChange()
{
    const int major = ui->logTypeCombobox->currentData(Qt::UserRole).toInt();
    const QVector<int>* codes = nullptr;
    switch (major) {
    case 0:
        break;
    case 1:
        codes = &m_alarmCodes;
        break;
    case 2:
        codes = &m_exceptionCodes;
        break;
    case 3:
        codes = &m_operationCodes;
        break;
    case 4:
        codes = &m_informationCodes;
        break;
    default:
        return;
    }
    ui->minorTypeCombox->clear();
    // The first entry put into an emptied box becomes the current one, so a change of the major
    // type resets the minor type to "All", code 0.
    ui->minorTypeCombox->insertItem(0, QIcon(), tr("All"), 0);
    if (codes) {
        const CLogTrans trans;
        for (int code : *codes)
            ui->minorTypeCombox->addItem(QIcon(), trans.minorName(major, code), code);
    }
    // The list as wide as its longest name, so its rows show whole beside the narrow box.
    QAbstractItemView* list = ui->minorTypeCombox->view();
    // Text, scroll bar and the frame on both sides: 300 + 12 + 2 * 1 gives 314 pixels.
    list->setMinimumWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() +
                          2 * list->frameWidth());
}

// Clears the table and stops a running search before it looks at the filters, so a refused Check
// also leaves an empty table and no search to fill it.
void LogWidget::onQueryLocalLog()
{
    m_model->clear();
    resetTable();
    // Export is refused from here on until the new search delivers rows.
    m_noResult = true;
    // The table now belongs to this Check: a running search's rows would not match it.
    if (m_searching) {
        // Only asks the search to stop, without waiting, so the window stays responsive. Rows
        // already on their way still arrive, and the superseded flag has them discarded.
        m_search.stop();
        m_searchSuperseded = true;
        // Drops a request that an earlier Check left waiting. After several quick Checks just the
        // last one runs, and if that one is refused below, none does.
        m_nextSearch.reset();
    }

    if (ui->diskTreeCombox->currentIndex() == -1) {
        warn(tr("Please select the search partion"));
        return;
    }
    // The row keeps its disk name: a translated row text is never parsed back.
    const QString diskName = ui->diskTreeCombox->currentDiskName();
    if (ui->logTypeCombobox->currentIndex() == -1) {
        warn(tr("Please select the main type"));
        return;
    }
    const int major = ui->logTypeCombobox->currentData(Qt::UserRole).toInt();
    const int minor = ui->minorTypeCombox->currentData(Qt::UserRole).toInt();
    QDateTime begin;
    QDateTime end;
    ui->rangeDateTimeEdit->getDateTimeRange(begin, end);
    // Equal times pass, which makes a range of a single second possible.
    if (begin > end) {
        warn(tr("The start time should be earlier than end time."));
        return;
    }
    // Exactly 30 days still pass: from 1 March 00:00:00 the end may be as late as 31 March
    // 00:00:00, while 31 March 23:59:59 is refused.
    if (begin.addDays(30) < end) {
        warn(tr("You can only search log within 30 days"));
        return;
    }
    SearchRequest request;
    request.major = major;
    request.minor = minor;
    request.start = toSdkTime(begin);
    request.end = toSdkTime(end);
    request.diskName = diskName.toLocal8Bit();
    // The stopped search ends at its next share of the log; this one starts when it has.
    if (m_searching)
        m_nextSearch = request;
    else
        startSearch(request);
}

// Must be called while the thread is not running, since it sets the parameters the search works
// with. onQueryLocalLog checks m_searching for this, and onSearchFinished waits for the thread
// first.
void LogWidget::startSearch(const SearchRequest& request)
{
    m_search.setParam(request.major, request.minor, request.start, request.end);
    m_search.setDiskName(request.diskName.constData());
    // Stays true until onSearchFinished has run, not just until the thread ends. A Check made
    // between the two is therefore queued instead of starting a search whose state the pending
    // finish would reset.
    m_searching = true;
    m_searchSuperseded = false;
    m_busyBar->setValue(0);
    showBusy(true);
    m_search.start(QThread::InheritPriority);
}

void LogWidget::showBusy(bool busy)
{
    m_busy->setVisible(busy);
}

void LogWidget::onSearchProgress(int percent)
{
    // Late progress of a stopped search says nothing about the one that waits.
    if (!m_searchSuperseded)
        m_busyBar->setValue(percent);
}

void LogWidget::onSearchFinished()
{
    // Everything the search sent came before this, its end. The thread sends finished just
    // before it ends: the wait covers that last instant, so that start() below is not ignored.
    m_search.wait();
    m_searching = false;
    m_searchSuperseded = false;
    if (m_nextSearch) {
        // Copied out before the reset, because startSearch takes a reference and the stored
        // request is gone after it.
        const SearchRequest next = *m_nextSearch;
        m_nextSearch.reset();
        startSearch(next);
        return;
    }
    // Reached when no search follows; otherwise the busy row stays visible from one search to the
    // next.
    showBusy(false);
}

void LogWidget::onSetLogInfoToView(QList<QList<QStandardItem*>> rows, int /*first*/, int /*count*/)
{
    // The items in the rows belong to this slot until the model takes them over, so the rows of a
    // superseded search have to be deleted here or they would leak.
    if (m_searchSuperseded) {
        for (QList<QStandardItem*>& row : rows)
            qDeleteAll(row);
        return;
    }
    if (rows.isEmpty())
        return;
    // From now on there is something to export, even while the search is still running.
    m_noResult = false;
    // Rows are added behind those already there, so a search may deliver its result in several
    // parts. The model owns the items from here on.
    for (const QList<QStandardItem*>& row : rows)
        m_model->insertRow(m_model->rowCount(), row);
    ui->tableView->scrollTo(m_model->index(m_model->rowCount() - 1, 0), QAbstractItemView::EnsureVisible);
    if (m_search.isLimitReached())
        warn(tr("The log should less than 2000, Please constrain the Parameter!"), 1, 4000);
}

void LogWidget::onSetLogInfoNullToView()
{
    // The answer belongs to an earlier Check, and the waiting search may well find something.
    if (m_searchSuperseded)
        return;
    warn(tr("No log found!"));
}

void LogWidget::onShowCBoxTip(int iIndex)
{
    // Serves both type boxes; the sender tells whose entry is highlighted. The tip shows names
    // that the narrow box cuts off.
    auto* combo = qobject_cast<QComboBox*>(sender());
    if (!combo)
        return;
    QToolTip::showText(QCursor::pos(), combo->itemText(iIndex), combo);
}

// Looks at the file name alone and ignores case: "log.XML" stays, "log.txt" becomes "log.txt.xml".
// Applying it twice changes nothing, so onBackUp can repeat it on a path from onBackupClicked.
QString LogWidget::exportPath(const QString& chosen)
{
    if (QFileInfo(chosen).fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

void LogWidget::onBackupClicked()
{
    if (m_noResult) {
        warn(tr("No log had been searched"));
        return;
    }
    QFileDialog dialog(this, tr("Select backup path"), QDir::homePath(), tr("XML(*.xml)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the suffix itself, so the name it asks about before replacing a file is
    // the name written.
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Gives an empty string when the dialog returns no file, which the next check catches.
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) {
        warn(tr("File path cannot be empty."));
        return;
    }
    // A name with another suffix still gets ".xml": that file was never shown to the user.
    const QString path = exportPath(chosen);
    // Asks only when the suffix changed the name, since the dialog has already asked about the
    // name it returned. Any answer but 1 leaves the existing file alone.
    if (path != chosen && QFileInfo::exists(path) &&
        zemui::WarningDlg::CheckMessageInfo(
            tr("Select backup path"),
            tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()), this) != 1)
        return;
    onBackUp(path);
}

void LogWidget::onBackUp(QString strXmlName)
{
    if (strXmlName.isEmpty())
        return;
    const QString path = exportPath(strXmlName);
    CLogWriteThread writer;
    writer.setPath(path);
    writer.setModel(ui->tableView->model());
    // An emission from the writer's thread is queued, so onWriteOver then shows its message after
    // this method has returned and the writer is gone.
    connect(&writer, &CLogWriteThread::signalSendWriteOver, this, &LogWidget::onWriteOver);
    writer.start(QThread::InheritPriority);
    // The writer's destructor waits: the model stays untouched until the file is written.
}

void LogWidget::onWriteOver(int result, const QString& reason)
{
    // The reason goes on a line of its own below the message; without one, no empty line is added.
    const QString why = reason.isEmpty() ? QString() : QLatin1Char('\n') + reason;
    switch (result) {
    case CLogWriteThread::OpenFailed:
        warn(tr("Open file failed!") + why);
        break;
    case CLogWriteThread::Written:
        // Success passes picture type 0 and leaves out the reason; the other outcomes use the
        // default picture of warn.
        warn(tr("Backup successful."), 0);
        break;
    case CLogWriteThread::WriteFailed:
        warn(tr("Backup Failed.") + why);
        break;
    default:
        warn(tr("Unknown error.") + why);
        break;
    }
}
