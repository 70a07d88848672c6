#include "Storage.h"

#include "qrt.h"

CStorage::~CStorage()
{
    Close();
}

bool CStorage::Open(const std::string& path)
{
    Close();
    const int file = QRT_OpenFile(path.c_str(), QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT);
    if (file == -1)
        return false;
    m_file = file;
    m_path = path;
    return true;
}

unsigned CStorage::Write(const void* data, unsigned length)
{
    if (m_file == -1)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned done = 0;
    // The runtime may write less than asked (a full device, a signal); go on until all bytes are
    // down, and count a write that makes no progress as a failure rather than losing data quietly.
    while (done < length) {
        unsigned written = 0;
        if (QRT_WriteFile(m_file, bytes + done, length - done, &written) == -1 || written == 0)
            throw ZEM_KVN::CStorageException();
        done += written;
    }
    return length;
}

int CStorage::Close()
{
    if (m_file == -1)
        return -1;
    QRT_CloseFile(m_file);
    m_file = -1;
    return 0;
}
