// One Lunder port: a bounded source buffer fed by the stream's delivering thread, and a decode
// thread that demultiplexes, decodes, paces and shows the frames.
//
// Locks: the port mutex guards every field below; the decode thread takes commands under it and
// acts on them outside it. The display callback, the hand-over to the surface and the decoder run
// with no port lock held. Closing joins the decode thread without holding the port lock.
#pragma once

#include "Decoder.h"
#include "Frame.h"
#include "Picture.h"
#include "SurfaceRegistry.h"
#include "lunder/LunderControl.h"
#include "lunder/Vexo.h"

#include "kvsc/StreamCoding.h"

#include <QRect>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lunder {

// Ports obtained (Vexo_GetPort) and not given back.
int obtainedPortCount();

class Port
{
public:
    explicit Port(int number);
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    ~Port();

    int number() const { return m_number; }
    int lastError();
    // Closes the stream and leaves the group and the sound: the port is being given back.
    void shutdown();

    [[nodiscard]] bool setStreamOpenMode(int mode);
    [[nodiscard]] bool setDisplayCallback(VexoDisplayCallBack callback);
    [[nodiscard]] bool openStream(const unsigned char* header, unsigned headerBytes, unsigned bufferBytes);
    [[nodiscard]] bool setDisplayBufferCount(int count);
    [[nodiscard]] bool play(HWND window);
    [[nodiscard]] bool inputData(const unsigned char* data, unsigned bytes);
    // See lunder::waitForInputRoom and lunder::wakeInput.
    bool waitForRoom(unsigned bytes, std::chrono::milliseconds timeout, const std::atomic<bool>* giveUp);
    void wakeInput();
    unsigned sourceRemain();
    bool resetSource();
    bool stop();
    bool closeStream();

    bool pause(bool pause);
    bool fast();
    bool slow();
    bool throwBFrames(unsigned count);
    bool oneByOne();
    bool oneByOneBack();
    bool refresh();
    bool setSyncGroup(int group);

    std::uint32_t specialData();
    [[nodiscard]] bool pictureSize(int* width, int* height);
    bool setDisplayRegion(const VEXO_RECT* rect, bool enable);
    bool registerDrawFunction(VexoDrawFun function, void* user);
    bool playSound();
    bool setVolume(unsigned short volume);
    [[nodiscard]] bool picture(bool jpeg, unsigned char* buffer, unsigned size, unsigned* written);

    void info(PortInfo* out);
    void setFreeRun(bool on);
    // Frames of the current input earlier than wallMs are decoded but not shown, and the clock
    // starts at the first frame shown (a seek lands on the requested time at once). With
    // moveGroupClock a synchronous member also re-anchors the group's clock there (a seek of the
    // group); without it, it joins the group's time (a pane added to a playing group).
    void showFrom(std::int64_t wallMs, bool moveGroupClock);

    // Ports playing above this many show key frames only above normal speed.
    static constexpr int kManyPorts = 4;
    static constexpr int kMaxDisplayBuffers = 50;

private:
    using Lock = std::unique_lock<std::mutex>;
    using Clock = std::chrono::steady_clock;

    bool fail(int code);
    bool requireOpenLocked();
    bool keyFramesOnlyLocked() const;
    double rateLocked() const;
    void setPausedLocked(bool paused);
    // Makes the source buffer hold `capacity` bytes, empty.
    void resetRingLocked(std::size_t capacity);
    // Frees the source buffer and what the decode thread kept between pictures; after the join.
    void releaseStreamMemoryLocked();

    // Decode thread.
    void run();
    void handleUnit(const kvsc::Unit& unit, std::uint64_t generation);
    // Takes the pictures the decoder has ready and shows them; in paced play they are gathered
    // until a few are ready (or flush), so that the decoder works in short bursts with its reference
    // pictures still in the caches instead of one picture a frame interval, after the other ports
    // have pushed them out.
    void decodePending(Lock& lock, std::uint64_t generation, bool flush = false);
    bool present(Lock& lock, FramePtr frame, std::uint64_t generation);
    Clock::time_point dueLocked(const Frame& frame);
    void showLocked(Lock& lock, FramePtr frame, bool fromHistory);
    void serviceLocked(Lock& lock);
    void repostLocked(Lock& lock);
    DrawHook drawHook();
    void setCurrent(FramePtr frame);
    // False when the surface was still busy and the frame was not converted (unless forced).
    bool post(HWND window, const FramePtr& frame, QRect region, const DrawHook& hook, bool force);

    const int m_number;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Feeds waiting for room in the source buffer; notified as the decode thread takes from it,
    // on a reset or close, and by wakeInput.
    std::condition_variable m_room;
    int m_roomWaiters = 0;
    std::atomic<int> m_lastError{VEXO_NOERROR};

    // Stream.
    std::atomic<bool> m_open{false}; // written under the mutex

    int m_openMode = VEXO_STREAM_FILE;
    VexoDisplayCallBack m_displayCallback = nullptr;
    kvsc::StreamHeader m_header;
    int m_displayBuffers = 15;
    // Source buffer: made without clearing (only bytes written are read) when a stream opens,
    // freed when it closes.
    std::unique_ptr<std::uint8_t[]> m_ring;
    std::size_t m_ringCapacity = 0;
    std::size_t m_ringHead = 0;
    std::size_t m_ringSize = 0;
    // Bytes taken from the ring that the demuxer has not yet turned into frames: not decoded yet
    // either, so they count in sourceRemain.
    std::size_t m_demuxBytes = 0;
    std::uint64_t m_generation = 0;       // bumped by a source reset: the decode thread starts afresh
    std::uint64_t m_decodeGeneration = 0; // the generation the decode thread has caught up with
    bool m_quit = false;
    std::thread m_thread;
    Decoder m_decoder; // used by the decode thread only while it runs

    // Play state.
    bool m_playing = false;
    HWND m_window = 0;
    bool m_paused = false;
    int m_stepRequests = 0;
    int m_historyTarget = -1;                // a frame of the history to show (single frame back or forward)
    bool m_repost = false;                   // show the current frame again (refresh, new display region)
    std::atomic<bool> m_refreshAsked{false}; // a refresh, taken over into m_repost by the decode thread
    bool m_surfaceStale = false;             // the frame on screen was not handed to a busy surface yet
    int m_level = 0;
    unsigned m_throwB = 0;
    bool m_freeRun = false;
    bool m_sync = false;
    QRect m_region; // empty = whole picture
    // The draw callback, under a lock of its own held only to copy it.
    std::mutex m_drawMutex;
    VexoDrawFun m_drawFunction = nullptr;
    void* m_drawUser = nullptr;

    // Frames shown.
    FramePtr m_current;
    std::atomic<std::uint32_t> m_currentPacked{0xFFFFFFFFu}; // m_current's time, read without the mutex
    std::deque<FramePtr> m_history;
    int m_historyCursor = -1;
    quint64 m_framesShown = 0;
    quint64 m_inputsRefused = 0;

    // The port's own clock (outside the synchronous group).
    bool m_clockReset = true;
    std::int64_t m_anchorMs = 0;
    Clock::time_point m_anchorAt{};
    std::int64_t m_lastShownMs = 0;
    std::int64_t m_showFromMs = 0; // with m_showFromActive: see showFrom()
    bool m_showFromActive = false;
    bool m_showFromMovesGroup = false;
    std::uint64_t m_showFromGeneration = 0;

    // Decode thread only.
    kvsc::Demuxer m_demuxer;
    std::vector<std::uint8_t> m_accessUnit;
    bool m_unitOpen = false;
    bool m_unitKey = false;
    kvsc::WallTime m_unitTime;
    bool m_needKey = true;
    int m_discardApplied = -1;
    std::int64_t m_nextTag = 0;
    std::map<std::int64_t, std::pair<kvsc::WallTime, bool>> m_pendingTimes;
    // Written by the decode thread; sourceRemain reads it too (frames sent but not yet out).
    std::atomic<int> m_unitsInDecoder{0};
    std::deque<std::shared_ptr<Frame>> m_ready; // decoded, not shown yet (guarded by m_mutex)
    Scaler m_scaler;
    std::shared_ptr<Frame> m_spare; // a frame that left the history, for its buffer
};

} // namespace lunder
