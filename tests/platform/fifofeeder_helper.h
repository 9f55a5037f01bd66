#pragma once

// The far end of a FIFO for a reader under test, shared by the suites that check how files a
// project names are read. A reader that waits on a FIFO would hang the test for ever; the feeder
// releases it: as soon as the reader has the FIFO open it writes `bytes` zero bytes (an endless
// stream such as /dev/zero, cut off there) and closes its end. fed() tells whether the reader
// ever opened the FIFO at all; a reader that refuses it never does.

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testfifo {

// Makes a FIFO at path; true on success.
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class FifoFeeder {
public:
    FifoFeeder(const QString &path, qint64 bytes) : m_path(QFile::encodeName(path)), m_bytes(bytes)
    {
        // A reader that stops early must not end the test program with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([this] { run(); });
    }
    ~FifoFeeder()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoFeeder(const FifoFeeder &) = delete;
    FifoFeeder &operator=(const FifoFeeder &) = delete;

    bool fed() const { return m_fed; }

private:
    void run()
    {
        // Opening the write end without blocking succeeds only once a reader has it open; a
        // reader blocked in open() counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int fd = -1;
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 || errno != ENXIO)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0)
            return;
        m_fed = true;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const std::vector<char> zeros(1 << 16, 0);
        for (qint64 left = m_bytes; left > 0;) {
            const ssize_t n = ::write(fd, zeros.data(), size_t(qMin<qint64>(left, zeros.size())));
            if (n <= 0)
                break; // the reader closed its end
            left -= n;
        }
        ::close(fd);
    }

    QByteArray m_path;
    qint64 m_bytes;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fed{false};
    std::thread m_thread;
};

} // namespace testfifo
