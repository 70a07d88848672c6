#include "Storage.h"

#include "qrt.h"

#include <algorithm>
#include <cstring>

CStorage::~CStorage()
{
    Close();
    if (m_writer && m_writer->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_writer->mutex);
            m_writer->quit = true;
        }
        m_writer->wake.notify_all();
        m_writer->thread.join();
    }
}

void CStorage::SetWriteBuffer(unsigned bytes, std::chrono::milliseconds maxAge, bool background)
{
    m_bufferBytes = bytes;
    m_maxAge = maxAge;
    m_background = background;
    // The buffers' pages are touched here rather than at the first Open, which is on the clock.
    if (m_file == -1)
        MakeBuffers();
}

void CStorage::MakeBuffers()
{
    m_buffer.resize(m_bufferBytes);
    if (!m_background || m_bufferBytes == 0)
        return;
    if (!m_writer)
        m_writer = std::make_unique<BackgroundWriter>();
    m_writer->buffer.resize(m_bufferBytes);
}

bool CStorage::Open(const std::string& path)
{
    Close();
    const int file = QRT_OpenFile(path.c_str(), QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT);
    if (file == -1)
        return false;
    m_file = file;
    m_path = path;
    MakeBuffers();
    m_gathered = 0;
    return true;
}

void CStorage::WriteThrough(int file, const unsigned char* bytes, unsigned length)
{
    unsigned done = 0;
    // The runtime may write less than asked (a full device, a signal); go on until all bytes are
    // down, and count a write that makes no progress as a failure rather than losing data quietly.
    while (done < length) {
        unsigned written = 0;
        if (QRT_WriteFile(file, bytes + done, length - done, &written) == -1 || written == 0)
            throw ZEM_KVN::CStorageException();
        done += written;
    }
}

void CStorage::RunWriter(BackgroundWriter* writer)
{
    std::unique_lock<std::mutex> lock(writer->mutex);
    for (;;) {
        writer->wake.wait(lock, [writer] { return writer->busy || writer->quit; });
        if (!writer->busy)
            return;
        lock.unlock();
        bool failed = false;
        try {
            WriteThrough(writer->file, writer->buffer.data(), writer->length);
        } catch (const ZEM_KVN::CStorageException&) {
            failed = true;
        }
        lock.lock();
        writer->failed = writer->failed || failed;
        writer->busy = false;
        writer->wake.notify_all();
    }
}

void CStorage::WaitForWriter()
{
    if (!m_writer)
        return;
    std::unique_lock<std::mutex> lock(m_writer->mutex);
    m_writer->wake.wait(lock, [this] { return !m_writer->busy; });
    if (m_writer->failed) {
        m_writer->failed = false;
        throw ZEM_KVN::CStorageException();
    }
}

void CStorage::WriteGathered()
{
    const unsigned length = m_gathered;
    m_gathered = 0;
    if (!m_background || !m_writer) {
        WriteThrough(m_file, m_buffer.data(), length);
        return;
    }
    // One buffer is written while the next is gathered: wait for the one before, then swap.
    WaitForWriter();
    std::lock_guard<std::mutex> lock(m_writer->mutex);
    m_buffer.swap(m_writer->buffer);
    m_writer->length = length;
    m_writer->file = m_file;
    m_writer->busy = true;
    if (!m_writer->thread.joinable())
        m_writer->thread = std::thread(&CStorage::RunWriter, m_writer.get());
    m_writer->wake.notify_all();
}

unsigned CStorage::Write(const void* data, unsigned length)
{
    if (m_file == -1)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto capacity = static_cast<unsigned>(m_buffer.size());
    if (capacity == 0) {
        WriteThrough(m_file, bytes, length);
        return length;
    }
    const auto now = std::chrono::steady_clock::now();
    // The buffer is filled to the brim before it goes, so the file grows by whole buffers.
    unsigned left = length;
    while (left > 0) {
        if (m_gathered == 0) {
            if (left >= capacity) {
                // Behind whatever the background writer still holds.
                WaitForWriter();
                WriteThrough(m_file, bytes, left);
                break;
            }
            m_gatheredSince = now;
        }
        const unsigned part = std::min(left, capacity - m_gathered);
        std::memcpy(m_buffer.data() + m_gathered, bytes, part);
        m_gathered += part;
        bytes += part;
        left -= part;
        if (m_gathered == capacity)
            WriteGathered();
    }
    if (m_gathered > 0 && now - m_gatheredSince >= m_maxAge)
        WriteGathered();
    return length;
}

void CStorage::Flush()
{
    if (m_file == -1)
        return;
    if (m_gathered > 0)
        WriteGathered();
    WaitForWriter();
}

int CStorage::Close()
{
    if (m_file == -1)
        return -1;
    int result = 0;
    try {
        Flush();
    } catch (const ZEM_KVN::CStorageException&) {
        result = kCloseWriteFailed;
    }
    // A close can still report a write the file system failed.
    if (QRT_CloseFile(m_file) != 0)
        result = kCloseWriteFailed;
    m_file = -1;
    return result;
}
