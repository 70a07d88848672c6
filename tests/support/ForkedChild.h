// Runs a piece of a test in a forked child: as another user (a root test can then meet a file it may
// not write), under a filter of its own, or to be killed midway. The child reports through a pipe and
// ends with _exit, never returning into the test.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <functional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ForkedChild
{
public:
    enum class User
    {
        Same = 1,
        Nobody
    };
    static constexpr int kNobody = 65534;
    static constexpr int kWaitMs = 20000;

    // body gets the pipe's writing end. As Nobody, a root process gives up root first; any other
    // user stays who it is, and is not root anyway.
    explicit ForkedChild(const std::function<void(int out)>& body, User user = User::Same)
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            if (user == User::Nobody && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(120);
            body(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~ForkedChild()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool started() const { return m_pid > 0; }

    // What the child wrote, until it closed the pipe or at least bytes came; at most kWaitMs.
    QByteArray read(int bytes = INT_MAX)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < bytes && m_out >= 0 && timer.elapsed() < kWaitMs) {
            pollfd poller{m_out, POLLIN, 0};
            if (::poll(&poller, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got.append(buffer, int(n));
        }
        return got;
    }

    void kill() { ::kill(m_pid, SIGKILL); }

    // The child's wait status once it ended; -1 when it did not end within kWaitMs (it is killed then).
    int wait()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_status < 0 && timer.elapsed() < kWaitMs) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else
                ::usleep(5000);
        }
        return m_status;
    }

    // True when it ended by _exit(0).
    bool succeeded() { return wait() >= 0 && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = -1;
};

} // namespace testsupport
