// Exports one channel's recordings into .mp4 packages: each record is opened as a stream and
// written, header first, into packages of the configured size, every package starting with the
// stream header so that it plays on its own.
#pragma once

#include "BaseThread.h"
#include "EngineRecords.h"
#include "Storage.h"
#include "StreamSource.h"
#include "qrt.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEM_KVN {

// What a download request is made for; only the channel (0-based, as in CChannel) is used.
class CStreamDownloaderParam
{
public:
    explicit CStreamDownloaderParam(int channel)
        : m_channel(channel)
    {
    }
    int Channel() const { return m_channel; }

private:
    int m_channel = -1;
};

class CStreamDownloader : public QObject, public CBaseThread
{
    Q_OBJECT

public:
    // DownloadSignal event codes, as the download dialog knows them.
    enum : int
    {
        EventStarted = 0,       // index -1, count n
        EventEnded = 1,         // stopped by the user or replaced; current index, 0
        EventComplete = 2,      // last record index, 0
        EventError = 3,         // stream, write or open failure, or a stop with error
        EventRecordStarted = 4, // by file only: a start (-1, n) or the next record (index just done, n)
        EventRecordDone = 5,    // that record's index, n
        EventDiskLow = 6,       // save drive under 2.0 GB free; reported index + 1, n (also a refused start: 0, n)
    };

    static constexpr int kHeaderBytes = 40;
    static constexpr std::uint64_t kDefaultPackageBytes = 1024ull * 1024 * 1024;
    // Package files stay addressable by 32-bit sizes.
    static constexpr std::uint64_t kMaxPackageBytes = 0xFFFFFFFFull;
    static constexpr int kHeaderWaitMs = 30000;

    CStreamDownloader();
    // Ends a running request as StopDownload(true) does.
    ~CStreamDownloader() override;

    // Ownership of the parameter passes to the downloader: it deletes the parameter it held when it
    // takes a newer one, and the one it holds when it is destroyed. So a caller hands over a new
    // parameter for every request and never deletes one it handed over. Taken only when idle;
    // false while a request runs or for a null parameter, and the caller then keeps (and deletes) it.
    [[nodiscard]] bool SetParam(CStreamDownloaderParam* param);
    void SetBackupMode(bool backup);
    void SetSavePath(QString path);

    // The records stay the caller's and must live until the request ends. listA and listB are the
    // dialog's own and only need equal lengths. A save drive short of space refuses the start with
    // event 6 before anything is made on it.
    [[nodiscard]] bool DownloadByFile(const std::vector<CSingleFile*>& records,
                                      const std::vector<std::int32_t>& listA,
                                      const std::vector<std::int32_t>& listB);
    // records sorted by start; the period in seconds since 1970, both ends included.
    [[nodiscard]] bool DownloadByTime(const std::vector<CSingleFile*>& records, std::int64_t start,
                                      std::int64_t end);

    // Percent 0..100; 100 only once the request is complete.
    int GetProgress() const;
    bool IsDownloading() const { return m_curIndex.load() != -1; }
    // error false: an ordinary stop (event 1); true: event 3. The partial package is kept.
    void StopDownload(bool error);

    static void StreamCallback(int handle, int type, unsigned char* data, int length, void* user);

    // Largest package allowed by the DownloadPackageSize setting (1 GiB when it is missing).
    static std::uint64_t PackageLimit();
    // Bytes that a period is expected to produce over records sorted by start.
    static std::uint64_t EstimateBytes(const std::vector<CSingleFile*>& records, std::int64_t start,
                                       std::int64_t end);

signals:
    void DownloadSignal(int event, int index, int count);
    void DownloadFiles(QString path);

protected:
    bool OnThreadInit() override { return true; }
    void OnThreadExit() override {}
    bool OnThreadLoop() override;
    void PauseStep();

private:
    // Ends a running request from the caller's thread: thread joined, stream stopped, event sent.
    void EndRunning(int event);
    void StartPrologue();
    // Ends a running request (event 1), then takes the records when the request is valid.
    bool AcceptRequest(const std::vector<CSingleFile*>& records, bool argumentsValid);
    // Opens the current record's stream and waits for its header; false (nothing left open) on failure.
    bool BeginRequest();
    bool WaitForHeader();
    bool OpenRecordStream(const std::shared_ptr<CSingleFile>& record);
    // Stops the stream and closes its package; false when the package's last bytes could not be written.
    bool FinishCurrent();
    void Abort();
    void GoIdle();
    bool SelectRecordFor(std::int64_t t);
    bool NextRecordByFile();
    bool NextRecordByTime();
    // The current record's stream has ended: its package is closed and announced (event 5).
    int RecordDone();
    bool EndComplete();
    bool EndOpenFailure();
    // Ends the request from the loop with the event, the index and the record count.
    bool EndRequest(int event, int index, bool deletePackage);
    // A package write failed: the cut package goes, and the request ends with event 3.
    bool EndWriteFailure();
    void Emit(int event, int index, int count);
    void EmitFile(const std::string& path);
    int RequestCount() const { return static_cast<int>(m_files.size()); }

    // Stream thread.
    void PackageWrite(const unsigned char* data, unsigned length, bool header);
    bool RollOver();
    std::string NewPackagePath(const std::string& folder, const CSingleFile& record) const;
    QString SavePath() const;

    CStreamSource m_source;
    CStorage m_storage;
    CStreamDownloaderParam* m_param = nullptr;
    bool m_bParamSet = false;
    std::vector<CSingleFile*> m_files;
    std::vector<std::int32_t> m_listA;
    std::vector<std::int32_t> m_listB;
    std::shared_ptr<CSingleFile> m_curFile;
    std::shared_ptr<CSingleFile> m_writingFile;
    std::atomic<int> m_curIndex{-1};
    int m_reportedIndex = -1;
    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::atomic<std::uint64_t> m_expectedTotal{0};
    bool m_byTime = false;
    std::int64_t m_periodStart = 0;
    std::int64_t m_periodEnd = 0;
    std::atomic<bool> m_backupMode{false};
    QString m_savePath;
    mutable QRT_Mutex m_pathLock; // the save folder: set by the GUI, read by the loop and the stream

    // Written by the stream thread while a stream is open, by the others only when none is.
    std::uint64_t m_packageBytes = 0;
    std::uint64_t m_packageLimit = kDefaultPackageBytes;
    std::string m_packageFolder;
    std::string m_packagePath;
    // The record's first package, kept apart: a roll-over may already have moved on from it.
    std::string m_firstPackagePath;
    unsigned char m_header[kHeaderBytes] = {};
    int m_headerLength = 0;
    // Set by the stream thread when a package cannot be written or opened; the loop ends the
    // request, since the stream cannot be stopped from inside its own callback.
    std::atomic<bool> m_writeFailed{false};
    // The stream header reached the package; a start that waits for it fails without.
    std::atomic<bool> m_headerWritten{false};

    std::atomic<QRT_SEM> m_headerSem{nullptr};
    // The loop waits until the start has sent its own signals, so that they come first.
    std::atomic<bool> m_announced{false};
    QRT_Mutex m_lock; // the parameter and the loop step
};

} // namespace ZEM_KVN
