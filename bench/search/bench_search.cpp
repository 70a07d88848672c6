// Record search: SearchThread lists every record of a recorder disk of 10,000 and of 100,000
// records (each a one-frame recording, one record a second on eight channels), against reading
// and decoding the same file table straight from the image in the same run. Prints the times, the
// ratio search / table and how the search time grows from the small disk to the large one (10 is
// linear). A benchmark: it never fails on a figure.
//
//   bench_search [--records N,M,...] [--dir DIR]
#include "SearchThread.h"
#include "dalvern/DiskFormat.h"
#include "dalvern/DiskImageWriter.h"
#include "kvsc/StreamCoding.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(0, 0, 0));
constexpr int kChannels = 8;

bool writeDisk(const QString& path, int records)
{
    dalvern::DiskImageWriter writer;
    if (!writer.open(path.toStdString()))
        return false;
    kvsc::Muxer muxer(kvsc::StreamHeader::make(160, 120, 25, false));
    std::vector<std::uint8_t> bytes;
    muxer.appendHeader(bytes);
    const std::uint8_t frame[8] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
    muxer.appendVideo(bytes, frame, sizeof frame, true, kvsc::WallTime{2024, 3, 5, 0, 0, 0, 0}, 0);
    for (int i = 0; i < records; ++i) {
        const QDateTime t = kStart.addSecs(i / kChannels);
        dalvern::FileEntry entry;
        entry.name = "r" + std::to_string(i) + ".kvr";
        entry.start = t.toString("yyyyMMddHHmmss").toStdString();
        entry.end = entry.start;
        entry.channel = 1 + i % kChannels;
        entry.recordType = 1;
        if (writer.beginRecording(dalvern::FolderKind::Root, entry) < 0 || !writer.appendData(bytes.data(), bytes.size())
            || !writer.endRecording())
            return false;
    }
    return writer.finish();
}

// The search as the search panel runs it; returns seconds and the records found.
double timeSearch(const QString& disk, const QDateTime& last, std::size_t* found)
{
    QElapsedTimer timer;
    timer.start();
    SearchThread thread;
    thread.SetDiskMode(1);
    thread.StartSearch({disk}, {time_t(kStart.toSecsSinceEpoch()), time_t(last.toSecsSinceEpoch())});
    thread.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QVector<SearchCondition*> results;
    thread.GetResults(results);
    *found = 0;
    for (SearchCondition* c : results) {
        *found += c->m_files.size();
        qDeleteAll(c->m_files);
        delete c;
    }
    return seconds;
}

// The reference: the file table read in one go and every entry decoded.
double timeTable(const QString& image, std::size_t* entries)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(image).constData(), O_RDONLY);
    std::uint8_t head[dalvern::kSuperblockBytes];
    dalvern::Superblock super;
    *entries = 0;
    if (fd < 0 || ::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || !dalvern::Superblock::decode(head, &super)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::vector<std::uint8_t> table(std::size_t(super.folderCount) * dalvern::kFolderEntryBytes);
    ::pread(fd, table.data(), table.size(), off_t(super.folderTableOffset));
    for (std::uint32_t f = 0; f < super.folderCount; ++f) {
        dalvern::FolderEntry folder;
        if (!dalvern::FolderEntry::decode(&table[f * dalvern::kFolderEntryBytes], &folder))
            continue;
        std::vector<std::uint8_t> files(std::size_t(folder.fileCount) * dalvern::kFileEntryBytes);
        ::pread(fd, files.data(), files.size(), off_t(folder.fileTableOffset));
        for (std::uint32_t i = 0; i < folder.fileCount; ++i) {
            dalvern::FileEntry entry;
            if (dalvern::FileEntry::decode(&files[i * dalvern::kFileEntryBytes], &entry))
                ++*entries;
        }
    }
    ::close(fd);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{10000, 100000};
    QString dir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--records" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[++i].split(','))
                sizes << n.toInt();
        } else if (args[i] == "--dir" && i + 1 < args.size()) {
            dir = args[++i];
        } else {
            std::fprintf(stderr, "usage: bench_search [--records N,M,...] [--dir DIR]\n");
            return 2;
        }
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();

    double firstSearch = 0;
    int firstSize = 0;
    for (int n : sizes) {
        const QString image = dir + QStringLiteral("/search%1.img").arg(n);
        if (!writeDisk(image, n)) {
            std::fprintf(stderr, "bench_search: cannot write %s\n", qPrintable(image));
            return 1;
        }
        // Best of three, so that a busy machine weighs less.
        double search = 1e9, table = 1e9;
        std::size_t found = 0, entries = 0;
        for (int run = 0; run < 3; ++run) {
            search = std::min(search, timeSearch(image, kStart.addSecs(n / kChannels), &found));
            table = std::min(table, timeTable(image, &entries));
        }
        std::printf("records %7d  search %8.3f s (%zu found)  table %8.4f s (%zu entries)  ratio %.1f\n", n, search,
                    found, table, entries, search / table);
        if (firstSize == 0) {
            firstSize = n;
            firstSearch = search;
        } else {
            std::printf("growth   %d -> %d records: search time x%.1f (x%.1f is linear)\n", firstSize, n,
                        search / firstSearch, double(n) / firstSize);
        }
    }
    return 0;
}
