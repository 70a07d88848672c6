#include "HeapCensus.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(__SANITIZE_ADDRESS__)

extern "C" void* __libc_malloc(std::size_t size);

namespace {

enum Heap : int
{
    kNone = 0,
    kOwn = 1,
    kMain = 2
};

struct Slot
{
    std::atomic<pid_t> tid;
    std::atomic<int> heap;
};

constexpr std::size_t kSlots = std::size_t(1) << 14;
Slot g_slots[kSlots]; // zeroed before anything runs: malloc may be called before any constructor

Slot* slotOf(pid_t tid, bool add)
{
    std::size_t i = std::size_t(tid) * 2654435761u % kSlots;
    for (std::size_t n = 0; n < kSlots; ++n, i = (i + 1) % kSlots) {
        pid_t seen = g_slots[i].tid.load(std::memory_order_relaxed);
        if (seen == 0) {
            if (!add)
                return nullptr;
            if (g_slots[i].tid.compare_exchange_strong(seen, tid) || seen == tid)
                return &g_slots[i];
        } else if (seen == tid) {
            return &g_slots[i];
        }
    }
    return nullptr;
}

// Blocks above the per-thread cache's sizes (which may hold blocks freed from any heap) and below
// the size the allocator maps on its own come from the calling thread's heap. A block's header
// says whether its heap is the main one.
void note(void* block, std::size_t size)
{
    if (!block || size < 2048 || size > 1024 * 1024)
        return;
    const std::size_t header = static_cast<const std::size_t*>(block)[-1];
    constexpr std::size_t kMapped = 2, kNotMainHeap = 4;
    if (header & kMapped)
        return;
    if (Slot* slot = slotOf(pid_t(syscall(SYS_gettid)), true))
        slot->heap.store((header & kNotMainHeap) ? kOwn : kMain, std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    note(block, size);
    return block;
}

namespace heapcensus {

bool available()
{
    return true;
}

void reset()
{
    for (Slot& slot : g_slots)
        slot.heap.store(kNone, std::memory_order_relaxed);
}

Count take()
{
    Count count;
    const pid_t self = pid_t(syscall(SYS_gettid));
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return count;
    while (const dirent* entry = readdir(tasks)) {
        const pid_t tid = pid_t(std::atoi(entry->d_name));
        if (tid <= 0 || tid == self)
            continue;
        const Slot* slot = slotOf(tid, false);
        const int heap = slot ? slot->heap.load(std::memory_order_relaxed) : kNone;
        if (heap == kNone)
            continue;
        ++count.noted;
        if (heap == kMain) {
            ++count.inMainHeap;
            count.sharing.push_back(tid);
        }
    }
    closedir(tasks);
    return count;
}

} // namespace heapcensus

#else

namespace heapcensus {

bool available()
{
    return false;
}

void reset() {}

Count take()
{
    return Count();
}

} // namespace heapcensus

#endif
