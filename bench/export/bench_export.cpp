// Export throughput: the stream downloader exports one large kvgen filler recording from a recorder
// disk image into packages, against `dd bs=1M` of the same bytes from the page cache in the same
// run (paired runs with a sync before each; the best of each counts). Prints MB/s (10^6 bytes) and
// the ratio export / dd. A benchmark: it never fails on a figure.
//
//   bench_export [--bytes N] [--package-code C] [--runs N] [--dir DIR]
//     --runs N           paired runs (default 5)
//     --bytes N          size of the recording (K, M, G suffixes = 1024^n; default 1G)
//     --package-code C   DownloadPackageSize code (default 4 = 1 GiB packages)
//     --dir DIR          where the image, the copies and the packages go (default: a temporary folder)
#include "RecordingWriter.h"
#include "Settings.h"
#include "StreamDownloader.h"
#include "dalvern/DiskImageWriter.h"
#include "kvsystem/DiskSpace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Where the recording lies in the image: the reference copies exactly its bytes.
std::uint64_t g_dataOffset = 0;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Streams the recording straight into the disk image.
class ImageSink : public kvgen::RecordingSink
{
public:
    explicit ImageSink(dalvern::DiskImageWriter& writer)
        : m_writer(writer)
    {
    }
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        return m_writer.appendData(data, size);
    }

private:
    dalvern::DiskImageWriter& m_writer;
};

struct Options
{
    std::uint64_t bytes = kGiB;
    QString packageCode = "4";
    QString dir;
    int runs = 5;
};

int usage(const char* why)
{
    std::fprintf(stderr, "bench_export: %s\nusage: bench_export [--bytes N] [--package-code C] [--runs N] [--dir DIR]\n",
                 why);
    return 2;
}

// The image's one recording as the record search would list it; null when the image cannot be made.
std::unique_ptr<ZEM_KVN::CSingleFile> writeImage(const QString& image, std::uint64_t bytes)
{
    const QDateTime start(QDate(2019, 1, 2), QTime(0, 0, 0));
    dalvern::DiskImageWriter writer;
    if (!writer.open(image.toStdString()))
        return nullptr;
    kvgen::RecordingParams params;
    params.width = 704;
    params.height = 576;
    params.fps = 25;
    params.gop = 25;
    params.start = std::time_t(start.toSecsSinceEpoch());
    params.filler = true;
    params.fillerFrameBytes = 24000; // about 5 Mbit/s, a recorder's main stream
    params.targetBytes = bytes;
    // The table entry needs the end before the data; the frame rate and frame sizes give it.
    std::vector<std::uint8_t> probe;
    kvgen::RecordingParams second = params;
    second.targetBytes = 0;
    second.seconds = 1;
    const kvgen::RecordingResult one = kvgen::writeRecording(probe, second);
    if (!one.ok || probe.empty())
        return nullptr;
    const std::int64_t seconds = std::int64_t(bytes / probe.size()) + 2;
    dalvern::FileEntry entry;
    entry.name = "export.kvr";
    entry.start = start.toString("yyyyMMddHHmmss").toStdString();
    entry.end = start.addSecs(seconds).toString("yyyyMMddHHmmss").toStdString();
    entry.channel = 1;
    entry.recordType = 1;
    ImageSink sink(writer);
    if (writer.beginRecording(dalvern::FolderKind::Root, entry) < 0)
        return nullptr;
    const kvgen::RecordingResult result = kvgen::writeRecording(sink, params);
    if (!result.ok || !writer.endRecording())
        return nullptr;
    g_dataOffset = writer.recording(dalvern::FolderKind::Root, 0)->dataOffset;
    if (!writer.finish())
        return nullptr;
    return std::make_unique<ZEM_KVN::CSingleFile>(entry.name, image.toStdString(),
                                                  std::uint32_t(result.bytes), start.toSecsSinceEpoch(),
                                                  start.toSecsSinceEpoch() + seconds, 1, std::string(), 0);
}

// The reference: dd of the recording's bytes in 1 MiB blocks, from the page cache (the export's
// own run has just read them), to a file in the same folder as the packages.
double ddSeconds(const QString& image, std::uint64_t offset, std::uint64_t bytes, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    QProcess dd;
    dd.start("dd", {"if=" + image, "of=" + to, "bs=1M", "iflag=skip_bytes,count_bytes",
                    QStringLiteral("skip=%1").arg(offset), QStringLiteral("count=%1").arg(bytes)});
    if (!dd.waitForFinished(-1) || dd.exitCode() != 0)
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(to);
    return seconds;
}

void syncDisks()
{
    QProcess sync;
    sync.start("sync", QStringList());
    sync.waitForFinished(-1);
}

// Seconds until the request completes (-1 when it ends otherwise); packages and their bytes in *out.
double exportSeconds(ZEM_KVN::CSingleFile* record, const QString& save, int* packages, qint64* packageBytes)
{
    ZEM_KVN::CStreamDownloader downloader;
    downloader.SetSavePath(save);
    if (!downloader.SetParam(new ZEM_KVN::CStreamDownloaderParam(0)))
        qFatal("the downloader refused its parameter");
    QEventLoop loop;
    int last = -1;
    QObject::connect(
        &downloader, &ZEM_KVN::CStreamDownloader::DownloadSignal, &loop,
        [&](int event, int, int) {
            if (event == ZEM_KVN::CStreamDownloader::EventStarted ||
                event == ZEM_KVN::CStreamDownloader::EventRecordStarted ||
                event == ZEM_KVN::CStreamDownloader::EventRecordDone)
                return;
            last = event;
            loop.quit();
        },
        Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    if (!downloader.DownloadByFile({record}, {}, {}))
        return -1;
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *packages = 0;
    *packageBytes = 0;
    QDirIterator it(save, {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        *packageBytes += QFileInfo(it.next()).size();
        ++*packages;
    }
    return last == ZEM_KVN::CStreamDownloader::EventComplete ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage("missing value");
        const QString value = args[++i];
        if (args[i - 1] == "--bytes") {
            if (!kvgen::parseByteCount(value.toStdString(), &o.bytes) || o.bytes < 1024 * 1024)
                return usage("bad --bytes (at least 1M)");
        } else if (args[i - 1] == "--runs") {
            o.runs = std::max(1, value.toInt());
        } else if (args[i - 1] == "--package-code") {
            o.packageCode = value;
        } else if (args[i - 1] == "--dir") {
            o.dir = value;
        } else {
            return usage("unknown option");
        }
    }
    std::unique_ptr<QTemporaryDir> temporary(
        o.dir.isEmpty() ? new QTemporaryDir : new QTemporaryDir(o.dir + "/bench_export-XXXXXX"));
    if (!temporary->isValid())
        return usage("cannot make a work folder");
    const QString work = temporary->path();
    // The image, one package set, the copy, and the downloader's 2 GB margin.
    const std::int64_t needed = std::int64_t(2 * o.bytes + 3 * kGiB);
    const std::int64_t available = kvsys::freeBytes(work.toStdString());
    if (available < needed) {
        std::fprintf(stderr, "bench_export: %s has %lld bytes free, %lld needed; try a smaller --bytes\n",
                     qPrintable(work), (long long)available, (long long)needed);
        return 1;
    }

    auto* item = new CSettings;
    item->SetKey(CSettingsManager::KeyName(CSettingsManager::DownloadPackageSize));
    item->SetValue(o.packageCode);
    CSettingsManager::instance()->SetItems({item});

    const QString image = work + "/disk.img";
    std::printf("bench_export: writing a %llu-byte kvgen filler recording ...\n",
                (unsigned long long)o.bytes);
    std::fflush(stdout);
    std::unique_ptr<ZEM_KVN::CSingleFile> record = writeImage(image, o.bytes);
    if (!record) {
        std::fprintf(stderr, "bench_export: cannot write %s\n", qPrintable(image));
        return 1;
    }

    const double recordingBytes = double(record->m_size);
    // Paired runs, a sync before each, export and dd taking turns; the best of each counts.
    double ddBest = 1e9, exportBest = 1e9;
    int packages = 0;
    qint64 packageBytes = 0;
    for (int run = 0; run < o.runs; ++run) {
        syncDisks();
        const double exported = exportSeconds(record.get(), work + QStringLiteral("/save%1").arg(run), &packages,
                                              &packageBytes);
        QDir(work + QStringLiteral("/save%1").arg(run)).removeRecursively();
        syncDisks();
        const double copied = ddSeconds(image, g_dataOffset, record->m_size, work + "/copy.bin");
        if (exported <= 0 || copied <= 0) {
            std::printf("bench_export: a run did not complete (dd %.3f s, export %.3f s)\n", copied, exported);
            return 0;
        }
        std::printf("run %d      export %.3f s, dd %.3f s\n", run + 1, exported, copied);
        exportBest = std::min(exportBest, exported);
        ddBest = std::min(ddBest, copied);
    }
    std::printf("recording  %.0f bytes, package code %s: %d packages, %lld bytes\n", recordingBytes,
                qPrintable(o.packageCode), packages, (long long)packageBytes);
    std::printf("dd bs=1M   %8.3f s  %9.1f MB/s\n", ddBest, recordingBytes / ddBest / 1e6);
    std::printf("export     %8.3f s  %9.1f MB/s\n", exportBest, recordingBytes / exportBest / 1e6);
    std::printf("ratio      %.2f  (export MB/s / dd MB/s)\n", ddBest / exportBest);
    return 0;
}
