// A bound for a wait that the GUI thread itself may never come back from (a loop that spins): its
// own thread fails the test with a message when the bound passes before it is disarmed, rather
// than leaving the suite to hang until its time-out.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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

// A bound for a call the GUI thread makes while the test holds a worker where it must not be waited
// for (a hook keeping its lock, or stopping it before a post): when the call has not come back as
// the bound passes, its own thread lets the worker go, so that a call that waits returns, and
// fired() says that it waited.
class LetGoAfter
{
public:
    LetGoAfter(int boundMs, std::function<void()> letGo)
        : m_letGo(std::move(letGo))
        , m_thread([this, boundMs] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_returned; })) {
                m_fired = true;
                m_letGo();
            }
        })
    {
    }
    ~LetGoAfter() { returned(); }
    LetGoAfter(const LetGoAfter&) = delete;
    LetGoAfter& operator=(const LetGoAfter&) = delete;

    // The call came back: the worker stays held. True when the bound had passed first.
    bool returned()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_returned = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }
    bool fired() const { return m_fired; }

private:
    std::function<void()> m_letGo;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_returned = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace testsupport
