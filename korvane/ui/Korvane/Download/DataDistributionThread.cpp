/*
 * Builds table rows on a worker thread and hands them over by signal, pausing after each until
 * OnStartNow wakes it. m_rowLock guards m_bStop and the wait, which lets the destructor end a
 * paused run. An empty list leads straight to SendFinished.
 */
#include "DataDistributionThread.h"

#include "Common/CommonHelpers.h"
#include "Diagnostics.h"
#include "EngineRecords.h"

#include <QDateTime>
#include <QMetaType>
#include <QStandardItem>
#include <QtDebug>

CDataDistributionThread::CDataDistributionThread(const std::vector<ZEM_KVN::CSingleFile*>& records,
                                                 QObject* parent)
    : QThread(parent)
    , m_records(records)
{
    // The row signal crosses threads, and a queued connection can carry only registered types.
    qRegisterMetaType<QList<QStandardItem*>>("QList<QStandardItem*>");
    qCDebug(lcDiagnostics, "--vorm-- Download Init File: %d", int(m_records.size()));
}

CDataDistributionThread::~CDataDistributionThread()
{
    {
        QMutexLocker lock(&m_rowLock);
        m_bStop = true;
        // A paused run wakes here and emits its remaining rows without pausing; wait() then joins
        // it.
        m_rowSent.wakeOne();
    }
    wait();
}

void CDataDistributionThread::startSending()
{
    if (isRunning())
        return;
    {
        QMutexLocker lock(&m_rowLock);
        m_bStop = false;
    }
    start(QThread::InheritPriority);
}

// Takes the lock run holds from emitting a row until it waits, so a quick acknowledgement is not
// lost.
void CDataDistributionThread::OnStartNow()
{
    QMutexLocker lock(&m_rowLock);
    m_rowSent.wakeOne();
}

QList<QStandardItem*> CDataDistributionThread::makeRow(const ZEM_KVN::CSingleFile& record, int index)
{
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    auto* number = new QStandardItem(QString::number(index + 1));
    number->setCheckable(true);
    number->setCheckState(Qt::Unchecked);
    number->setEditable(false);
    // Size and name travel on the first item, so readers need not parse the shown texts.
    number->setData(QVariant::fromValue<uint>(record.m_size), FileSizeRole);
    number->setData(QString::fromUtf8(record.m_fileName.c_str()), FileNameRole);
    QList<QStandardItem*> row{
        number,
        new QStandardItem(QDateTime::fromSecsSinceEpoch(record.m_startTime).toString(format)),
        new QStandardItem(QDateTime::fromSecsSinceEpoch(record.m_endTime).toString(format)),
        new QStandardItem(formatByteSize(record.m_size)),
        new QStandardItem(tr("Wait")),
    };
    for (int column = 1; column < row.size(); ++column)
        row[column]->setEditable(false);
    return row;
}

void CDataDistributionThread::run()
{
    const int count = int(m_records.size());
    for (int i = 0; i < count; ++i) {
        // A null record still yields a row, because row numbers serve as indexes into the same
        // record list when a download is started.
        static const ZEM_KVN::CSingleFile kNoRecord;
        const ZEM_KVN::CSingleFile* record = m_records[std::size_t(i)];
        const QList<QStandardItem*> row = makeRow(record ? *record : kNoRecord, i);
        QMutexLocker lock(&m_rowLock);
        // Emitted under the lock that the acknowledgement takes, so it cannot come before the wait.
        emit SignalProgressChanged(i, count);
        emit SignalSendItems(row);
        if (!m_bStop)
            m_rowSent.wait(&m_rowLock);
    }
    emit SendFinished();
    QMutexLocker lock(&m_rowLock);
    m_bStop = false;
}
