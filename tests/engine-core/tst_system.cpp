// The system layer: the volume table (file and discovery), Windows-form path translation and
// free space.
#include "FileSizeLimit.h"
#include "ForkedChild.h"
#include "kvsystem/AtomicFile.h"
#include "kvsystem/DiskSpace.h"
#include "kvsystem/Paths.h"
#include "kvsystem/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamWriter>
#include <QtTest>

#include <atomic>
#include <cstddef>
#include <memory>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

using kvsys::DriveType;
using testsupport::ForkedChild;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The writer's hidden files in a folder (every hidden name, so a stray one shows too).
QStringList hiddenFiles(const QString& folder)
{
    QStringList hidden;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1Char('.')))
            hidden << name;
    return hidden;
}

// From here on any umask call ends the process with SIGSYS.
bool forbidUmask()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

void writeAll(int fd, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

class TestSystem : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root; // m_dir's path
    QString m_table;

    std::string at(const QString& relative) const { return (m_root + "/" + relative).toStdString(); }

    void writeTable(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path();
        QDir root(m_root);
        for (const char* folder : {"E", "Backup", "tables"})
            QVERIFY(root.mkdir(folder));
        for (const char* image : {"disk0.img", "disk1.img", "part.img"}) {
            QFile file(root.filePath(image));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(512, '\0'));
        }
        // Relative paths count from the table file's folder; quotes keep spaces; '#' comments.
        m_table = root.filePath("tables/volumes.txt");
        writeTable(m_table,
                   "# test volumes\n"
                   "disk 1 ../disk1.img\n"
                   "disk 0 " +
                       root.filePath("disk0.img").toLocal8Bit() +
                       "   # first disk\n"
                       "letter e ../E type=removable disk=1 free=1.5G \"label=Camera One\"\n"
                       "letter G ../part.img disk=0\n"
                       "letter H ../Missing type=remote\n"
                       "letter D ../Backup free=3221225472\n"
                       "letter E ../Backup\n"             // given twice: ignored
                       "letter K ../Backup type=floppy\n" // bad option: ignored
                       "disk x ../disk0.img\n"
                       "bogus line\n");
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    void tableFile()
    {
        QCOMPARE(kvsys::physicalDiskNumbers(), (std::vector<int>{0, 1}));
        QCOMPARE(kvsys::physicalDiskPath(1), at("disk1.img"));
        QVERIFY(kvsys::physicalDiskPath(2).empty());

        const std::vector<kvsys::DriveLetter> letters = kvsys::driveLetters();
        QCOMPARE(int(letters.size()), 4);
        QCOMPARE(QByteArray(1, letters[0].letter) + letters[1].letter + letters[2].letter + letters[3].letter,
                 QByteArray("DEGH"));
        const kvsys::DriveLetter& e = letters[1];
        QCOMPARE(int(e.type), int(DriveType::Removable));
        QCOMPARE(e.diskNumber, 1);
        QVERIFY(!e.raw);
        QCOMPARE(e.freeBytes, std::int64_t(1610612736));
        QCOMPARE(QString::fromStdString(e.label), QString("Camera One"));
        QCOMPARE(int(letters[0].type), int(DriveType::Fixed));
        QCOMPARE(letters[0].diskNumber, -1);
        QVERIFY(letters[2].raw);
        QCOMPARE(letters[2].diskNumber, 0);
        QCOMPARE(int(letters[3].type), int(DriveType::Remote));

        kvsys::DriveLetter found;
        QVERIFY(kvsys::findDriveLetter('g', &found));
        QCOMPARE(found.letter, 'G');
        QVERIFY(!kvsys::findDriveLetter('K', &found));
        QCOMPARE(QString::fromStdString(kvsys::volumeTableSource()), m_table);
    }

    void volumeCheck_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<bool>("readable");
        QTest::newRow("folder") << 'E' << true;
        QTest::newRow("lower case") << 'e' << true;
        QTest::newRow("image") << 'G' << true;
        QTest::newRow("missing folder") << 'H' << false;
        QTest::newRow("unknown letter") << 'Q' << false;
    }

    void volumeCheck()
    {
        QFETCH(char, letter);
        QFETCH(bool, readable);
        QCOMPARE(kvsys::isVolumeReadable(letter), readable);
    }

    void nativePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // relative to the temporary folder; "!" = must not exist
        QTest::newRow("letter") << "E:"
                                << "E";
        QTest::newRow("letter root") << "E:\\"
                                     << "E";
        QTest::newRow("letter folders") << "E:\\a\\b.mp4"
                                        << "E/a/b.mp4";
        QTest::newRow("lower case, forward slashes") << "e:/a/b"
                                                     << "E/a/b";
        QTest::newRow("doubled separators") << "E:\\\\a"
                                            << "E/a";
        QTest::newRow("physical drive") << "\\\\.\\PHYSICALDRIVE1"
                                        << "disk1.img";
        QTest::newRow("physical drive, any case") << "\\\\.\\physicalDrive0"
                                                  << "disk0.img";
        QTest::newRow("volume path") << "\\\\.\\G:"
                                     << "part.img";
        QTest::newRow("image letter") << "G:\\"
                                      << "part.img";
        QTest::newRow("inside an image") << "G:\\a"
                                         << "!";
        QTest::newRow("unknown letter") << "Q:\\a\\b"
                                        << "!";
        QTest::newRow("unknown disk") << "\\\\.\\PHYSICALDRIVE7"
                                      << "!";
        QTest::newRow("not a disk") << "\\\\.\\PHYSICALDRIVE"
                                    << "!";
    }

    void nativePath()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::string native = kvsys::nativePath(text.toStdString());
        if (expected == "!") {
            struct stat st;
            QVERIFY(::stat(native.c_str(), &st) != 0);
            // Not even root may make it.
            QVERIFY(::mkdir(native.c_str(), 0755) != 0);
            QVERIFY(QFileInfo(QString::fromStdString(native)).isAbsolute());
        } else if (expected == "disk0.img") {
            QCOMPARE(native, at("disk0.img"));
        } else {
            QCOMPARE(native, at(expected));
        }
    }

    void nativePathPassesOthersThrough()
    {
        QCOMPARE(kvsys::nativePath("/abs/with\\backslash"), std::string("/abs/with\\backslash"));
        QCOMPARE(kvsys::nativePath("rel\\dir\\f.txt"), std::string("rel/dir/f.txt"));
        QCOMPARE(kvsys::nativePath(""), std::string());
        QCOMPARE(kvsys::nativeFilePath(QStringLiteral("E:\\Größe")), m_root + "/E/Größe");
    }

    void rawTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("raw");
        QTest::newRow("physical drive") << "\\\\.\\PHYSICALDRIVE0" << true;
        QTest::newRow("unknown physical drive") << "\\\\.\\PHYSICALDRIVE9" << true;
        QTest::newRow("image letter") << "G:\\" << true;
        QTest::newRow("image by native path") << (m_root + "/part.img") << true;
        QTest::newRow("disk image by native path") << (m_root + "/disk0.img") << true;
        QTest::newRow("folder letter") << "E:\\a.mp4" << false;
        QTest::newRow("native file") << (m_root + "/tables/volumes.txt") << false;
        QTest::newRow("block device") << "/dev/loop0" << QFileInfo::exists("/dev/loop0");
    }

    void rawTargets()
    {
        QFETCH(QString, text);
        QFETCH(bool, raw);
        QCOMPARE(kvsys::isRawTarget(text.toStdString()), raw);
    }

    void freeSpace()
    {
        struct statvfs vfs;
        QCOMPARE(::statvfs(m_root.toLocal8Bit().constData(), &vfs), 0);
        const std::int64_t measured = std::int64_t(vfs.f_bavail) * std::int64_t(vfs.f_frsize);

        // A table figure stands for the letter's folder, by letter or by native path.
        QCOMPARE(kvsys::freeBytes("E:/"), std::int64_t(1610612736));
        QCOMPARE(kvsys::freeBytes("E:\\deep\\not\\made"), std::int64_t(1610612736));
        QCOMPARE(kvsys::freeBytes(at("E/sub")), std::int64_t(1610612736));
        QCOMPARE(kvsys::freeBytes(at("Backup")), std::int64_t(3221225472LL));
        // Otherwise the nearest existing folder is measured (allow for other writers meanwhile).
        const std::int64_t missing = kvsys::freeBytes(at("tables/not/yet/made"));
        QVERIFY(missing > 0);
        QVERIFY(qAbs(missing - measured) < 256 * 1024 * 1024);
        // What cannot be judged.
        QCOMPARE(kvsys::freeBytes("Q:/"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes("G:/"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes("H:/"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes("\\\\.\\PHYSICALDRIVE0"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes(""), std::int64_t(-1));
    }

    void tableIsReadAgainWhenItChanges()
    {
        const QString other = m_root + "/tables/other.txt";
        writeTable(other, "letter Z ../E\n");
        qputenv("KORVANE_VOLUMES", other.toLocal8Bit());
        QCOMPARE(int(kvsys::driveLetters().size()), 1);
        QVERIFY(kvsys::physicalDiskNumbers().empty());
        // Same name, new content: the modification time tells.
        writeTable(other, "letter Y ../E\nletter Z ../Backup\ndisk 3 ../disk0.img\n");
        QCOMPARE(int(kvsys::driveLetters().size()), 2);
        QCOMPARE(kvsys::physicalDiskNumbers(), std::vector<int>{3});
        QCOMPARE(kvsys::nativePath("Z:\\x"), at("Backup/x"));
        // A table that cannot be read has nothing in it.
        qputenv("KORVANE_VOLUMES", QByteArray(m_root.toLocal8Bit() + "/tables/none.txt"));
        QVERIFY(kvsys::driveLetters().empty());
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());
        QCOMPARE(int(kvsys::driveLetters().size()), 4);
    }

    // A save replaces the file whole or not at all: a write that fails (the file-size limit stands in
    // for a full disk), a stream writer that swallowed the failure, a save never committed and a folder
    // that does not exist all keep the old bytes and leave no temporary file behind.
    void atomicFileKeepsTheOldFileOnFailure_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("newBytes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fits") << "bytes" << 200000 << true << QString();
        QTest::newRow("full disk") << "bytes" << 200000 << false << "File too large";
        QTest::newRow("full disk, stream writer") << "xml" << 200000 << false << "File too large";
        QTest::newRow("full disk at the last bytes") << "bytes" << 65537 << false << "File too large";
        // Small writes gather in the buffer: a flush that fails, in a write or at commit, still fails.
        QTest::newRow("full disk, many small writes") << "xmlmany" << 200000 << false << "File too large";
        QTest::newRow("full disk at the last flush") << "xmlmany" << 70000 << false << "File too large";
        QTest::newRow("not committed") << "drop" << 100 << false << QString();
        QTest::newRow("no such folder") << "missing" << 100 << false << "No such file or directory";
        QTest::newRow("a pipe at the path") << "fifo" << 100 << false << "not a regular file";
    }
    void atomicFileKeepsTheOldFileOnFailure()
    {
        QFETCH(QString, how);
        QFETCH(int, newBytes);
        QFETCH(bool, saved);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Settings.xml");
        const QByteArray old = "<Settings>old</Settings>";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        const QByteArray fresh(newBytes, 'n');

        bool ok = false;
        QString failure;
        {
            std::unique_ptr<testsupport::FileSizeLimit> limit;
            if (!saved && newBytes > 1000)
                limit.reset(new testsupport::FileSizeLimit(65536));
            if (how == "bytes") {
                ok = kvsys::writeFileAtomically(path, fresh, &failure);
            } else if (how == "xml") {
                kvsys::AtomicFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
                QXmlStreamWriter writer(&file);
                writer.writeStartDocument();
                writer.writeTextElement("Value", QString::fromLatin1(fresh));
                writer.writeEndDocument();
                ok = file.commit();
                failure = file.failure();
            } else if (how == "xmlmany") {
                kvsys::AtomicFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
                QXmlStreamWriter writer(&file);
                writer.writeStartDocument();
                writer.writeStartElement("Settings");
                QByteArray written;
                while (written.size() < newBytes) {
                    writer.writeTextElement("V", "nnnnnnnnnn");
                    written += "<V>nnnnnnnnnn</V>";
                }
                writer.writeEndElement();
                ok = file.commit();
                failure = file.failure();
            } else if (how == "drop") {
                kvsys::AtomicFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(fresh), qint64(fresh.size()));
            } else if (how == "fifo") {
                // The pipe is not touched.
                const QString other = dir.filePath("other");
                QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
                ok = kvsys::writeFileAtomically(other, fresh, &failure);
                QVERIFY(!QFileInfo(other).isFile());
                QVERIFY(QFile::remove(other));
            } else {
                ok = kvsys::writeFileAtomically(dir.filePath("none/Settings.xml"), fresh, &failure);
            }
        }
        QCOMPARE(ok, saved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved ? fresh : old);
        // The file keeps its permissions when replaced.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.xml"});
        if (!reason.isEmpty()) {
            QVERIFY2(failure.contains(reason), qPrintable(failure));
        }
    }

    // A new file gets 0666 less the umask, from the kernel: the writer never sets the umask, even
    // for a moment (another thread creating a file then would make it writable by all). A child in
    // which any umask call ends the process saves the same way.
    void atomicFileNewFileMode_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<int>("mode");
        QTest::newRow("umask 022") << 022 << true << 0644;
        QTest::newRow("umask 022, named temporary") << 022 << false << 0644;
        QTest::newRow("umask 077") << 077 << true << 0600;
        QTest::newRow("umask 077, named temporary") << 077 << false << 0600;
    }
    void atomicFileNewFileMode()
    {
        QFETCH(int, mask);
        QFETCH(bool, unnamed);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const mode_t saved = ::umask(mode_t(mask));
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(unnamed);
        QString failure;
        const bool ok = kvsys::writeFileAtomically(dir.filePath("Settings.xml"), "new", &failure);
        const QString childPath = dir.filePath("child.xml");
        ForkedChild child([&](int) {
            if (!forbidUmask())
                ::_exit(2);
            ::_exit(kvsys::writeFileAtomically(childPath, "new") ? 0 : 1);
        });
        const int status = child.wait();
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(true);
        ::umask(saved);
        QVERIFY2(ok, qPrintable(failure));
        QCOMPARE(modeOf(dir.filePath("Settings.xml")), mode);
        QVERIFY2(status >= 0, "the child did not end");
        QVERIFY2(!WIFSIGNALED(status) || WTERMSIG(status) != SIGSYS, "the writer changed the umask");
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
        QCOMPARE(modeOf(childPath), mode);
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    // A file the user may not write (mode 0444) is not replaced, and the failure says why; the
    // installer's writer replaces it and keeps its mode. A root test saves as nobody in a child.
    void atomicFileWriteProtected_data()
    {
        QTest::addColumn<bool>("installer");
        QTest::newRow("a user's file") << false;
        QTest::newRow("installed file, installer's writer") << true;
    }
    void atomicFileWriteProtected()
    {
        QFETCH(bool, installer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath("Settings.xml");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("old"), qint64(3));
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        ForkedChild child(
            [&](int out) {
                QString failure;
                const bool ok =
                    kvsys::writeFileAtomically(path, "new", &failure,
                                               installer ? kvsys::AtomicFile::WriteProtected::Replace
                                                         : kvsys::AtomicFile::WriteProtected::Refuse);
                writeAll(out, (ok ? "saved\n" : "refused\n") + failure.toUtf8());
            },
            ForkedChild::User::Nobody);
        const QByteArray said = child.read();
        QVERIFY2(child.succeeded(), "the child did not end well");
        if (installer) {
            QCOMPARE(said, QByteArray("saved\n"));
            QCOMPARE(readAll(path), QByteArray("new"));
        } else {
            QCOMPARE(said, "refused\n" + path.toUtf8() + ": write-protected, so it is not replaced");
            QCOMPARE(readAll(path), QByteArray("old"));
        }
        QCOMPARE(modeOf(path), 0444);
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    // A link is followed: its final target is replaced in the target's folder, keeping its mode, and
    // the link stays. A dangling link gets its target made. A folder, a pipe or a loop is refused.
    void atomicFileFollowsLinks_data()
    {
        QTest::addColumn<QStringList>("links"); // "name>text" in order: Settings.xml is the first
        QTest::addColumn<QString>("target");    // what the links end at, under real/
        QTest::addColumn<QString>("reason");    // empty when saved
        QTest::newRow("link") << QStringList{"Settings.xml>@real/Settings.xml"} << "file" << QString();
        QTest::newRow("chain of relative links")
            << QStringList{"Settings.xml>middle", "middle>real/Settings.xml"} << "file" << QString();
        QTest::newRow("dangling link")
            << QStringList{"Settings.xml>real/Settings.xml"} << "none" << QString();
        QTest::newRow("link to a folder") << QStringList{"Settings.xml>real/Settings.xml"} << "folder"
                                          << "not a regular file";
        QTest::newRow("link to a pipe") << QStringList{"Settings.xml>real/Settings.xml"} << "pipe"
                                        << "not a regular file";
        QTest::newRow("a folder at the path") << QStringList() << "folder at the path"
                                              << "not a regular file";
        QTest::newRow("loop") << QStringList{"Settings.xml>middle", "middle>Settings.xml"} << "none"
                              << "symbolic links";
    }
    void atomicFileFollowsLinks()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString path = dir.filePath("Settings.xml");
        const QString end = dir.filePath("real/Settings.xml");
        for (const QString& link : links) {
            QString text = link.section('>', 1);
            if (text.startsWith('@'))
                text = dir.filePath(text.mid(1));
            QCOMPARE(::symlink(QFile::encodeName(text).constData(),
                               QFile::encodeName(dir.filePath(link.section('>', 0, 0))).constData()),
                     0);
        }
        if (target == "file") {
            QFile file(end);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("old"), qint64(3));
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(end).constData(), 0640), 0);
        } else if (target == "folder") {
            QVERIFY(QDir().mkdir(end));
        } else if (target == "folder at the path") {
            QVERIFY(QDir().mkdir(path));
        } else if (target == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(end).constData(), 0600), 0);
        }
        const QByteArray linkText =
            QFileInfo(path).isSymLink() ? QFile::encodeName(QFile::symLinkTarget(path)) : QByteArray();

        QString failure;
        const bool ok = kvsys::writeFileAtomically(path, "new", &failure);
        QCOMPARE(ok, reason.isEmpty());
        if (ok) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(QFile::encodeName(QFile::symLinkTarget(path)), linkText);
            QCOMPARE(readAll(end), QByteArray("new"));
            if (target == "file")
                QCOMPARE(modeOf(end), 0640);
        } else {
            QVERIFY2(failure.startsWith(path + ": ") && failure.contains(reason), qPrintable(failure));
            QCOMPARE(QFileInfo(path).isSymLink(), !links.isEmpty());
            QVERIFY(!QFileInfo(end).isFile());
        }
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
        QCOMPARE(hiddenFiles(dir.filePath("real")), QStringList());
    }

    void leftoverTemporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // empty: not a temporary name
        QTest::newRow("temporary") << ".Settings.xml.a1B2c3"
                                   << "Settings.xml";
        QTest::newRow("of a hidden file") << "..profile.ZZZZZZ"
                                          << ".profile";
        QTest::newRow("five characters") << ".Settings.xml.a1B2c" << QString();
        QTest::newRow("not hidden") << "Settings.xml.a1B2c3" << QString();
        QTest::newRow("other characters") << ".Settings.xml.a1-2c3" << QString();
        QTest::newRow("no name") << "..a1B2c3" << QString();
    }
    void leftoverTemporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QString found;
        QCOMPARE(kvsys::isLeftoverTemporaryName(name, &found), !target.isEmpty());
        QCOMPARE(found, target);
    }

    // What a save killed midway leaves (a hidden temporary; from an earlier writer, or one that had
    // no unnamed files) goes with the next save of the path or with removeLeftoverTemporaries, the
    // link's target's folder included; an unnamed temporary leaves nothing at all. Files of other
    // names stay.
    void leftoverTemporariesAreRemoved_data()
    {
        QTest::addColumn<QString>("left");  // "by hand", "killed named", "killed unnamed"
        QTest::addColumn<bool>("link");     // the path is a link to real/Settings.xml
        QTest::addColumn<bool>("function"); // removeLeftoverTemporaries instead of a save
        QTest::newRow("by hand, next save") << "by hand" << false << false;
        QTest::newRow("by hand, beside a link's target, function") << "by hand" << true << true;
        QTest::newRow("killed writer, next save") << "killed named" << false << false;
        QTest::newRow("killed writer of a link, function") << "killed named" << true << true;
        QTest::newRow("killed writer, unnamed temporary") << "killed unnamed" << false << false;
    }
    void leftoverTemporariesAreRemoved()
    {
        QFETCH(QString, left);
        QFETCH(bool, link);
        QFETCH(bool, function);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString path = dir.filePath("Settings.xml");
        const QString folder = link ? dir.filePath("real") : dir.path();
        const QString end = folder + "/Settings.xml";
        if (link)
            QVERIFY(QFile::link(end, path));
        {
            QFile file(end);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("old"), qint64(3));
        }
        QStringList others = {".Settings.xml.a1B2c", ".Other.xml.a1B2c3", "Settings.xml.a1B2c3"};
        for (const QString& name : others) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder).mkdir(".Settings.xml.folder")); // not a file the writer makes
        others << ".Settings.xml.folder";
        others.sort();
        const QStringList hiddenOthers = hiddenFiles(folder);
        if (left == "by hand") {
            QFile file(folder + "/.Settings.xml.x9Y8z7");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(4096, 'x')), qint64(4096));
        } else {
            // A save of 8 MB, killed once a megabyte is written.
            const bool unnamed = left == "killed unnamed";
            ForkedChild child([&](int out) {
                kvsys::AtomicFile::setUnnamedTemporariesAllowed(unnamed);
                kvsys::AtomicFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    ::_exit(1);
                const QByteArray block(64 * 1024, 'n');
                for (int i = 0; i < 16; ++i)
                    (void)file.write(block);
                if (!file.flush())
                    ::_exit(1);
                writeAll(out, "1");
                ::pause();
                for (int i = 16; i < 128; ++i)
                    (void)file.write(block);
                ::_exit(file.commit() ? 0 : 1);
            });
            QCOMPARE(child.read(1), QByteArray("1"));
            child.kill();
            const int status = child.wait();
            QVERIFY2(status >= 0 && WIFSIGNALED(status), "the child was not killed");
            QCOMPARE(readAll(end), QByteArray("old"));
            if (unnamed) {
                QCOMPARE(hiddenFiles(folder), hiddenOthers);
                return;
            }
        }
        QCOMPARE(hiddenFiles(folder).size(), hiddenOthers.size() + 1);
        if (function) {
            QString failure;
            QVERIFY2(kvsys::removeLeftoverTemporaries(path, &failure), qPrintable(failure));
        } else {
            QString failure;
            QVERIFY2(kvsys::writeFileAtomically(path, "new", &failure), qPrintable(failure));
            QCOMPARE(readAll(end), QByteArray("new"));
        }
        QStringList remaining =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        remaining.removeOne("Settings.xml");
        remaining.removeOne("real");
        QCOMPARE(remaining, others);
    }

    // The temporary of a writer still at work is never taken by another save of the same path, nor
    // by removeLeftoverTemporaries; it commits afterwards as usual.
    void liveWritersTemporaryStays()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Settings.xml");
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(false);
        kvsys::AtomicFile live(path);
        const bool opened = live.open(QIODevice::WriteOnly);
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(true);
        QVERIFY2(opened, qPrintable(live.failure()));
        QCOMPARE(live.write("live"), qint64(4));
        QVERIFY(live.flush());
        const QStringList temporary = hiddenFiles(dir.path());
        QCOMPARE(temporary.size(), 1);

        QString failure;
        QVERIFY2(kvsys::writeFileAtomically(path, "other", &failure), qPrintable(failure));
        QCOMPARE(hiddenFiles(dir.path()), temporary);
        QVERIFY2(kvsys::removeLeftoverTemporaries(path, &failure), qPrintable(failure));
        QCOMPARE(hiddenFiles(dir.path()), temporary);
        QVERIFY2(live.commit(), qPrintable(live.failure()));
        QCOMPARE(readAll(path), QByteArray("live"));
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    // Saves of one path from several threads at once, each open cleaning up beside the target:
    // none takes another's temporary, so every save succeeds and nothing is left.
    void concurrentSavesOfOnePath_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("named temporaries") << false;
        QTest::newRow("unnamed temporaries") << true;
    }
    void concurrentSavesOfOnePath()
    {
        QFETCH(bool, unnamed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Settings.xml");
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(unnamed);
        std::atomic<int> failed{0};
        QString firstFailure;
        QMutex lock;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                const QByteArray bytes(1000, char('a' + t));
                for (int i = 0; i < 150; ++i) {
                    QString failure;
                    if (!kvsys::writeFileAtomically(path, bytes, &failure) && failed++ == 0) {
                        QMutexLocker locker(&lock);
                        firstFailure = failure;
                    }
                }
            }));
            threads.back()->start();
        }
        bool ended = true;
        for (auto& thread : threads)
            ended = thread->wait(60000) && ended;
        kvsys::AtomicFile::setUnnamedTemporariesAllowed(true);
        QVERIFY2(ended, "the saving threads did not end");
        QVERIFY2(failed == 0,
                 qPrintable(QStringLiteral("%1 saves failed, first: %2").arg(failed).arg(firstFailure)));
        const QByteArray last = readAll(path);
        QCOMPARE(last.size(), 1000);
        QCOMPARE(last.count(last.at(0)), 1000);
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    void discovery()
    {
        qunsetenv("KORVANE_VOLUMES");
        QVERIFY(kvsys::volumeTableSource().empty());
        const std::vector<int> disks = kvsys::physicalDiskNumbers();
        for (std::size_t i = 0; i < disks.size(); ++i) {
            QCOMPARE(disks[i], int(i));
            QVERIFY(QFileInfo::exists(QString::fromStdString(kvsys::physicalDiskPath(disks[i]))));
        }
        const std::vector<kvsys::DriveLetter> letters = kvsys::driveLetters();
        QVERIFY(!letters.empty());
        QCOMPARE(letters.front().letter, 'C');
        char previous = 'B';
        for (const kvsys::DriveLetter& drive : letters) {
            QCOMPARE(drive.letter, char(previous + 1));
            previous = drive.letter;
            QVERIFY(drive.diskNumber == -1 ||
                    (drive.diskNumber >= 0 && drive.diskNumber < int(disks.size())));
            QVERIFY(QFileInfo::exists(QString::fromStdString(drive.target)));
            QCOMPARE(drive.freeBytes, std::int64_t(-1));
        }
        // The root file system is always mounted, and comes first.
        QCOMPARE(kvsys::nativePath("C:\\"), std::string("/"));
        QCOMPARE(kvsys::nativePath("C:\\tmp"), std::string("/tmp"));
        QVERIFY(kvsys::isVolumeReadable('C'));
        QVERIFY(kvsys::freeBytes("C:/") > 0);
        // The same answer again: the order is stable.
        const std::vector<kvsys::DriveLetter> again = kvsys::driveLetters();
        QCOMPARE(again.size(), letters.size());
        for (std::size_t i = 0; i < again.size(); ++i)
            QCOMPARE(again[i].target, letters[i].target);
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());
    }

    void kvgenWritesATable()
    {
#ifndef KVGEN_PATH
        QSKIP("kvgen is not built");
#else
        const QString table = m_root + "/tables/kvgen.txt";
        QProcess kvgen;
        kvgen.setWorkingDirectory(m_root);
        kvgen.start(KVGEN_PATH, {"volumes", "--out", table, "--make-folders", "--disk", "0=disk0.img",
                                 "--letter", "f=made/F", "--type", "cdrom", "--on-disk", "0", "--free", "2G",
                                 "--label", "two words", "--letter", "J=E"});
        QVERIFY(kvgen.waitForFinished(30000));
        QCOMPARE(kvgen.exitCode(), 0);
        QVERIFY(QFileInfo(m_root + "/made/F").isDir());
        qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
        QCOMPARE(kvsys::physicalDiskPath(0), at("disk0.img"));
        kvsys::DriveLetter f;
        QVERIFY(kvsys::findDriveLetter('F', &f));
        QCOMPARE(int(f.type), int(DriveType::CdRom));
        QCOMPARE(f.diskNumber, 0);
        QCOMPARE(f.freeBytes, std::int64_t(2) << 30);
        QCOMPARE(f.label, std::string("two words"));
        QCOMPARE(kvsys::nativePath("J:\\x"), at("E/x"));
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());

        kvgen.start(KVGEN_PATH, {"volumes", "--out", table, "--free", "1G"});
        QVERIFY(kvgen.waitForFinished(30000));
        QCOMPARE(kvgen.exitCode(), 2);
#endif
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
