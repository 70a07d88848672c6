#include "Storage.h"

#include "qrt.h"

#include <algorithm>
#include <cstring>

CStorage::~CStorage()
{
    Close();
}

void CStorage::SetWriteBuffer(unsigned bytes, std::chrono::milliseconds maxAge)
{
    m_bufferBytes = bytes;
    m_maxAge = maxAge;
}

bool CStorage::Open(const std::string& path)
{
    Close();
    const int file = QRT_OpenFile(path.c_str(), QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT);
    if (file == -1)
        return false;
    m_file = file;
    m_path = path;
    m_buffer.resize(m_bufferBytes);
    m_gathered = 0;
    return true;
}

void CStorage::WriteThrough(const unsigned char* bytes, unsigned length)
{
    unsigned done = 0;
    // The runtime may write less than asked (a full device, a signal); go on until all bytes are
    // down, and count a write that makes no progress as a failure rather than losing data quietly.
    while (done < length) {
        unsigned written = 0;
        if (QRT_WriteFile(m_file, bytes + done, length - done, &written) == -1 || written == 0)
            throw ZEM_KVN::CStorageException();
        done += written;
    }
}

unsigned CStorage::Write(const void* data, unsigned length)
{
    if (m_file == -1)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto capacity = static_cast<unsigned>(m_buffer.size());
    if (capacity == 0) {
        WriteThrough(bytes, length);
        return length;
    }
    const auto now = std::chrono::steady_clock::now();
    // The buffer is filled to the brim before it goes, so the file grows by whole buffers.
    unsigned left = length;
    while (left > 0) {
        if (m_gathered == 0) {
            if (left >= capacity) {
                WriteThrough(bytes, left);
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
            Flush();
    }
    if (m_gathered > 0 && now - m_gatheredSince >= m_maxAge)
        Flush();
    return length;
}

void CStorage::Flush()
{
    if (m_file == -1 || m_gathered == 0)
        return;
    const unsigned length = m_gathered;
    m_gathered = 0;
    WriteThrough(m_buffer.data(), length);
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
    QRT_CloseFile(m_file);
    m_file = -1;
    return result;
}
