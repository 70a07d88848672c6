// Opens one recording as a stream, from a recorder disk (through the disk library) or from a
// backup tree (through the backup reader), and keeps at most one such stream open.
#pragma once

#include "BackupReader.h"
#include "EngineRecords.h"

#include <memory>

// No lock of its own: each owner calls it under its own mutex or from its own thread. The data
// callback runs on the library's or the reader's thread until Stop has returned.
class CStreamSource
{
public:
    CStreamSource() = default;
    // Does not stop an open stream: the owner stops it first.
    ~CStreamSource();
    CStreamSource(const CStreamSource&) = delete;
    CStreamSource& operator=(const CStreamSource&) = delete;

    void SetCallback(StreamDataCallback fn, void* user);
    // Takes effect at the next open; the first call makes the backup reader.
    void SetBackupMode(bool backup);
    // The whole recording of a record file's name (the library's name, or a backup path).
    [[nodiscard]] bool GetStreamByFile(const char* fileName);
    // The part of the recordings between the file's start and end; channel is 0-based.
    [[nodiscard]] bool GetStreamByTime(std::shared_ptr<ZEM_KVN::CSingleFile> file, int channel);
    [[nodiscard]] bool SetPosByTime(int year, int month, int day, int hour, int minute, int second);
    // 0 without a stream; else 100 = all delivered, 200 = failed, below = delivering (-1 in
    // backup mode without a reader).
    int GetPos();
    void Stop();

private:
    int m_handle = -1;
    CBackupReader* m_backupReader = nullptr;
    StreamDataCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_backupMode = false;
};
