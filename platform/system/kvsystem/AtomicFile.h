// One way to save a file: written aside, checked, synced and put in place in one step.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kvsys {

// A file written beside its final path and renamed over it only by commit(), once every write, the
// flush and the sync succeeded. Until then, and whenever anything fails, the old file stays as it
// was (or stays absent). Destroyed without commit(): nothing changes.
// Writes are gathered in a buffer of 64 KiB; each flush is checked, and a failed one fails commit(),
// even when a stream writer on top swallowed the error.
// A file already at the path keeps its permissions (and its owner and group where the user may set
// them); a new one gets 0666 less the umask, applied by the kernel: the umask is never touched.
// A link is followed: its final target is replaced in the target's folder and the link stays; a
// dangling link gets its target created. A target the user may not write is refused, unless the
// caller replaces installed files (ReplaceWriteProtected). A device, a pipe or a folder is refused.
// The bytes go to an unnamed file where the file system has them; elsewhere to a hidden
// ".<name>.XXXXXX" beside the target, locked for the writer's life, so a save killed midway leaves
// a file that the next save of the same path (or removeLeftoverTemporaries) takes away.
class AtomicFile : public QIODevice
{
public:
    enum class WriteProtected { Refuse = 1, Replace };

    explicit AtomicFile(const QString& nativePath, WriteProtected writeProtected = WriteProtected::Refuse);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Write-only (Text may be added); creates the temporary file beside the (final) target.
    [[nodiscard]] bool open(OpenMode mode) override;
    // Writes out the buffer; false (and commit() will fail) when that fails.
    [[nodiscard]] bool flush();
    // Puts the written bytes in place; false (old file kept) when any step before failed or fails.
    [[nodiscard]] bool commit();
    // Drops what was written; the old file stays.
    void cancel();

    // Why the last step failed, in words: "<path>: <reason>".
    QString failure() const { return m_failure; }
    QString path() const { return m_path; }

    bool isSequential() const override { return true; }

    // Tests only: false makes every writer use a named hidden temporary, as on a file system
    // without unnamed files.
    static void setUnnamedTemporariesAllowed(bool allowed);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool writeOut(const char* data, qint64 length);
    bool linkUnnamed();
    void fail(int error);
    void failWith(const QString& reason);
    void removeTemporary();

    QString m_path;
    WriteProtected m_writeProtected = WriteProtected::Refuse;
    QByteArray m_target;    // native path of the file replaced (the link's final target)
    QByteArray m_temporary; // native path of the named file written aside, empty while unnamed
    QByteArray m_buffer;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_failed = false;
    QString m_failure;
};

// The whole of bytes as the file at nativePath, through AtomicFile. On failure, *failure (when given)
// says why, and the old file is kept.
[[nodiscard]] bool writeFileAtomically(const QString& nativePath, const QByteArray& bytes,
                                       QString* failure = nullptr,
                                       AtomicFile::WriteProtected writeProtected = AtomicFile::WriteProtected::Refuse);

// Removes the hidden temporaries that writers of nativePath left beside it (and, for a link, beside
// its final target) and whose writer is gone: killed, or from before writers locked them. A live
// writer's temporary stays. True when none is left that could have been removed; *failure says why not.
[[nodiscard]] bool removeLeftoverTemporaries(const QString& nativePath, QString* failure = nullptr);

// Whether fileName (no folder) has the form of the writer's temporary, ".<name>.XXXXXX"; *targetName
// gets <name>, the file it was written for.
bool isLeftoverTemporaryName(const QString& fileName, QString* targetName = nullptr);

} // namespace kvsys
