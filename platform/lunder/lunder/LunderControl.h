// What the Vexo calls do not show: port state for tests and diagnostics, and the free-running
// mode that benchmarks use to measure how fast a port can go.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kvsc {
struct WallTime;
}

namespace lunder {

struct PortInfo
{
    bool open = false;
    bool playing = false;
    bool paused = false;
    int speedLevel = 0;
    unsigned throwBFrames = 0;
    bool keyFramesOnly = false;
    bool syncMember = false;
    int decoderThreads = -1; // the codec's thread count (0 = as many as the machine has)
    quint64 framesShown = 0;
    quint64 inputsRefused = 0; // blocks Vexo_InputData refused for want of room since the port was obtained
    // The display region in picture pixels; all 0 = the whole picture.
    int regionLeft = 0;
    int regionTop = 0;
    int regionWidth = 0;
    int regionHeight = 0;
};

// False when the port number is not an obtained port.
[[nodiscard]] bool portInfo(int port, PortInfo* out);

// true: frames are shown as soon as they are decoded, whatever their times and the speed.
bool setFreeRun(int port, bool on);

// Ports with an open stream.
int openPortCount();

// Sets the allocator's bound on a heap's free top (M_TRIM_THRESHOLD) to trimThresholdBytes while a
// stream is open, so that a restarted decoder takes its pictures' memory from the heap instead of
// fresh pages. Once no stream has been open for half a second the bound goes down to the
// allocator's usual one and the free memory of every heap goes back to the system; the next stream
// puts it back. Without this call the allocator's bounds are left alone (the free memory still
// goes back once no stream is open, as far as they allow).
void keepFreedMemoryWhilePlaying(std::size_t trimThresholdBytes);

// Frames of the port's current input earlier than the local wall-clock time `from` are decoded
// but not shown; the port's clock starts at the first frame shown. A member of the synchronous group
// moves the group's clock there too when moveGroupClock is set (a seek of the group), otherwise it
// catches up with the group's time. False for no such port.
[[nodiscard]] bool showFrom(int port, int year, int month, int day, int hour, int minute, int second,
                            bool moveGroupClock = true);

// The display callback's time stamp of a frame with this wall-clock time.
std::int64_t wallTimeMs(const kvsc::WallTime& t);

// For a feed whose block Vexo_InputData refused because the source buffer was full: waits until
// `bytes` fit (true), or until *giveUp is set (see wakeInput), the stream is reset or closed, or
// timeoutMs pass (false). A feed that waits here rather than sleeping is woken as soon as the
// decode thread makes room.
[[nodiscard]] bool waitForInputRoom(int port, unsigned bytes, int timeoutMs, const std::atomic<bool>* giveUp);
// Wakes the feeds waiting in waitForInputRoom on the port, to see their giveUp flag (set it first).
void wakeInput(int port);

// The port whose sound plays (one at a time), or -1.
int soundingPort();

// Tests: while held, every decode thread keeps its port's mutex before its next step, as a thread
// preempted in the middle of its work would; decodeLocksHeld counts the threads that do.
void holdDecodeLocks(bool hold);
int decodeLocksHeld();
// Tests: while held, a thread that hands a surface a frame stops where it posts the GUI thread's
// repaint, as a thread preempted there would; repaintPostsHeld counts the threads that do.
void holdRepaintPosts(bool hold);
int repaintPostsHeld();

} // namespace lunder
