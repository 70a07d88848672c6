// Small recorder disks for the tests, written in process: recordings in our stream coding with
// filler frames (one per 200 ms, a key frame every two seconds) and a disk image around them.
#pragma once

#include "dalvern/DiskImageWriter.h"
#include "kvsc/StreamCoding.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixture {

constexpr int kFramesPerSecond = 5;

inline kvsc::WallTime wallTime(const QDateTime& t)
{
    kvsc::WallTime w;
    w.year = t.date().year();
    w.month = t.date().month();
    w.day = t.date().day();
    w.hour = t.time().hour();
    w.minute = t.time().minute();
    w.second = t.time().second();
    w.millisecond = t.time().msec();
    return w;
}

// A recording from start for `seconds` seconds: header (unless withHeader is false) and packs.
inline std::vector<std::uint8_t> recording(const QDateTime& start, int seconds, bool withHeader = true)
{
    kvsc::Muxer muxer(kvsc::StreamHeader::make(320, 240, kFramesPerSecond, false));
    std::vector<std::uint8_t> out;
    if (withHeader)
        muxer.appendHeader(out);
    std::vector<std::uint8_t> frame(600, 0xAA);
    const std::uint8_t nal[5] = {0, 0, 0, 1, 0x65};
    std::memcpy(frame.data(), nal, sizeof nal);
    for (int i = 0; i < seconds * kFramesPerSecond; ++i) {
        const QDateTime t = start.addMSecs(qint64(i) * 1000 / kFramesPerSecond);
        frame[5] = std::uint8_t(i); // frames differ, so misplaced bytes show
        muxer.appendVideo(out, frame.data(), frame.size(), i % (2 * kFramesPerSecond) == 0, wallTime(t),
                          qint64(i) * 90000 / kFramesPerSecond);
    }
    return out;
}

inline std::string digits(const QDateTime& t)
{
    return t.toString("yyyyMMddHHmmss").toStdString();
}

struct Recording
{
    dalvern::FolderKind folder = dalvern::FolderKind::Root;
    std::string name;
    QDateTime start;
    int seconds = 10;
    int channel = 1;
    int recordType = 1;
    bool withHeader = true;
};

// Writes the disk; returns the placement of every recording in the order given (empty on failure).
inline std::vector<dalvern::FileEntry> writeDisk(const QString& path, const std::vector<Recording>& recordings,
                                                 const std::vector<dalvern::FolderKind>& emptyFolders = {},
                                                 const std::vector<dalvern::FaultEntry>& faults = {},
                                                 const std::vector<std::vector<std::uint8_t>>& logs = {},
                                                 std::uint32_t listingDelayMs = 0)
{
    dalvern::DiskImageWriter writer;
    std::vector<std::pair<dalvern::FolderKind, int>> placed;
    if (!writer.open(path.toStdString()))
        return {};
    for (dalvern::FolderKind kind : emptyFolders)
        writer.addFolder(kind);
    for (const Recording& r : recordings) {
        dalvern::FileEntry entry;
        entry.name = r.name;
        entry.start = digits(r.start);
        entry.end = digits(r.start.addSecs(r.seconds - 1));
        entry.channel = r.channel;
        entry.recordType = r.recordType;
        const int index = writer.beginRecording(r.folder, entry);
        const std::vector<std::uint8_t> bytes = recording(r.start, r.seconds, r.withHeader);
        if (index < 0 || !writer.appendData(bytes.data(), bytes.size()) || !writer.endRecording())
            return {};
        placed.emplace_back(r.folder, index);
        if (listingDelayMs)
            writer.setListingDelay(r.folder, listingDelayMs);
    }
    for (const dalvern::FaultEntry& fault : faults)
        writer.addFault(fault);
    for (const std::vector<std::uint8_t>& log : logs) {
        std::uint8_t record[dalvern::kLogRecordBytes] = {};
        std::memcpy(record, log.data(), std::min<std::size_t>(log.size(), sizeof record));
        writer.addLogRecord(record);
    }
    std::vector<dalvern::FileEntry> entries;
    for (const auto& p : placed)
        entries.push_back(*writer.recording(p.first, p.second));
    if (!writer.finish())
        return {};
    return entries;
}

// One device-log record: time "YYYYMMDDhhmmss", major and minor type, the rest zero.
inline std::vector<std::uint8_t> logRecord(const char* time, std::int32_t major, std::int32_t minor)
{
    std::vector<std::uint8_t> r(dalvern::kLogRecordBytes, 0);
    std::memcpy(r.data(), time, std::min<std::size_t>(std::strlen(time), 16));
    std::memcpy(&r[16], &major, 4);
    std::memcpy(&r[20], &minor, 4);
    return r;
}

// Reads the image's superblock, lets change() alter it (a hostile image) and writes it back with
// its checksum; *result gets the superblock as written. False on any failure.
template <typename Change>
bool patchSuperblock(const QString& path, Change change, dalvern::Superblock* result = nullptr)
{
    QFile file(path);
    dalvern::Superblock super;
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = file.read(dalvern::kSuperblockBytes);
    if (head.size() != int(dalvern::kSuperblockBytes)
        || !dalvern::Superblock::decode(reinterpret_cast<const std::uint8_t*>(head.constData()), &super))
        return false;
    change(super);
    const auto bytes = super.encode();
    if (!file.seek(0) || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    if (result)
        *result = super;
    return true;
}

} // namespace fixture
