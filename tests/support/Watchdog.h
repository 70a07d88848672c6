// A bound for a wait that the GUI thread itself may never come back from (a loop that spins): its
// own thread fails the test with a message when the bound passes before it is disarmed, rather
// than leaving the suite to hang until its time-out.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class Watchdog
{
public:
    Watchdog(int boundMs, QByteArray message)
        : m_message(std::move(message))
        , m_thread([this, boundMs] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_disarmed; }))
                qFatal("watchdog: %s (after %d ms)", m_message.constData(), boundMs);
        })
    {
    }
    ~Watchdog() { disarm(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_disarmed = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QByteArray m_message;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    std::thread m_thread;
};

} // namespace testsupport
