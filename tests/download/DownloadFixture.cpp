/*
 * Generates one recording per plan in memory, appends it to a disk image and keeps its bytes in
 * Disk next to a matching record, so a test can compare a downloaded package with what the disk
 * holds. Faults are collected during that loop and handed to the writer after the last recording,
 * just before it finishes the image. The two readers serve the other end: one loads a package's
 * bytes, the other extracts the times of its frames.
 */
#include "DownloadFixture.h"

#include "RecordingWriter.h"
#include "dalvern/DiskImageWriter.h"
#include "kvsc/StreamCoding.h"

#include <QFile>

namespace dlfix {

bool writeDisk(const QString& image, const std::vector<RecordingPlan>& plans, Disk* out, QString* error)
{
    out->image = image;
    dalvern::DiskImageWriter writer;
    if (!writer.open(image.toStdString())) {
        *error = "cannot create " + image;
        return false;
    }
    std::vector<dalvern::FaultEntry> slow; // and unreadable
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const RecordingPlan& plan = plans[i];
        kvgen::RecordingParams params;
        params.width = 160;
        params.height = 120;
        params.fps = 10;
        params.gop = 10;
        params.start = std::time_t(plan.start.toSecsSinceEpoch());
        params.seconds = plan.seconds;
        params.filler = true;
        params.fillerFrameBytes = plan.frameBytes;
        params.targetBytes = plan.bytes;
        params.seed = std::uint32_t(i);
        std::vector<std::uint8_t> bytes;
        const kvgen::RecordingResult result = kvgen::writeRecording(bytes, params);
        if (!result.ok) {
            *error = QString::fromStdString(result.error);
            return false;
        }
        const std::int64_t start = plan.start.toSecsSinceEpoch();
        // The end follows from the last time written, not from plan.seconds, because a plan with a
        // byte size sets its own length. Division drops the milliseconds: a last time 9900 ms
        // after the start gives second 9.
        const std::int64_t end = result.lastEpochMs / 1000;
        dalvern::FileEntry entry;
        entry.name = "c" + std::to_string(plan.channel) + "_" + std::to_string(i) + ".kvr";
        entry.start = QDateTime::fromSecsSinceEpoch(start).toString("yyyyMMddHHmmss").toStdString();
        entry.end = QDateTime::fromSecsSinceEpoch(end).toString("yyyyMMddHHmmss").toStdString();
        entry.channel = plan.channel;
        entry.recordType = 1;
        const int index = writer.beginRecording(dalvern::FolderKind::Root, entry);
        if (index < 0 || !writer.appendData(bytes.data(), bytes.size()) || !writer.endRecording()) {
            *error = QString::fromStdString(writer.error());
            return false;
        }
        if (plan.slowMs) {
            dalvern::FaultEntry fault;
            // Plan offsets count from the recording's first byte, while a fault needs an offset in
            // the image, so the recording must already have its place there.
            fault.offset = writer.recording(dalvern::FolderKind::Root, index)->dataOffset + plan.slowOffset;
            fault.bytes = plan.slowBytes;
            fault.kind = dalvern::FaultKind::Slow;
            fault.delayMs = plan.slowMs;
            slow.push_back(fault);
        }
        // Zero means no such stretch, so a plan cannot make the recording's very first byte
        // unreadable.
        if (plan.unreadableOffset) {
            dalvern::FaultEntry fault;
            fault.offset = writer.recording(dalvern::FolderKind::Root, index)->dataOffset + plan.unreadableOffset;
            fault.bytes = 4096;
            fault.kind = dalvern::FaultKind::Unreadable;
            slow.push_back(fault);
        }
        // A recorder disk counts channels from 1 in its root; the engine from 0.
        out->owned.emplace_back(new ZEM_KVN::CSingleFile(entry.name, image.toStdString(),
                                                         std::uint32_t(bytes.size()), start, end, 1,
                                                         std::string(), plan.channel - 1));
        // The raw pointers stay valid when owned grows or the Disk is moved, since the records
        // themselves live on the heap.
        out->records.push_back(out->owned.back().get());
        // Moved last, because the record above still needs the size.
        out->recordings.push_back(std::move(bytes));
    }
    for (const dalvern::FaultEntry& fault : slow)
        writer.addFault(fault);
    if (!writer.finish()) {
        *error = QString::fromStdString(writer.error());
        return false;
    }
    return true;
}

std::vector<std::int64_t> frameSeconds(const std::vector<std::uint8_t>& package)
{
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    demuxer.feed(package.data(), package.size());
    demuxer.finish();
    std::vector<std::int64_t> seconds;
    kvsc::Unit unit;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack || !unit.frameStart || !unit.hasTime)
            continue;
        const kvsc::WallTime& t = unit.time;
        // Pack times are taken as local time, like the plans' starts, so both sides compare as the
        // same seconds.
        const QDateTime local(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        seconds.push_back(local.toSecsSinceEpoch());
    }
    return seconds;
}

std::vector<std::uint8_t> readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file looks the same as an empty one to the caller.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace dlfix
