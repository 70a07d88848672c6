// The one synchronous group: its members show a frame when a shared clock reaches the frame's
// wall-clock time. The clock runs at the members' speed, stands still while every member is
// paused, and follows a seek (reanchor) or a frame far ahead of it; a member far behind it shows its
// frames at once until it has caught up.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>

namespace lunder {

class SyncGroup
{
public:
    using Clock = std::chrono::steady_clock;

    static SyncGroup& instance();

    void join(int port, bool paused);
    void leave(int port);
    bool isMember(int port);
    void setPaused(int port, bool paused);
    // A seek: the next frame due anchors the clock, wherever it lies.
    void reanchor();

    // When a member should show a frame of time frameMs, playing at rate.
    Clock::time_point due(std::int64_t frameMs, double rate);

    // A frame this far ahead of the clock means the recordings jumped over a gap: follow it.
    static constexpr std::int64_t kResyncMs = 10000;

private:
    std::int64_t mediaNowLocked(Clock::time_point now) const;
    void updateClockLocked();

    std::mutex m_mutex;
    std::set<int> m_members;
    std::set<int> m_paused;
    bool m_anchored = false;
    bool m_running = true;
    std::int64_t m_anchorMs = 0;
    Clock::time_point m_anchorAt{};
    double m_rate = 1.0;
};

} // namespace lunder
