// Log search: how long the log page takes from "Check" to its rows shown, over a disk whose device
// log holds many records of which the newest 2000 lie in the searched range (so the whole log is
// read), against `cat` of the same image to /dev/null in the same run (before and after, averaged).
// Also the longest the page's event loop went without turning (a 10 ms timer), so a freeze shows.
// Prints seconds and the ratio search / cat. A benchmark: it never fails on a figure.
//
//   bench_logsearch [--records N] [--dir DIR]
//     --records N   log records on the disk (default 1000000, a 68 MB log area)
//     --dir DIR     where the image and the volume table go (default: a temporary folder)
#include "LogPage/LogWidget.h"
#include "dalvern/DiskImageWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <tolvaro/RangeDateTimeEdit.h>

#include <cstdio>
#include <cstring>

namespace {

const QDateTime kStart(QDate(2022, 6, 1), QTime(0, 0, 0));

bool writeImage(const QString& path, int records)
{
    dalvern::DiskImageWriter writer;
    if (!writer.open(path.toStdString()))
        return false;
    for (int n = 0; n < records; ++n) {
        std::uint8_t r[dalvern::kLogRecordBytes] = {};
        const QByteArray time = kStart.addSecs(n).toString("yyyyMMddHHmmss").toLatin1();
        std::memcpy(r, time.constData(), 14);
        const std::int32_t major = 1 + n % 4;
        const std::int32_t minor = 0x21 + n % 8;
        std::memcpy(r + 16, &major, 4);
        std::memcpy(r + 20, &minor, 4);
        std::snprintf(reinterpret_cast<char*>(r + 24), 16, "user%d", n % 50);
        std::snprintf(reinterpret_cast<char*>(r + 40), 16, "remote%d", n % 7);
        const std::uint32_t ip = 0x0A000000u | std::uint32_t(n & 0xFFFF);
        std::memcpy(r + 56, &ip, 4);
        r[64] = std::uint8_t(n % 256);
        writer.addLogRecord(r);
    }
    return writer.finish();
}

double catSeconds(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start("cat", {path});
    if (!cat.waitForFinished(-1) || cat.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int records = 1000000;
    QString dir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--records")
            records = args[i + 1].toInt();
        else if (args[i] == "--dir")
            dir = args[i + 1];
    }
    if (records < 2000) {
        std::fprintf(stderr, "usage: bench_logsearch [--records N>=2000] [--dir DIR]\n");
        return 2;
    }
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();
    const QString image = dir + "/bench-log.img";
    const QString table = dir + "/bench-volumes.txt";
    if (!writeImage(image, records)) {
        std::fprintf(stderr, "bench_logsearch: cannot write %s\n", qPrintable(image));
        return 1;
    }
    QFile volumes(table);
    if (!volumes.open(QIODevice::WriteOnly) ||
        volumes.write(("disk 0 \"" + image + "\"\n").toLocal8Bit()) < 0)
        return 1;
    volumes.close();
    qputenv("KORVANE_VOLUMES", QFile::encodeName(table));

    const double catBefore = catSeconds(image);
    LogWidget page;
    page.resize(1320, 779);
    page.show();
    page.findChild<QComboBox*>("diskTreeCombox")->setCurrentIndex(0);
    const QDateTime last = kStart.addSecs(records - 1);
    page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")
        ->setDateTimeRange(last.addSecs(-1999), last);

    qint64 longestGapMs = 0;
    QElapsedTimer gap;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, gap.restart()); });
    QElapsedTimer timer;
    timer.start();
    gap.start();
    ticker.start(10);
    page.findChild<QToolButton*>("checkBtn")->click();
    while (page.logModel()->rowCount() == 0 && timer.elapsed() < 600000)
        app.processEvents(QEventLoop::AllEvents, 10);
    const double searchSeconds = timer.nsecsElapsed() / 1e9;
    ticker.stop();
    const int rows = page.logModel()->rowCount();
    const double catAfter = catSeconds(image);
    const double cat = (catBefore + catAfter) / 2;

    std::printf("log records on the disk: %d (%.1f MB log area)\n", records, records * 68 / 1e6);
    std::printf("rows shown: %d\n", rows);
    std::printf("search to rows shown: %.3f s\n", searchSeconds);
    std::printf("cat of the image: %.3f s (before %.3f, after %.3f)\n", cat, catBefore, catAfter);
    std::printf("ratio search / cat: %.2f\n", cat > 0 ? searchSeconds / cat : 0.0);
    std::printf("longest event-loop gap during the search: %lld ms\n", static_cast<long long>(longestGapMs));
    return rows == 2000 ? 0 : 1;
}
