// A FIFO standing for a file whose reading never ends (a stalled mount): a blocking open of it
// waits for a writer. A writer comes after a while anyway, so that a test whose code waits there
// fails instead of hanging.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class StuckFifo
{
public:
    explicit StuckFifo(const QString& path, int releaseAfterMs = 15000)
        : m_path(QFile::encodeName(path))
        , m_made(::mkfifo(m_path.constData(), 0600) == 0)
    {
        m_writer = std::thread([this, releaseAfterMs] {
            for (int waited = 0; waited < releaseAfterMs && !m_returned; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (m_returned)
                return;
            m_released = true;
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~StuckFifo() { returnedInTime(); }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;

    bool made() const { return m_made; }
    // Called once the code under test has returned: true when it returned before the writer came.
    bool returnedInTime()
    {
        m_returned = true;
        if (m_writer.joinable())
            m_writer.join();
        return !m_released;
    }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_returned{false};
    std::atomic<bool> m_released{false};
    std::thread m_writer;
};

} // namespace testsupport
