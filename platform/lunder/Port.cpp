#include "Port.h"

#include "Sound.h"
#include "SyncGroup.h"

#include <QByteArray>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace lunder {

namespace {

std::atomic<int> g_openPorts{0};
std::atomic<bool> g_holdDecodeLock{false};
std::atomic<int> g_decodeLocksHeld{0};

constexpr std::size_t kMinSourceBytes = 64 * 1024;
constexpr std::size_t kMaxSourceBytes = 64 * 1024 * 1024;
constexpr std::size_t kFeedChunk = 64 * 1024;
// Pictures decoded in one burst in paced play.
constexpr std::size_t kDecodeBurst = 4;
// A frame more than this after the one before it (a gap in the recording) or before it is shown
// at once and restarts the clock.
constexpr std::int64_t kGapMs = 3000;
// A port this late gives up catching up and restarts its clock.
constexpr auto kLagLimit = std::chrono::milliseconds(1000);
// Waits are cut into short slices so that group clocks and commands are seen promptly.
constexpr auto kWaitSlice = std::chrono::milliseconds(40);
// With no input for this long, the pictures still held by the decoder are shown.
constexpr auto kIdleDrain = std::chrono::milliseconds(500);
constexpr std::size_t kMaxPendingTimes = 512;

// A restart (a seek, the sync button) closes a port's stream and opens it again at once; only a
// stream left closed this long counts as the panes closed.
constexpr auto kTrimQuiet = std::chrono::milliseconds(500);
// The allocator's own bound on a heap's free top, in force while no stream is open.
constexpr std::size_t kIdleTrimBytes = 128 * 1024;
// A block freed into a thread's heap is what makes the allocator trim that heap's top (malloc_trim
// leaves the tops of the threads' heaps alone): each thread that takes a stream's memory (a decode
// thread, the thread that opens the stream and feeds it) leaves one behind. Large enough that its
// free always does so.
constexpr std::size_t kHeapMarkerBytes = 64 * 1024;
// The allocator's thread heaps are regions of this size at addresses aligned to it: one marker in
// each such region marks its heap, however many threads took it in turn.
constexpr std::uintptr_t kThreadHeapBytes = 64 * 1024 * 1024;

// While streams open and close the heaps keep the memory of freed pictures for the next decoder
// (the program asks for that through keepFreedMemoryWhilePlaying); once no stream has been open
// for a while it goes back to the system, or closed panes would hold on to it.
struct HeapPolicy
{
    std::mutex mutex; // a leaf: nothing else is taken under it
    std::condition_variable wake;
    std::chrono::steady_clock::time_point due;
    bool waiting = false;
    std::size_t playingTrimBytes = 0;        // 0: the allocator's bounds are left as they are
    bool lowered = false;                    // the idle bound is in force
    std::map<std::uintptr_t, void*> markers; // by the region of their heap
};

HeapPolicy& heapPolicy()
{
    static HeapPolicy* const policy = new HeapPolicy; // never destroyed: the waiting thread may outlive main
    return *policy;
}

// On a thread that is about to take a stream's memory: a block in the heap this thread uses, unless
// one lies there already.
void markThreadHeap()
{
    HeapPolicy& policy = heapPolicy();
    {
        std::lock_guard<std::mutex> lock(policy.mutex);
        if (policy.playingTrimBytes == 0)
            return;
    }
    void* block = std::malloc(kHeapMarkerBytes);
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(policy.mutex);
        if (policy.markers.emplace(reinterpret_cast<std::uintptr_t>(block) / kThreadHeapBytes, block).second)
            return;
    }
    std::free(block);
}

// A stream opens (after it counts as open): freed pictures stay in the heaps again.
void keepFreedMemory()
{
    HeapPolicy& policy = heapPolicy();
    std::lock_guard<std::mutex> lock(policy.mutex);
    if (policy.lowered) {
        mallopt(M_TRIM_THRESHOLD, int(policy.playingTrimBytes));
        policy.lowered = false;
    }
}

void giveBackFreeMemoryNow()
{
    HeapPolicy& policy = heapPolicy();
    std::map<std::uintptr_t, void*> markers;
    {
        // Under the lock: a stream that opens after the count was read puts the bound back after us.
        std::lock_guard<std::mutex> lock(policy.mutex);
        if (g_openPorts.load() != 0)
            return;
        if (policy.playingTrimBytes != 0 && !policy.lowered) {
            mallopt(M_TRIM_THRESHOLD, int(kIdleTrimBytes));
            policy.lowered = true;
        }
        markers.swap(policy.markers);
    }
    for (const auto& marker : markers)
        std::free(marker.second); // trims the top of the marker's heap to the idle bound
    malloc_trim(0);               // the main heap's top and the free pages inside every heap
}

// On a thread of its own: the closer may be the GUI thread.
void giveBackFreeMemoryWhenIdle()
{
    HeapPolicy& policy = heapPolicy();
    std::lock_guard<std::mutex> lock(policy.mutex);
    policy.due = std::chrono::steady_clock::now() + kTrimQuiet;
    if (policy.waiting)
        return; // the waiting thread waits until the new time
    policy.waiting = true;
    std::thread([&policy] {
        std::unique_lock<std::mutex> lock(policy.mutex);
        while (std::chrono::steady_clock::now() < policy.due)
            policy.wake.wait_until(lock, policy.due);
        policy.waiting = false;
        lock.unlock();
        giveBackFreeMemoryNow();
    }).detach();
}

} // namespace

int openPortCount()
{
    return g_openPorts.load();
}

void keepFreedMemoryWhilePlaying(std::size_t trimThresholdBytes)
{
    HeapPolicy& policy = heapPolicy();
    std::lock_guard<std::mutex> lock(policy.mutex);
    policy.playingTrimBytes = trimThresholdBytes;
    policy.lowered = false;
    mallopt(M_TRIM_THRESHOLD, int(trimThresholdBytes));
}

int soundingPort()
{
    return Sound::instance().soundingPort();
}

void holdDecodeLocks(bool hold)
{
    g_holdDecodeLock = hold;
}

int decodeLocksHeld()
{
    return g_decodeLocksHeld.load();
}

Port::Port(int number)
    : m_number(number)
{
}

Port::~Port()
{
    shutdown();
}

void Port::shutdown()
{
    closeStream();
    SyncGroup::instance().leave(m_number);
    Sound::instance().forget(m_number);
    Lock lock(m_mutex);
    if (!m_open) {
        m_ring.reset();
        m_ringCapacity = 0;
    }
}

bool Port::fail(int code)
{
    m_lastError = code;
    return false;
}

int Port::lastError()
{
    return m_lastError.load();
}

bool Port::requireOpenLocked()
{
    if (m_open)
        return true;
    return fail(VEXO_ORDER_ERROR);
}

bool Port::keyFramesOnlyLocked() const
{
    return m_level > 0 && openPortCount() > kManyPorts;
}

double Port::rateLocked() const
{
    return std::ldexp(1.0, m_level);
}

void Port::setPausedLocked(bool paused)
{
    m_paused = paused;
    if (!paused) {
        m_stepRequests = 0;
        m_clockReset = true;
    }
    if (m_sync)
        SyncGroup::instance().setPaused(m_number, paused);
    m_wake.notify_all();
}

void Port::releaseStreamMemoryLocked()
{
    // A closed port keeps nothing of its stream: a restart takes the memory back from the heap at
    // once, and a stopped pane must not hold on to it.
    m_ring.reset();
    m_ringCapacity = 0;
    m_ringHead = 0;
    m_ringSize = 0;
    m_ready.clear();
    m_spare.reset();
    m_pendingTimes.clear();
    m_accessUnit = std::vector<std::uint8_t>();
    m_demuxer = kvsc::Demuxer();
    m_scaler.release();
}

void Port::resetRingLocked(std::size_t capacity)
{
    if (capacity != m_ringCapacity) {
        m_ring.reset(); // the old buffer goes before the new one is made
        m_ring.reset(new std::uint8_t[capacity]);
        m_ringCapacity = capacity;
    }
    m_ringHead = 0;
    m_ringSize = 0;
}

// ---- stream ----------------------------------------------------------------------------------

bool Port::setStreamOpenMode(int mode)
{
    Lock lock(m_mutex);
    if (mode != VEXO_STREAM_FILE && mode != VEXO_STREAM_REALTIME)
        return fail(VEXO_PARA_OVER);
    m_openMode = mode;
    return true;
}

bool Port::setDisplayCallback(VexoDisplayCallBack callback)
{
    Lock lock(m_mutex);
    m_displayCallback = callback;
    return true;
}

bool Port::openStream(const unsigned char* header, unsigned headerBytes, unsigned bufferBytes)
{
    // The source buffer and the decoder's context come from the opener's heap, and so, when the
    // opener is the delivering thread, do the blocks it reads.
    markThreadHeap();
    Lock lock(m_mutex);
    if (m_open)
        return fail(VEXO_ORDER_ERROR);
    if (!header || headerBytes != kvsc::kStreamHeaderBytes)
        return fail(VEXO_PARA_OVER);
    kvsc::StreamHeader decoded;
    if (kvsc::decodeHeader(header, headerBytes, &decoded) != kvsc::HeaderStatus::Ok)
        return fail(VEXO_HEADER_ERROR);
    // In a grid every port decodes on one thread; a port alone may use the whole machine.
    const int threads = obtainedPortCount() > 1 || openPortCount() > 0 ? 1 : 0;
    if (!m_decoder.open(threads))
        return fail(VEXO_DECODER_ERROR);

    const std::size_t capacity = std::clamp<std::size_t>(
        bufferBytes ? bufferBytes : unsigned(VEXO_DEFAULT_SOURCE_BYTES), kMinSourceBytes, kMaxSourceBytes);
    resetRingLocked(capacity);
    m_demuxBytes = 0;
    m_header = decoded;
    m_quit = false;
    m_playing = false;
    m_paused = false;
    m_stepRequests = 0;
    m_historyTarget = -1;
    m_repost = false;
    m_level = 0;
    m_throwB = 0;
    m_region = QRect();
    setCurrent(nullptr);
    m_history.clear();
    m_historyCursor = -1;
    m_clockReset = true;
    m_open = true;
    ++g_openPorts;
    keepFreedMemory();
    m_thread = std::thread(&Port::run, this);
    return true;
}

bool Port::setDisplayBufferCount(int count)
{
    Lock lock(m_mutex);
    if (count < 1 || count > kMaxDisplayBuffers)
        return fail(VEXO_PARA_OVER);
    m_displayBuffers = count;
    while (int(m_history.size()) > count) {
        m_history.pop_front();
        --m_historyCursor;
    }
    m_historyCursor = std::max(m_historyCursor, m_history.empty() ? -1 : 0);
    return true;
}

bool Port::play(HWND window)
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    const HWND old = m_window;
    m_window = window;
    m_playing = true;
    m_historyTarget = -1;
    setPausedLocked(false);
    bindSurface(window, m_number);
    lock.unlock();
    if (old && old != window)
        clearSurface(old, m_number);
    return true;
}

bool Port::inputData(const unsigned char* data, unsigned bytes)
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    if (!data || bytes == 0)
        return fail(VEXO_PARA_OVER);
    if (m_ringSize + bytes > m_ringCapacity) {
        if (m_ringSize != 0) {
            ++m_inputsRefused;
            return fail(VEXO_BUF_OVER);
        }
        // A block bigger than the whole buffer would never fit: take it into an empty buffer.
        resetRingLocked(bytes);
    }
    const std::size_t capacity = m_ringCapacity;
    const std::size_t tail = (m_ringHead + m_ringSize) % capacity;
    const std::size_t first = std::min<std::size_t>(bytes, capacity - tail);
    std::memcpy(m_ring.get() + tail, data, first);
    std::memcpy(m_ring.get(), data + first, bytes - first);
    m_ringSize += bytes;
    m_wake.notify_all();
    return true;
}

bool Port::waitForRoom(unsigned bytes, std::chrono::milliseconds timeout, const std::atomic<bool>* giveUp)
{
    Lock lock(m_mutex);
    // An empty buffer takes any block (see inputData).
    auto fits = [&] { return m_open && !m_quit && (m_ringSize == 0 || m_ringSize + bytes <= m_ringCapacity); };
    ++m_roomWaiters;
    m_room.wait_for(lock, timeout, [&] { return fits() || !m_open || m_quit || (giveUp && giveUp->load()); });
    --m_roomWaiters;
    return fits();
}

void Port::wakeInput()
{
    // Under the lock: a feed between its look at its flag and its wait cannot miss this.
    Lock lock(m_mutex);
    m_room.notify_all();
}

unsigned Port::sourceRemain()
{
    Lock lock(m_mutex);
    // Units still inside the decoder count too: their frames have not been shown yet. Until the
    // decode thread has seen a reset, what it holds is already dropped.
    if (!m_open)
        return 0;
    if (m_decodeGeneration != m_generation)
        return unsigned(m_ringSize);
    return unsigned(m_ringSize + m_demuxBytes) + unsigned(std::max(0, m_unitsInDecoder.load())) +
           unsigned(m_ready.size());
}

bool Port::resetSource()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    m_ringHead = 0;
    m_ringSize = 0;
    m_demuxBytes = 0;
    ++m_generation;
    m_wake.notify_all();
    m_room.notify_all();
    return true;
}

bool Port::stop()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    m_playing = false;
    const HWND window = m_window;
    m_wake.notify_all();
    lock.unlock();
    clearSurface(window, m_number);
    return true;
}

bool Port::closeStream()
{
    Lock lock(m_mutex);
    if (!m_open)
        return fail(VEXO_ORDER_ERROR);
    if (m_quit) {
        // Another caller is closing: its join is not done, so neither is the decode thread.
        m_wake.wait(lock, [this] { return !m_open || !m_quit; });
        return fail(VEXO_ORDER_ERROR);
    }
    m_quit = true;
    m_wake.notify_all();
    m_room.notify_all();
    std::thread thread = std::move(m_thread);
    lock.unlock();
    if (thread.joinable())
        thread.join(); // no lock held: the thread may be inside the display callback
    lock.lock();
    m_decoder.close();
    m_open = false;
    const bool lastStream = g_openPorts.fetch_sub(1) == 1;
    releaseStreamMemoryLocked();
    m_demuxBytes = 0;
    m_playing = false;
    m_paused = false;
    // A closed member plays nothing: it must not keep the group's clock running.
    if (m_sync)
        SyncGroup::instance().setPaused(m_number, true);
    setCurrent(nullptr);
    m_history.clear();
    m_historyCursor = -1;
    m_historyTarget = -1;
    m_level = 0;
    const HWND window = m_window;
    m_window = 0;
    m_wake.notify_all(); // a second closer waits for this
    lock.unlock();
    clearSurface(window, m_number);
    if (lastStream)
        giveBackFreeMemoryWhenIdle();
    return true;
}

// ---- play control ----------------------------------------------------------------------------

bool Port::pause(bool pause)
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    setPausedLocked(pause);
    return true;
}

bool Port::fast()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    if (m_level >= 3)
        return fail(VEXO_PARA_OVER);
    ++m_level;
    setPausedLocked(false);
    return true;
}

bool Port::slow()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    if (m_level <= -3)
        return fail(VEXO_PARA_OVER);
    --m_level;
    setPausedLocked(false);
    return true;
}

bool Port::throwBFrames(unsigned count)
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    if (count > 2)
        return fail(VEXO_PARA_OVER);
    m_throwB = count;
    m_wake.notify_all();
    return true;
}

bool Port::oneByOne()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    m_level = 0;
    const int at = m_historyTarget >= 0 ? m_historyTarget : m_historyCursor;
    if (at >= 0 && at + 1 < int(m_history.size()))
        m_historyTarget = at + 1; // forward again through frames already shown
    else
        ++m_stepRequests;
    setPausedLocked(true);
    return true;
}

bool Port::oneByOneBack()
{
    Lock lock(m_mutex);
    if (!requireOpenLocked())
        return false;
    const int at = m_historyTarget >= 0 ? m_historyTarget : m_historyCursor;
    if (at <= 0)
        return fail(VEXO_NO_FRAME);
    m_historyTarget = at - 1;
    m_stepRequests = 0;
    setPausedLocked(true);
    return true;
}

bool Port::refresh()
{
    if (!m_open.load())
        return fail(VEXO_ORDER_ERROR);
    // Taken over by the decode thread at its next step; a wake-up missed without the mutex only
    // leaves it to the end of its wait slice.
    m_refreshAsked = true;
    m_wake.notify_all();
    return true;
}

bool Port::setSyncGroup(int group)
{
    Lock lock(m_mutex);
    if (group == 0) {
        m_sync = true;
        SyncGroup::instance().join(m_number, m_paused);
    } else if (group == -1) {
        m_sync = false;
        SyncGroup::instance().leave(m_number);
        m_clockReset = true;
    } else {
        return fail(VEXO_PARA_OVER);
    }
    m_wake.notify_all();
    return true;
}

std::uint32_t Port::specialData()
{
    return m_currentPacked.load();
}

bool Port::pictureSize(int* width, int* height)
{
    Lock lock(m_mutex);
    if (!width || !height)
        return fail(VEXO_PARA_OVER);
    if (m_current) {
        *width = m_current->width;
        *height = m_current->height;
        return true;
    }
    if (!requireOpenLocked())
        return false;
    *width = int(m_header.width);
    *height = int(m_header.height);
    return true;
}

bool Port::setDisplayRegion(const VEXO_RECT* rect, bool enable)
{
    Lock lock(m_mutex);
    QRect region;
    if (rect && enable) {
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top)
            return fail(VEXO_PARA_OVER);
        region = QRect(int(rect->left), int(rect->top), int(rect->right - rect->left),
                       int(rect->bottom - rect->top));
    }
    m_region = region;
    m_repost = true; // a held frame shows the new region at once
    m_wake.notify_all();
    return true;
}

bool Port::registerDrawFunction(VexoDrawFun function, void* user)
{
    std::lock_guard<std::mutex> lock(m_drawMutex);
    m_drawFunction = function;
    m_drawUser = user;
    return true;
}

DrawHook Port::drawHook()
{
    std::lock_guard<std::mutex> lock(m_drawMutex);
    return DrawHook{m_drawFunction, m_drawUser, m_number};
}

void Port::setCurrent(FramePtr frame)
{
    m_currentPacked = frame ? frame->packed : 0xFFFFFFFFu;
    m_current = std::move(frame);
}

bool Port::playSound()
{
    Sound::instance().play(m_number);
    return true;
}

bool Port::setVolume(unsigned short volume)
{
    Sound::instance().setVolume(m_number, volume);
    return true;
}

bool Port::picture(bool jpeg, unsigned char* buffer, unsigned size, unsigned* written)
{
    Lock lock(m_mutex);
    if (written)
        *written = 0;
    if (!buffer || !written)
        return fail(VEXO_PARA_OVER);
    const FramePtr frame = m_current;
    if (!frame)
        return fail(VEXO_NO_FRAME);
    lock.unlock();
    QByteArray bytes;
    const bool ok = encodePicture(frame->pixels(), frame->width, frame->height, jpeg, &bytes);
    lock.lock();
    if (!ok)
        return fail(VEXO_ENCODE_ERROR);
    if (unsigned(bytes.size()) > size)
        return fail(VEXO_BUF_TOO_SMALL);
    std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
    *written = unsigned(bytes.size());
    return true;
}

void Port::info(PortInfo* out)
{
    Lock lock(m_mutex);
    out->open = m_open;
    out->playing = m_playing;
    out->paused = m_paused;
    out->speedLevel = m_level;
    out->throwBFrames = m_throwB;
    out->keyFramesOnly = keyFramesOnlyLocked();
    out->syncMember = m_sync;
    out->decoderThreads = m_open ? m_decoder.threads() : -1;
    out->framesShown = m_framesShown;
    out->inputsRefused = m_inputsRefused;
    out->regionLeft = m_region.left();
    out->regionTop = m_region.top();
    out->regionWidth = m_region.width();
    out->regionHeight = m_region.height();
}

void Port::showFrom(std::int64_t wallMs, bool moveGroupClock)
{
    Lock lock(m_mutex);
    m_showFromMs = wallMs;
    m_showFromActive = true;
    m_showFromMovesGroup = moveGroupClock;
    m_showFromGeneration = m_generation;
    m_wake.notify_all();
}

void Port::setFreeRun(bool on)
{
    Lock lock(m_mutex);
    m_freeRun = on;
    m_clockReset = true;
    m_wake.notify_all();
}

// ---- decode thread ---------------------------------------------------------------------------

void Port::run()
{
    markThreadHeap();
    Lock lock(m_mutex);
    std::uint64_t generation = m_generation;
    m_decodeGeneration = generation;
    m_demuxer.reset();
    m_accessUnit.clear();
    m_unitOpen = false;
    m_needKey = true;
    m_discardApplied = -1;
    m_pendingTimes.clear();
    m_unitsInDecoder = 0;
    m_ready.clear();
    Clock::time_point idleSince = Clock::now();

    while (!m_quit) {
        if (g_holdDecodeLock.load()) {
            // Tests: the lock stays held as long as the hold, as across a preempted step.
            ++g_decodeLocksHeld;
            while (g_holdDecodeLock.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --g_decodeLocksHeld;
        }
        serviceLocked(lock);
        if (m_quit)
            break;
        if (m_generation != generation) {
            // Source reset (a seek): everything buffered or held belongs to the old position.
            generation = m_generation;
            lock.unlock();
            m_demuxer.reset();
            m_decoder.flush();
            m_accessUnit.clear();
            m_unitOpen = false;
            m_needKey = true;
            m_pendingTimes.clear();
            m_unitsInDecoder = 0;
            lock.lock();
            m_ready.clear();
            m_demuxBytes = 0;
            m_decodeGeneration = generation;
            m_clockReset = true;
            continue;
        }
        const bool keyOnly = keyFramesOnlyLocked();
        const int discard = keyOnly ? 3 : int(m_throwB);
        if (discard != m_discardApplied) {
            if (m_discardApplied == 3)
                m_needKey = true; // frames after the next key frame need what was skipped
            m_decoder.setDiscard(discard);
            m_discardApplied = discard;
        }

        decodePending(lock, generation);
        if (m_quit || m_generation != generation)
            continue;

        lock.unlock();
        kvsc::Unit unit;
        const kvsc::PullStatus pulled = m_demuxer.pull(unit);
        const bool gotUnit = pulled == kvsc::PullStatus::Unit;
        if (gotUnit)
            handleUnit(unit, generation);
        lock.lock();
        // A cut tail with nothing behind it in the ring will never become a frame.
        m_demuxBytes = pulled == kvsc::PullStatus::NeedMore && m_ringSize == 0 ? 0 : m_demuxer.buffered();
        if (gotUnit) {
            idleSince = Clock::now();
            continue;
        }

        if (m_ringSize == 0) {
            if (m_unitsInDecoder > 0 && Clock::now() - idleSince >= kIdleDrain) {
                // The input has paused: let the decoder give up the pictures it still holds.
                lock.unlock();
                m_decoder.drain();
                lock.lock();
                decodePending(lock, generation, true);
                lock.unlock();
                m_decoder.flush();
                lock.lock();
                m_unitsInDecoder = 0;
                m_needKey = true;
                continue;
            }
            if (!m_ready.empty()) {
                // No more input for now: what is decoded goes out.
                decodePending(lock, generation, true);
                continue;
            }
            m_wake.wait_for(lock, kWaitSlice * 2);
            continue;
        }
        // Straight from the buffer into the demuxer (its own copy is the only one), under the
        // lock: a feed may write behind the head as soon as the bytes are taken.
        const std::size_t take = std::min(kFeedChunk, m_ringSize);
        const std::size_t capacity = m_ringCapacity;
        const std::size_t first = std::min(take, capacity - m_ringHead);
        m_demuxer.feed(m_ring.get() + m_ringHead, first);
        if (take > first)
            m_demuxer.feed(m_ring.get(), take - first);
        m_ringHead = (m_ringHead + take) % capacity;
        m_ringSize -= take;
        m_demuxBytes += take; // moved, not yet decoded
        if (m_roomWaiters > 0)
            m_room.notify_all();
        idleSince = Clock::now();
    }
}

void Port::handleUnit(const kvsc::Unit& unit, std::uint64_t generation)
{
    (void)generation;
    if (unit.kind == kvsc::UnitKind::AudioPack) {
        bool audible = false;
        {
            Lock lock(m_mutex);
            audible = m_playing && !m_paused && m_level == 0;
        }
        if (audible && unit.audio && unit.audioSize)
            Sound::instance().feed(m_number, unit.audio, unit.audioSize);
        return;
    }
    if (unit.kind != kvsc::UnitKind::VideoPack)
        return;
    if (unit.frameStart) {
        m_accessUnit.clear();
        m_unitOpen = true;
        m_unitKey = unit.keyFrame;
        m_unitTime = unit.time;
    }
    if (!m_unitOpen)
        return; // the tail of a frame whose start was lost
    if (unit.video && unit.videoSize)
        m_accessUnit.insert(m_accessUnit.end(), unit.video, unit.video + unit.videoSize);
    if (!unit.frameEnd)
        return;
    m_unitOpen = false;
    if (m_needKey && !m_unitKey)
        return;
    if (m_discardApplied == 3 && !m_unitKey)
        return;
    m_needKey = false;
    const std::int64_t tag = m_nextTag++;
    if (!m_decoder.send(m_accessUnit.data(), m_accessUnit.size(), tag))
        return;
    ++m_unitsInDecoder;
    m_pendingTimes[tag] = {m_unitTime, m_unitKey};
    while (m_pendingTimes.size() > kMaxPendingTimes)
        m_pendingTimes.erase(m_pendingTimes.begin());
}

// Shows the pictures the decoder has ready, in bursts in paced play. Called and returns with the
// lock held.
void Port::decodePending(Lock& lock, std::uint64_t generation, bool flush)
{
    for (;;) {
        lock.unlock();
        std::int64_t tag = -1;
        std::shared_ptr<Frame> frame = m_decoder.receive(&tag, &m_spare);
        lock.lock();
        if (!frame)
            break;
        const auto it = m_pendingTimes.find(tag);
        if (it != m_pendingTimes.end()) {
            frame->wallMs = wallTimeMs(it->second.first);
            frame->packed = packWallTime(it->second.first);
            frame->keyFrame = frame->keyFrame || it->second.second;
            m_pendingTimes.erase(m_pendingTimes.begin(), std::next(it));
        } else if (!m_ready.empty()) {
            frame->wallMs = m_ready.back()->wallMs;
            frame->packed = m_ready.back()->packed;
        } else if (m_current) {
            frame->wallMs = m_lastShownMs;
            frame->packed = m_current->packed;
        }
        if (m_unitsInDecoder > 0)
            --m_unitsInDecoder;
        m_ready.push_back(std::move(frame));
    }
    const bool paced = m_playing && !m_paused && !m_freeRun && !m_showFromActive;
    if (paced && !flush && m_ready.size() < kDecodeBurst)
        return;
    while (!m_ready.empty()) {
        FramePtr frame = std::move(m_ready.front());
        m_ready.pop_front();
        if (!present(lock, std::move(frame), generation)) {
            m_ready.clear();
            return;
        }
    }
}

// Waits until the frame is due (or stepped to) and shows it. False when the stream was closed or
// reset meanwhile (the frame is dropped).
bool Port::present(Lock& lock, FramePtr frame, std::uint64_t generation)
{
    if (m_showFromActive && m_showFromGeneration == generation && !m_paused) {
        // Decoded on the way to a seek's target: not shown, not paced.
        if (frame->wallMs < m_showFromMs)
            return true;
        m_showFromActive = false;
        m_clockReset = true; // the clock starts at the target
        if (m_sync && m_showFromMovesGroup)
            SyncGroup::instance().reanchor(); // so does the group's, whatever the seek's distance
    }
    for (;;) {
        serviceLocked(lock);
        if (m_quit || m_generation != generation)
            return false;
        if (m_paused) {
            if (m_stepRequests > 0) {
                --m_stepRequests;
                break;
            }
            m_wake.wait_for(lock, kWaitSlice);
            continue;
        }
        if (!m_playing) {
            m_wake.wait_for(lock, kWaitSlice);
            continue;
        }
        if (m_freeRun)
            break;
        const auto due = dueLocked(*frame);
        const auto now = Clock::now();
        if (due <= now)
            break;
        m_wake.wait_until(lock, std::min(due, now + kWaitSlice));
    }
    showLocked(lock, std::move(frame), false);
    return true;
}

Port::Clock::time_point Port::dueLocked(const Frame& frame)
{
    const auto now = Clock::now();
    const double rate = rateLocked();
    if (m_sync)
        return SyncGroup::instance().due(frame.wallMs, rate);
    const std::int64_t gap = frame.wallMs - m_lastShownMs;
    if (m_clockReset || gap < 0 || gap > kGapMs) {
        m_clockReset = false;
        m_anchorMs = frame.wallMs;
        m_anchorAt = now;
        return now;
    }
    const auto due = m_anchorAt + std::chrono::microseconds(
                                      std::int64_t(double(frame.wallMs - m_anchorMs) * 1000.0 / rate));
    if (now - due > kLagLimit) {
        m_anchorMs = frame.wallMs;
        m_anchorAt = now;
        return now;
    }
    return due;
}

// Makes the frame the one on screen, calls the display callback and hands the picture to the
// surface. Entered and left with the lock held; the lock is dropped for the callback.
void Port::showLocked(Lock& lock, FramePtr frame, bool fromHistory)
{
    if (!fromHistory) {
        m_history.push_back(frame);
        while (int(m_history.size()) > m_displayBuffers) {
            if (m_history.front().use_count() == 1 && !m_history.front()->shared)
                m_spare = std::const_pointer_cast<Frame>(m_history.front());
            m_history.pop_front();
        }
        m_historyCursor = int(m_history.size()) - 1;
        m_historyTarget = -1;
        m_lastShownMs = frame->wallMs;
    }
    setCurrent(frame);
    ++m_framesShown;
    const VexoDisplayCallBack callback = m_displayCallback;
    const HWND window = m_window;
    const QRect region = m_region;
    const DrawHook hook = drawHook();
    lock.unlock();
    if (callback)
        callback(m_number, reinterpret_cast<char*>(const_cast<std::uint8_t*>(frame->pixels())),
                 long(frame->pixelBytes()), frame->width, frame->height, long(frame->wallMs), VEXO_FRAME_I420,
                 0);
    const bool posted = post(window, frame, region, hook, false);
    lock.lock();
    m_surfaceStale = !posted;
}

// Carries out the latched commands that need the decode thread: showing a kept frame again or
// another kept frame. Entered and left with the lock held.
void Port::serviceLocked(Lock& lock)
{
    if (m_refreshAsked.exchange(false))
        m_repost = true;
    if (m_historyTarget >= 0) {
        const int target = m_historyTarget;
        m_historyTarget = -1;
        if (target < int(m_history.size())) {
            m_historyCursor = target;
            m_repost = false;
            showLocked(lock, m_history[std::size_t(target)], true);
        }
    }
    if (m_surfaceStale && !surfaceBusy(m_window))
        m_repost = true; // the surface has caught up: give it the frame it missed
    if (m_repost) {
        m_repost = false;
        m_surfaceStale = false;
        repostLocked(lock);
    }
}

void Port::repostLocked(Lock& lock)
{
    if (!m_current)
        return;
    const FramePtr frame = m_current;
    const HWND window = m_window;
    const QRect region = m_region;
    const DrawHook hook = drawHook();
    lock.unlock();
    post(window, frame, region, hook, true);
    lock.lock();
}

bool Port::post(HWND window, const FramePtr& frame, QRect region, const DrawHook& hook, bool force)
{
    const QSize target = surfaceSize(window);
    if (target.isEmpty())
        return true; // no surface: nothing to catch up with
    if (!force && surfaceBusy(window))
        return false;
    // A pane that shows the whole picture at half its size or less starts from the picture the
    // decoder reduces while decoding; the next pictures are reduced for this pane's size.
    const bool whole = region.isEmpty() || region == QRect(0, 0, frame->width, frame->height);
    m_decoder.setBandLevel(whole ? Scaler::halvingsFor(frame->width, frame->height, target) : 0);
    const QImage image = m_scaler.toDisplay(frame->pixels(), frame->width, frame->height, region, target,
                                            frame->reduced, frame->reducedLevel);
    if (!image.isNull())
        presentToSurface(window, image, hook);
    return true;
}

} // namespace lunder
