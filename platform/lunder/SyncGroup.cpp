#include "SyncGroup.h"

namespace lunder {

SyncGroup& SyncGroup::instance()
{
    static SyncGroup group;
    return group;
}

void SyncGroup::join(int port, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_members.empty())
        m_anchored = false;
    m_members.insert(port);
    if (paused)
        m_paused.insert(port);
    else
        m_paused.erase(port);
    updateClockLocked();
}

void SyncGroup::leave(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_members.erase(port);
    m_paused.erase(port);
    if (m_members.empty())
        m_anchored = false;
    updateClockLocked();
}

bool SyncGroup::isMember(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_members.count(port) != 0;
}

void SyncGroup::setPaused(int port, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_members.count(port))
        return;
    if (paused)
        m_paused.insert(port);
    else
        m_paused.erase(port);
    updateClockLocked();
}

// Members coming, going or pausing decide whether the clock runs.
void SyncGroup::updateClockLocked()
{
    const bool allPaused = !m_members.empty() && m_paused.size() == m_members.size();
    const auto now = Clock::now();
    if (allPaused && m_running && m_anchored) {
        m_anchorMs = mediaNowLocked(now); // the clock stands still where it is
        m_running = false;
    } else if (!allPaused && !m_running) {
        m_anchorAt = now;
        m_running = true;
    }
}

std::int64_t SyncGroup::mediaNowLocked(Clock::time_point now) const
{
    if (!m_running)
        return m_anchorMs;
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - m_anchorAt).count();
    return m_anchorMs + std::int64_t(elapsedMs * m_rate);
}

void SyncGroup::reanchor()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_anchored = false;
}

SyncGroup::Clock::time_point SyncGroup::due(std::int64_t frameMs, double rate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    // Only a frame far ahead moves the clock (the recordings jump over a gap). A frame far behind
    // is a member that started late: it catches up with the group instead of pulling everyone back.
    // A seek re-anchors explicitly (reanchor).
    if (!m_anchored || frameMs - mediaNowLocked(now) > kResyncMs) {
        m_anchored = true;
        m_running = true;
        m_anchorMs = frameMs;
        m_anchorAt = now;
        m_rate = rate;
        return now;
    }
    if (rate != m_rate) {
        m_anchorMs = mediaNowLocked(now);
        m_anchorAt = now;
        m_rate = rate;
    }
    const std::int64_t aheadMs = frameMs - mediaNowLocked(now);
    if (aheadMs <= 0 || !m_running)
        return aheadMs <= 0 ? now : now + std::chrono::hours(1); // a stopped clock never comes due
    return now + std::chrono::microseconds(std::int64_t(aheadMs * 1000.0 / m_rate));
}

} // namespace lunder
