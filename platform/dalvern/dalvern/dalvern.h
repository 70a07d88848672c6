// Dalvern: the recorder-disk file library. Lists the record files of a recorder disk, streams its
// recordings and reads its device log. Reads our recorder-disk format (docs/formats.md, "Recorder
// disk") on image files, block devices and partitions alike, always read-only.
//
// Paths are 8-bit texts: a disk text ("\\.\PHYSICALDRIVE1", "E:\", or a native path to an image
// or device) with one of the recorder folders "_NVR_DIR_\Package000\", "_DVR_DIR_\Package000\"
// or "datadir0\" behind it, or none for the disk root. Times are local.
#pragma once

#include <cstdint>

struct DALV_TIME
{
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
};

// Filled by DALV_FindNextFileEx: 148 bytes.
struct DALV_FILE_RECORD
{
    char fileName[100];   // identifies the file on its own: disk text, folder, name on the disk
    char startTime[16];   // "YYYYMMDDhhmmss"
    char endTime[16];
    std::uint32_t fileSize; // low 32 bits of the recording's length
    std::uint8_t reserved[4];
    std::int32_t channel;   // counted from 1 in the disk root and "datadir0\", from 0 in "Package000\"
    std::int32_t recordType;
};
static_assert(sizeof(DALV_FILE_RECORD) == 148, "DALV_FILE_RECORD is 148 bytes");

// Filled by DALV_FindNextLog: the 68-byte device-log record exactly as the disk stores it.
struct DALV_LOG_RECORD
{
    std::uint8_t bytes[68];
};
static_assert(sizeof(DALV_LOG_RECORD) == 68, "DALV_LOG_RECORD is 68 bytes");

// Where DALV_GetStreamByTime looks: the folder path as handed to DALV_FindFile. The three
// reserved integers must be 0.
struct DALV_DISK_TARGET
{
    const char* diskPath;
    std::int32_t reserved[3];
};

// (handle, type, bytes, length, user): type 1 = the recording's 40-byte stream header, once,
// before any data; type 2 = one block of stream data. The bytes are valid only during the call.
typedef void (*DALV_DATA_CALLBACK)(int handle, int type, unsigned char* data, int length, void* user);

enum {
    DALV_STREAM_HEADER = 1,
    DALV_STREAM_DATA = 2,
};

// Stream progress beyond 0..99.
enum {
    DALV_POS_DONE = 100,
    DALV_POS_FAILED = 200,
};

// DALV_GetLastError codes (per calling thread).
enum {
    DALV_OK = 0,
    DALV_ERR_PARAM = 1,       // a null or malformed argument
    DALV_ERR_OPEN = 2,        // the disk cannot be opened
    DALV_ERR_FORMAT = 3,      // no recorder disk of ours (superblock or tables damaged)
    DALV_ERR_NO_FOLDER = 4,   // the disk has no such recorder folder
    DALV_ERR_NOT_FOUND = 5,   // no such file, or no recording in the range
    DALV_ERR_READ = 6,        // a read failure on the disk
    DALV_ERR_HANDLE = 7,      // not an open handle
    DALV_ERR_PATH_LONG = 8,   // file names under this path would not fit the record's 100 bytes
    DALV_ERR_NO_HEADER = 9,   // the recording does not begin with a stream header
    DALV_ERR_RESOURCE = 10,   // out of handles or threads
    DALV_ERR_TIME = 11,       // the time lies outside the stream
    DALV_ERR_PENDING = 12,    // DALV_FindNextLog: no record yet within one call's share; call again
};

// ---- record files ----
// channel -1 = every channel, else as the folder counts it; recordType 0 = every type. Files
// that overlap [start, end] (whole seconds, both included) are found, in the folder's table
// order. Handle >= 0, or -1.
[[nodiscard]] int DALV_FindFile(const char* path, int channel, int recordType, const DALV_TIME* start,
                                const DALV_TIME* end);
// Non-zero when *record holds the next file; 0 at the end (or on a read failure, see GetLastError).
[[nodiscard]] int DALV_FindNextFileEx(int handle, DALV_FILE_RECORD* record);
void DALV_FindClose(int handle);

// ---- streams ----
// Each stream has a delivery thread that calls the callback; a slow callback only slows it.
// blockKiB: the size of one data block (1..1024, 8 by default); startOffset: bytes of the
// recording to pass over after its header (0 = from the start).
[[nodiscard]] int DALV_GetStreamByFile(const char* fileName, int blockKiB, int startOffset,
                                       DALV_DATA_CALLBACK callback, void* user);
// The recordings of one channel (counted from 1 in every folder) in the target's folder between
// start and end: the first one's header, then its data from the key frame at or before start,
// on through the following recordings, up to the first frame after end.
[[nodiscard]] int DALV_GetStreamByTime(const DALV_DISK_TARGET* target, const DALV_TIME* start,
                                       const DALV_TIME* end, int channel, int blockKiB,
                                       DALV_DATA_CALLBACK callback, void* user);
// Delivery goes on from the key frame at or before the time. Non-zero on success; 0 when the
// time lies outside the stream's recordings or cannot be read (the stream stays where it was).
[[nodiscard]] int DALV_SetPosByTime(int handle, const DALV_TIME* time);
// 0..99 while delivering, 100 when everything was delivered, 200 after a read failure; -1 for a
// handle that is not open.
int DALV_GetPos(int handle);
// Ends the stream. From any other thread it returns after the last callback has returned; from
// the stream's own callback it returns at once and no further callback follows.
int DALV_Stop(int handle);
int DALV_GetLastError();

// ---- device log ----
// disk: a disk text (a folder behind it is ignored). mode 3 = by time and type (the only mode).
// major/minor 0 = every type. Records whose time lies in [start, end], in the disk's order, at
// most 2000 per search. The log area ends at the disk's end, whatever count it announces.
[[nodiscard]] int DALV_FindLog(const char* disk, int mode, int major, int minor, const DALV_TIME* start,
                               const DALV_TIME* end);
// Non-zero when *record holds the next record. 0 otherwise: at the end (DALV_OK), on a read
// failure (DALV_ERR_READ), or with DALV_ERR_PENDING when one call's share of the log (4096 records)
// held no match and more remain: call again, or stop the search there.
[[nodiscard]] int DALV_FindNextLog(int handle, DALV_LOG_RECORD* record);
void DALV_FindLogClose(int handle);
// How far a log find has looked through the log area: 0..99 while records remain, 100 once it has
// ended (the whole area looked at or the most records delivered); -1 for a handle that is not open.
// Called from the thread that calls DALV_FindNextLog.
int DALV_GetLogPos(int handle);

// For tests: finds, log finds and streams currently open.
int DALV_Debug_OpenHandles();
// For tests: slow stretches of a disk's fault table that a stop cut short, since the start.
int DALV_Debug_CutWaits();
// For tests: the most reads waiting in slow stretches at one time since the last call.
int DALV_Debug_TakeSlowWaitPeak();
