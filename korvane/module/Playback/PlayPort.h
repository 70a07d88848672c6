// CPlayPort: one port of the player library, playing one stream into one window, with the
// snapshot and clip functions of a playback window. Ports register by number in a process-wide
// registry, because the player's display callback names only the number.
#pragma once

#include "ClipFeed.h"
#include "Storage.h"
#include "StreamHeader.h"
#include "lunder/Vexo.h"
#include "qrt.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ZEM_KVN {
class CSingleFile;
}

// The time of a packed player word as local time; 0xFFFFFFFF (no time) gives -1.
std::int64_t UnpackPlayerTime(unsigned packed);

// Name helpers of snapshot and clip files (local time, 8-bit texts).
std::string FormatDay(time_t t);      // "YYYYMMDD"
std::string FormatDateTime(time_t t); // "YYYYMMDDhhmmss"
std::string IntToText(long n);

class CPlayPort
{
public:
    CPlayPort();
    CPlayPort(const CPlayPort&) = delete;
    CPlayPort& operator=(const CPlayPort&) = delete;
    ~CPlayPort();

    // Stream.
    [[nodiscard]] bool OpenStream(const StreamHeader* header, int length, HWND window);
    // 0 = given to the player, 1 = no stream open, 2 = given up because stop input was set.
    [[nodiscard]] int InputData(const unsigned char* data, int length);
    void Close();
    bool IsSameHeader(const StreamHeader* header);
    void ResetSourceBuffer();
    // Frames before time t (seconds since 1970) of the current input are decoded but not shown.
    // moveGroupClock: see lunder::showFrom.
    [[nodiscard]] bool ShowFrom(std::int64_t t, bool moveGroupClock = true);
    int GetSourceBufferRemain();
    // Tells a data feed that waits for room in the player to give up (or to go on waiting).
    void SetStopInput(bool stop);

    // Play control: false without effect when no stream is open.
    bool Pause(bool pause);
    bool PlayNormal();
    bool Fast();
    bool Slow();
    // The signed number of steps made (0 also when already at that level, or when refused).
    int SetSpeed(int level);
    bool OneByOne();
    bool OneByOneBack();
    bool RefreshPlay();
    std::int64_t GetCurrentTime();
    [[nodiscard]] bool GetPictureSize(int* width, int* height);
    // Fractions of the picture; an empty rectangle shows the whole picture.
    bool SetDisplayRegion(float left, float top, float right, float bottom);
    bool RegisterDrawFun(VexoDrawFun fn, void* user);
    bool JoinSyncGroup();
    bool LeaveSyncGroup();

    // Sound: one port sounds at a time.
    bool OpenSound();
    bool CloseSound();
    bool SetVolume(int volume);
    unsigned short GetVolume() const { return m_volume; }

    // Snapshots (GUI thread). Capture waits up to 1000 ms for the next frame shown, unless the port
    // is paused or stepping, when it saves the frame held (CaptureFrame).
    [[nodiscard]] bool Capture(const std::shared_ptr<ZEM_KVN::CSingleFile>& file);
    [[nodiscard]] bool CaptureFrame(const std::shared_ptr<ZEM_KVN::CSingleFile>& file);
    // The snapshot step of the display callback (player's display thread).
    void OnDisplayFrame(char* buffer, long size, long width, long height, long type);

    // Clips: the frames shown while the clip runs, from the key frame at or before the first one,
    // in packages of the configured size. time -1 names the first package after the frame on screen.
    [[nodiscard]] bool StartClip(std::int64_t time, const std::shared_ptr<ZEM_KVN::CSingleFile>& file);
    // Every block given to the player (under the port's lock): held until its frames are shown,
    // as the player reads ahead of what it shows.
    void WriteClip(const unsigned char* data, int length);
    // The clip step of the display callback: a running clip takes the packs of the frame shown
    // (player's display thread).
    void OnFrameShown(std::int64_t stampMs);
    // Returns at once: the clip takes no pack from now on, and its package is closed here or, when
    // another thread holds the port's lock (a pack being written), by that thread as it lets go.
    void StopClip();
    // The package a clip last wrote into (set when the clip stops). No lock a writer holds.
    std::string GetLastClipPath();
    // No lock: read by the GUI thread while the clip's packs are written.
    bool IsClipOn() const { return m_clipRunning.load(); }
    // Tests only: called before each pack goes into a clip package, under the port's lock, as a
    // slow disk would hold it. Empty (the default) in the product.
    static void setClipWriteHook(std::function<void()> hook);
    // Package limit of the ClipPackageSize setting (1 GiB when it is missing), never above 4 GiB - 1.
    static std::uint64_t ClipPackageLimit();

    int GetPort() const { return m_port; }
    bool IsOpen() const { return m_open; }
    bool IsPaused() const { return m_paused; }
    bool IsStepping() const { return m_stepping; }
    int GetSpeedLevel() const { return m_speedLevel; }
    bool IsSoundOn() const { return m_soundOn; }
    std::string GetSnapshotPath();

private:
    static void DisplayCallback(long port, char* buffer, long size, long width, long height, long stamp,
                                long type, long reserved);
    void GiveBackPort();
    [[nodiscard]] bool MakeCapturePath(const std::shared_ptr<ZEM_KVN::CSingleFile>& file, std::string* path);
    [[nodiscard]] bool OpenClipPackage(time_t t);
    // Closes the package being written; the clip itself may go on in the next one.
    void CloseClipPackage();
    // One pack into the clip, rolling over to the next package at the limit; false ends the clip.
    [[nodiscard]] bool WriteClipPack(const unsigned char* data, unsigned length);
    // Every holder of m_lock takes it through ClipLock: it finishes a clip stop asked for while it
    // held the lock before it lets go.
    class ClipLock
    {
    public:
        explicit ClipLock(CPlayPort& port);
        ~ClipLock();
        ClipLock(const ClipLock&) = delete;
        ClipLock& operator=(const ClipLock&) = delete;

    private:
        CPlayPort& m_port;
    };
    // Under m_lock: closes the package of a stop asked for, once.
    void FinishClipStopLocked();
    // Without m_lock: finishes an asked stop now, or leaves it to a user of m_lock, who sees it.
    void FinishAskedStop();

    int m_port = -1;
    std::atomic<bool> m_open{false};
    HWND m_window = 0;
    std::atomic<bool> m_stopInput{false};
    bool m_paused = false;
    bool m_stepping = false;
    int m_speedLevel = 0;

    // Snapshot state, guarded by m_snapshotLock: Capture (GUI thread) and the display callback
    // (player thread) both touch it, and the callback may come after Capture gave up waiting.
    QRT_Mutex m_snapshotLock;
    QRT_SEM m_snapshotSemaphore = nullptr;
    bool m_snapshotRequested = false;
    bool m_snapshotDone = false;
    std::string m_snapshotPath;

    bool m_soundOn = false;
    unsigned short m_volume = 0xFFFF;
    StreamHeader m_headerCopy;

    // Clip state, guarded by m_lock.
    CClipFeed m_clipFeed;
    CStorage m_clipWriter;
    bool m_clipOn = false; // a package is open
    std::uint64_t m_packageBytes = 0;
    std::string m_clipFileName;
    std::string m_clipPath;
    int m_clipChannelNumber = 0;
    std::string m_clipChannelName;

    // What the GUI thread reads of a clip, without m_lock: whether it runs (unchanged while it rolls
    // over to its next package), and a stop asked for that m_lock's holder finishes.
    std::atomic<bool> m_clipRunning{false};
    std::atomic<bool> m_clipStopAsked{false};
    // Threads holding or waiting for m_lock: a stop that finds one leaves the close to it.
    std::atomic<int> m_lockUsers{0};
    // Held only to set or copy the paths.
    std::mutex m_clipPathLock;
    std::string m_currentClipPath;
    std::string m_lastClipPath;

    mutable QRT_Mutex m_lock; // header copy and clip state
};

// Port number -> CPlayPort, process-wide; every operation holds the registry's mutex.
class PortRegistry
{
public:
    // An existing key keeps its entry.
    static void Add(int port, CPlayPort* object);
    static CPlayPort* Find(int port);
    static void Remove(int port);
};
