// Turns a pane's record files into the rows of the download dialog's file table on a thread of its
// own, one row at a time: after each row it waits until the receiver has appended it (OnStartNow),
// so the GUI thread never holds more than one row ahead and stays responsive for long lists.
#pragma once

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <vector>

class QStandardItem;

namespace ZEM_KVN {
class CSingleFile;
}

class CDataDistributionThread : public QThread
{
    Q_OBJECT

public:
    // Roles of the row's first item.
    enum : int
    {
        FileSizeRole = 370,   // uint, bytes
        ResumeMarkRole = 371, // on the status item
        FileNameRole = 372,   // QString
    };
    static constexpr int kColumns = 5;

    // The records are not copied and must outlive the feeder.
    CDataDistributionThread(const std::vector<ZEM_KVN::CSingleFile*>& records, QObject* parent = nullptr);
    // Lets a waiting run finish without waiting for acknowledgements and joins it.
    ~CDataDistributionThread() override;

    void startSending();
    // The row of record index of the list, as the file table shows it.
    static QList<QStandardItem*> makeRow(const ZEM_KVN::CSingleFile& record, int index);

signals:
    void SignalSendItems(const QList<QStandardItem*>& row);
    void SignalProgressChanged(int index, int count);
    void SendFinished();

public slots:
    void OnStartNow();

protected:
    void run() override;

private:
    QWaitCondition m_rowSent;
    bool m_bStop = false;
    QMutex m_rowLock;
    std::vector<ZEM_KVN::CSingleFile*> m_records;
};
