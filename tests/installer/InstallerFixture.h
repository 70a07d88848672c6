// Shared by the installer tests: a temporary home for every test program, zips built with QuaZip and
// a decoder of .desktop Exec values written from the Desktop Entry rules.
#pragma once

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include <sys/mount.h>

namespace installertest {

// Points HOME at root/home and the XDG folders inside it (made when missing).
inline void useHomeIn(const QString& root)
{
    const auto set = [&root](const char* name, const char* sub) {
        const QString path = root + "/" + QString::fromLatin1(sub);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CACHE_HOME", "home/.cache");
    // A runtime folder of its own too: a Korvane started by a test takes its running-copy lock there,
    // never in a folder that other tests (or other users' runs) share.
    set("XDG_RUNTIME_DIR", "runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Points HOME and the XDG folders at a fresh temporary folder before QCoreApplication exists, so no
// test touches the real user's files. Lives as long as the test program.
inline QTemporaryDir* makeTemporaryHome()
{
    static std::unique_ptr<QTemporaryDir> dir(new QTemporaryDir(QDir::tempPath() + "/kv-installer-XXXXXX"));
    useHomeIn(dir->path());
    return dir.get();
}

struct ZipEntry
{
    QString name;
    QByteArray data;
    quint32 mode = 0100644; // Unix mode stored in the entry; 0120777 makes a link whose data is its target
};

inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.mode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        file.write(entry.data);
        file.close();
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program an Exec value starts (its first argument), decoded as a desktop would: string escapes
// first, then the quoting, then "%%". Empty when the value is malformed.
inline QString execProgram(const QString& value)
{
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            text += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
        } else {
            text += value[i];
        }
    }
    QString arg;
    if (text.startsWith('"')) {
        int i = 1;
        for (; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') {
                if (++i >= text.size() || QStringLiteral("\"`$\\").indexOf(text[i]) < 0)
                    return QString();
            }
            arg += text[i];
        }
        if (i >= text.size())
            return QString();
    } else {
        if (text.contains(' '))
            return QString();
        arg = text;
    }
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The value of key in a .desktop file's text.
inline QString desktopValue(const QByteArray& file, const QString& key)
{
    for (const QByteArray& line : file.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(key + "="))
            return text.mid(key.size() + 1);
    }
    return QString();
}

// A file system of its own (tmpfs of `megabytes`) mounted on an existing folder for as long as the
// object lives. Mounting needs the right to (root here); mounted() says whether it worked.
class TmpfsMount
{
public:
    TmpfsMount(const QString& folder, int megabytes)
        : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
        m_mounted = QDir().mkpath(folder) &&
                    ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }
    // Makes it read-only, as a disk mounted so.
    bool makeReadOnly()
    {
        return m_mounted && ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Ends the mount now: the folder is an empty mount point again, as when the disk is not mounted.
    void unmount()
    {
        if (m_mounted && ::umount2(m_folder.constData(), MNT_DETACH) == 0)
            m_mounted = false;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace installertest

Q_DECLARE_METATYPE(installertest::ZipEntry)
