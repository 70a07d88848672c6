// Writer of clip and download package files: one open file at a time, whole buffers only.
#pragma once

#include <exception>
#include <string>

namespace ZEM_KVN {

// The engine's one exception type: a package write failed. Caught by the writer's owner.
class CStorageException : public std::exception
{
public:
    const char* what() const noexcept override { return "Write file exception."; }
};

} // namespace ZEM_KVN

class CStorage
{
public:
    CStorage() = default;
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;
    ~CStorage();

    // Closes a file still open, then creates the file at path (Windows form or native) for
    // writing. False when it cannot be created; no file is open then.
    bool Open(const std::string& path);
    // Writes the whole buffer after what was written before and returns length; 0 when no file
    // is open. Throws ZEM_KVN::CStorageException when the bytes cannot all be written (the file
    // stays open so that the owner can close it).
    unsigned Write(const void* data, unsigned length);
    // 0 after closing, -1 when no file was open.
    int Close();

    bool IsOpen() const { return m_file != -1; }
    const std::string& GetPath() const { return m_path; }

private:
    int m_file = -1;
    std::string m_path;
};
