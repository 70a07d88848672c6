/*
 * Searches each listed disk for recordings on a worker thread and builds one SearchCondition per
 * channel that has files. StartSearch stores the request and starts the thread; run then frees old
 * results, searches and signals the end, after which GetResults can be called. Index files on a
 * disk decide between the backup tree, read through CBackupReader, and a recorder disk, listed
 * through the DALV find calls. The disks, range and results are shared without a lock, so they
 * must be left alone while a run is in progress.
 */
#include "SearchThread.h"

#include "BackupReader.h"
#include "DiskLibrary.h"
#include "EngineHelpers.h"
#include "kvsystem/Paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <malloc.h>
#include <map>

namespace {

constexpr int kMaxLibraryChannel = 64;

// The folders tried on a recorder disk, in order, with the device caption of each and whether
// the library counts its channels from 1 (a DVR disk).
struct RecorderFolder
{
    const char* suffix;
    const char* caption;
    bool countsFromOne;
};

// Order matters: the first folder that opens wins, and the empty suffix tries the disk's own root
// first. The captions are only marked for translation here; tr() looks them up when a result is
// made.
const RecorderFolder kFolders[] = {
    {"", QT_TRANSLATE_NOOP("SearchThread", "DVR Video"), true},
    {"_NVR_DIR_\\Package000\\", QT_TRANSLATE_NOOP("SearchThread", "Vantel Video"), false},
    {"_DVR_DIR_\\Package000\\", QT_TRANSLATE_NOOP("SearchThread", "Encoder Video"), false},
    {"datadir0\\", QT_TRANSLATE_NOOP("SearchThread", "DVR Video"), true},
};

// Widens a moment to the first or last second of its local day, so a range from 10:00 to 11:00 on
// one day becomes 00:00:00 to 23:59:59. The seconds are taken as an unsigned 32-bit count.
SdkTime DayTime(time_t seconds, bool endOfDay)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(qint64(quint32(seconds))).date();
    SdkTime t;
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = endOfDay ? 23 : 0;
    t.minute = endOfDay ? 59 : 0;
    t.second = endOfDay ? 59 : 0;
    return t;
}

} // namespace

SearchThread::SearchThread() = default;

SearchThread::~SearchThread()
{
    // The thread must have ended before the members it uses are destroyed; work queued after its
    // last run is then done here, on the destroying thread.
    wait();
    RunDisposals();
}

void SearchThread::Dispose(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_disposalLock);
    m_disposals.push_back(std::move(work));
}

void SearchThread::RunDisposals()
{
    std::vector<std::function<void()>> disposals;
    {
        std::lock_guard<std::mutex> lock(m_disposalLock);
        // Taking the whole list out lets the work run with no lock held, so a Dispose call
        // meanwhile, even from the work itself, does not block and waits for the next round.
        disposals.swap(m_disposals);
    }
    for (std::function<void()>& work : disposals) {
        work();
        work = nullptr; // what it holds goes too
    }
    // The pages of what was freed go back to the system before the next result is made.
    if (!disposals.empty())
        malloc_trim(0);
}

void SearchThread::SetDiskMode(int mode)
{
    m_diskMode = mode;
}

void SearchThread::StartSearch(QStringList disks, std::vector<time_t> range)
{
    // The run reads these members without a lock: a request while it runs must not touch them.
    if (isRunning())
        return;
    m_disks = std::move(disks);
    m_range = std::move(range);
    {
        QMutexLocker locker(&m_lock);
        // Set before the thread starts: a Stop that comes right after StartSearch is then not
        // overwritten by the run.
        m_running = true;
    }
    start(QThread::InheritPriority);
}

void SearchThread::Stop()
{
    QMutexLocker locker(&m_lock);
    m_running = false;
}

void SearchThread::onStopThread()
{
    Stop();
}

void SearchThread::GetResults(QVector<SearchCondition*>& results)
{
    // Copies the pointers only, and the list stays filled until the next run. A second call before
    // then returns the same objects, which must not be freed twice.
    results = m_results;
}

void SearchThread::run()
{
    // Old results are freed here rather than on the GUI thread, and before the new ones are made.
    RunDisposals();
    Search();
    // Sent after a stopped or empty search too. The thread still counts as running at this point,
    // so a StartSearch made before run returns is dropped.
    emit signalSendWriteOver();
}

void SearchThread::Search()
{
    // Only the pointers are dropped; the conditions belong to whoever took them.
    m_results.clear();
    for (int i = 0; i < m_disks.size() && !m_range.empty(); ++i) {
        const QString disk = m_disks.at(i);
        m_currentPath = disk;
        const bool recordIndex = QFileInfo::exists(kvsys::nativeFilePath(disk + "RecordFile\\index01.bin"));
        const bool backupIndex = QFileInfo::exists(kvsys::nativeFilePath(disk + "BackupFile\\index01.bin"));
        // An index under RecordFile selects the backup tree in every mode, one under BackupFile
        // only in modes -1 and 0. Either branch stores its mode, which then applies to the
        // following disks.
        if (recordIndex || (backupIndex && (m_diskMode == -1 || m_diskMode == 0))) {
            SearchBackupTree(disk);
        } else if (m_diskMode == -1 || m_diskMode == 1) {
            m_diskMode = 1;
            if (!SearchRecorderDisk(disk))
                break;
        }
    }
}

bool SearchThread::SearchRecorderDisk(const QString& diskText)
{
    // Whole days: the time of day of the range is not used.
    const SdkTime start = DayTime(m_range.front(), false);
    const SdkTime end = DayTime(m_range.back(), true);
    for (int folder = 0; folder < int(sizeof kFolders / sizeof kFolders[0]); ++folder) {
        if (!m_running)
            return false;
        const QString path = diskText + QString::fromLatin1(kFolders[folder].suffix);
        const QByteArray local = path.toLocal8Bit();
        const int handle = DALV_FindFile(local.constData(), -1, 0, &start, &end);
        if (handle < 0)
            continue;
        // The first folder that opens is the disk's, even when it lists nothing.
        m_currentPath = path;
        return ListFindResults(handle, local, diskText, folder);
    }
    // No folder opened: the disk adds nothing, but true lets the search go on to the next one.
    return true;
}

bool SearchThread::ListFindResults(int handle, const QByteArray& folderPath, const QString& diskText, int folderIndex)
{
    const RecorderFolder& folder = kFolders[folderIndex];
    // Ordered by channel number, so the results come out in ascending channel order.
    std::map<int, std::vector<ZEM_KVN::CSingleFile*>> byChannel;
    // Until a condition takes them over, the file objects are owned by this map alone and must be
    // freed when a stop ends the listing.
    auto discard = [&] {
        for (auto& entry : byChannel)
            qDeleteAll(entry.second);
    };
    DiskFileRecord record;
    std::memset(&record, 0, sizeof record);
    while (DALV_FindNextFileEx(handle, &record)) {
        if (!m_running) {
            DALV_FindClose(handle);
            discard();
            return false;
        }
        byChannel[record.channel].push_back(
            SingleFileFromDiskRecord(record, folderPath.toStdString(), folder.countsFromOne));
        // Cleared again so that nothing of the previous record shows through in the next.
        std::memset(&record, 0, sizeof record);
    }
    DALV_FindClose(handle);

    QString diskCaption;
    const int drive = diskText.indexOf(QLatin1String("PHYSICALDRIVE"), 0, Qt::CaseInsensitive);
    if (drive >= 0)
        diskCaption = tr("Disk") + ' ' + diskText.mid(drive + int(qstrlen("PHYSICALDRIVE")));
    else
        diskCaption = m_currentPath.section(':', 0, 0) + ":\\";

    for (auto& entry : byChannel) {
        const int channel = entry.first;
        std::vector<ZEM_KVN::CSingleFile*>& files = entry.second;
        // The library knows channels 0..64; a record filed under any other is no result.
        if (channel < 0 || channel > kMaxLibraryChannel) {
            qDeleteAll(files);
            continue;
        }
        // Files are ordered by start time; those with equal starts keep the order in which the
        // library listed them.
        std::stable_sort(files.begin(), files.end(), [](const ZEM_KVN::CSingleFile* a, const ZEM_KVN::CSingleFile* b) {
            return a->m_startTime < b->m_startTime;
        });
        auto* condition = new SearchCondition;
        condition->m_diskText = diskCaption;
        condition->m_deviceText = tr(folder.caption);
        // Results count channels from 0: library channel 1 becomes 0 on a DVR disk and stays 1 in
        // the folders that already count from 0.
        condition->m_channel.SetNumber(folder.countsFromOne ? channel - 1 : channel);
        condition->m_channel.SetName(QStringLiteral("NULLNULL"));
        condition->m_channel.SetFlag(false);
        condition->m_files = files;
        m_results.append(condition);
    }
    return true;
}

void SearchThread::SearchBackupTree(const QString& diskText)
{
    m_diskMode = 0;
    CBackupReader reader;
    const QDate first = QDateTime::fromSecsSinceEpoch(qint64(quint32(m_range.front()))).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(qint64(quint32(m_range.back()))).date();
    BackupSearchParam param;
    param.root = diskText.toLatin1().left(259).toStdString();
    param.startYear = first.year();
    param.startMonth = first.month();
    param.startDay = first.day();
    param.endYear = last.year();
    param.endMonth = last.month();
    param.endDay = last.day();
    param.endHour = 23;
    param.endMinute = 59;
    param.endSecond = 59;
    param.recordType = 0;

    BackupDeviceMap devices;
    reader.GetDeviceChannels(devices, param);
    for (const auto& device : devices) {
        for (int channel : device.second) {
            // Device and channel form the folder name: device "cam" with channel 3 gives "cam_3".
            const std::string folderName =
                QString::asprintf("%s_%d", device.first.c_str(), channel).left(259).toStdString();
            BackupFileMap files;
            reader.SearchFilesToMap(files, folderName.c_str(), param);
            if (files.empty())
                continue;
            auto* condition = new SearchCondition;
            condition->m_diskText = diskText;
            condition->m_deviceText = QString::fromStdString(device.first);
            condition->m_channel.SetNumber(channel);
            condition->m_channel.SetName(QString::fromStdString(device.first));
            condition->m_channel.SetFlag(true);
            for (const auto& file : files) {
                const std::string& path = file.first;
                // The times come from the file name: "10_20.x" gives "10" as start and "20.x" as
                // end. Without an underscore the whole name is parsed as the start and an empty
                // text as the end.
                const std::string name = path.substr(path.find_last_of('\\') + 1);
                const std::string::size_type cut = name.find('_');
                const std::int64_t start = ParseDateDigits(name.substr(0, cut).c_str());
                const std::int64_t end =
                    ParseDateDigits(cut == std::string::npos ? "" : name.substr(cut + 1).c_str());
                const QFileInfo info(kvsys::nativeFilePath(QString::fromLocal8Bit(path.c_str())));
                // A file that is listed but not found on disk is kept, with size 0.
                const std::uint32_t size = info.exists() ? std::uint32_t(info.size()) : 0;
                condition->m_files.push_back(
                    new ZEM_KVN::CSingleFile(path, std::string(), size, start, end, file.second, folderName, channel));
            }
            m_results.append(condition);
        }
    }
}
