// One way to save a file: written aside, checked, synced and put in place in one step.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kvsys {

// A file written beside its final path and renamed over it only by commit(), once every write, the
// flush and the sync succeeded. Until then, and whenever anything fails, the old file stays as it
// was (or stays absent) and the temporary file is removed. Writes go straight to the file, so a full
// disk shows at the write that hit it, not later. Destroyed without commit(): nothing changes.
// A file already at the path keeps its permissions; a new one gets 0666 less the umask. Anything at
// the path that is not a regular file (a link, a device, a pipe, a folder) is refused, never replaced.
class AtomicFile : public QIODevice
{
public:
    explicit AtomicFile(const QString& nativePath);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Write-only (Text may be added); creates the temporary file beside the path.
    [[nodiscard]] bool open(OpenMode mode) override;
    // Puts the written bytes in place; false (old file kept) when any step before failed or fails.
    [[nodiscard]] bool commit();
    // Drops what was written; the old file stays.
    void cancel();

    // Why the last step failed, in words: "<path>: <reason>".
    QString failure() const { return m_failure; }
    QString path() const { return m_path; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    void fail(int error);
    void removeTemporary();

    QString m_path;
    QByteArray m_temporary; // native path of the file written aside
    int m_fd = -1;
    bool m_failed = false;
    QString m_failure;
};

// The whole of bytes as the file at nativePath, through AtomicFile. On failure, *failure (when given)
// says why, and the old file is kept.
[[nodiscard]] bool writeFileAtomically(const QString& nativePath, const QByteArray& bytes,
                                       QString* failure = nullptr);

} // namespace kvsys
