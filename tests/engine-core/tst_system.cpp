// The system layer: the volume table (file and discovery), Windows-form path translation and
// free space.
#include "FileSizeLimit.h"
#include "kvsystem/AtomicFile.h"
#include "kvsystem/DiskSpace.h"
#include "kvsystem/Paths.h"
#include "kvsystem/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using kvsys::DriveType;

// Tests the system layer against a small folder tree and volume table that initTestCase builds
// once. KORVANE_VOLUMES selects the table in force, and the expected letters, disks and sizes come
// from its rows. The variable is shared by the whole process, so a test that points it elsewhere
// or unsets it has to set it back to m_table before it ends, or later tests would read the wrong
// table. Tests of saving use a temporary folder of their own.
class TestSystem : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root; // m_dir's path
    // Path of the shared table, kept so that tests can restore it after switching to another.
    QString m_table;

    // Absolute path below the temporary folder as a std::string, the form in which the kvsys
    // functions return paths.
    std::string at(const QString& relative) const { return (m_root + "/" + relative).toStdString(); }

    void writeTable(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    // Qt Test runs this once before the other slots and their data functions, so those may use
    // m_root. The folder named Missing in the table is deliberately not created: letter H stands
    // for a target that is listed but absent.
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
        // Of the six letter rows four survive (E, G, H and D), and of the three disk rows two (1
        // and 0). Rows that cannot be used are dropped one by one without spoiling the rest.
        // Changing a row here changes figures expected in several tests.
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
        // The table lists disk 1 before disk 0; the numbers come back in ascending order.
        QCOMPARE(kvsys::physicalDiskNumbers(), (std::vector<int>{0, 1}));
        // The row says ../disk1.img, counted from the tables folder, and the result has the ".."
        // resolved.
        QCOMPARE(kvsys::physicalDiskPath(1), at("disk1.img"));
        QVERIFY(kvsys::physicalDiskPath(2).empty());

        const std::vector<kvsys::DriveLetter> letters = kvsys::driveLetters();
        QCOMPARE(int(letters.size()), 4);
        // Letters come back in upper case and sorted, although the rows stand in the order e, G,
        // H, D. The indexes used below rely on this order.
        QCOMPARE(QByteArray(1, letters[0].letter) + letters[1].letter + letters[2].letter + letters[3].letter,
                 QByteArray("DEGH"));
        const kvsys::DriveLetter& e = letters[1];
        QCOMPARE(int(e.type), int(DriveType::Removable));
        QCOMPARE(e.diskNumber, 1);
        QVERIFY(!e.raw);
        // 1.5G counts in binary units: 1.5 × 1073741824 = 1610612736.
        QCOMPARE(e.freeBytes, std::int64_t(1610612736));
        QCOMPARE(QString::fromStdString(e.label), QString("Camera One"));
        // The row for D gives neither a type nor a disk, so this shows the defaults: a fixed drive
        // with disk number -1.
        QCOMPARE(int(letters[0].type), int(DriveType::Fixed));
        QCOMPARE(letters[0].diskNumber, -1);
        // G leads to a file, not a folder, which is what marks it as raw.
        QVERIFY(letters[2].raw);
        QCOMPARE(letters[2].diskNumber, 0);
        // H keeps its place in the list even though its folder does not exist; only the
        // readability check tells the difference.
        QCOMPARE(int(letters[3].type), int(DriveType::Remote));

        kvsys::DriveLetter found;
        // Lookup ignores case, and the letter is reported in upper case.
        QVERIFY(kvsys::findDriveLetter('g', &found));
        QCOMPARE(found.letter, 'G');
        // One bad option discards the whole row, so K does not exist at all rather than falling
        // back to a default type.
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

    // A letter is readable when its target exists, whether folder or image. H has a row but no
    // folder, and Q has no row; both give false.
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
        // An image is a single file, so nothing can lie beneath it and the path must lead nowhere.
        QTest::newRow("inside an image") << "G:\\a"
                                         << "!";
        QTest::newRow("unknown letter") << "Q:\\a\\b"
                                        << "!";
        QTest::newRow("unknown disk") << "\\\\.\\PHYSICALDRIVE7"
                                      << "!";
        // The prefix without a number names no disk.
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
            // A path that cannot be translated must still come back as something, and that
            // something must neither exist nor be creatable. Otherwise a caller that makes missing
            // folders would quietly write to a wrong place.
            QVERIFY(::stat(native.c_str(), &st) != 0);
            // Not even root may make it.
            QVERIFY(::mkdir(native.c_str(), 0755) != 0);
            // A relative result would be resolved against the working directory, where a file
            // could be created by accident.
            QVERIFY(QFileInfo(QString::fromStdString(native)).isAbsolute());
        } else if (expected == "disk0.img") {
            QCOMPARE(native, at("disk0.img"));
        } else {
            QCOMPARE(native, at(expected));
        }
    }

    void nativePathPassesOthersThrough()
    {
        // In an absolute native path a backslash is an ordinary character of a file name and
        // stays. In the relative path below it is taken as a separator and becomes a slash.
        QCOMPARE(kvsys::nativePath("/abs/with\\backslash"), std::string("/abs/with\\backslash"));
        QCOMPARE(kvsys::nativePath("rel\\dir\\f.txt"), std::string("rel/dir/f.txt"));
        QCOMPARE(kvsys::nativePath(""), std::string());
        // Letters outside ASCII must survive the translation unchanged.
        QCOMPARE(kvsys::nativeFilePath(QStringLiteral("E:\\Größe")), m_root + "/E/Größe");
    }

    void rawTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("raw");
        QTest::newRow("physical drive") << "\\\\.\\PHYSICALDRIVE0" << true;
        // The device form alone is enough: the path counts as raw although the table has no disk
        // 9.
        QTest::newRow("unknown physical drive") << "\\\\.\\PHYSICALDRIVE9" << true;
        QTest::newRow("image letter") << "G:\\" << true;
        // This image and the next are ordinary files on disk, yet count as raw because the table
        // names them as targets. The table file itself, also an ordinary file, does not.
        QTest::newRow("image by native path") << (m_root + "/part.img") << true;
        QTest::newRow("disk image by native path") << (m_root + "/disk0.img") << true;
        QTest::newRow("folder letter") << "E:\\a.mp4" << false;
        QTest::newRow("native file") << (m_root + "/tables/volumes.txt") << false;
        // The expectation follows the machine: where this device does not exist, the answer must
        // be false.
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
        // Blocks available to ordinary users times the fragment size, the unit in which f_bavail
        // counts. Both are widened before multiplying so that a large disk cannot overflow a
        // narrower type.
        const std::int64_t measured = std::int64_t(vfs.f_bavail) * std::int64_t(vfs.f_frsize);

        // A table figure stands for the letter's folder, by letter or by native path.
        QCOMPARE(kvsys::freeBytes("E:/"), std::int64_t(1610612736));
        // With a figure in the table nothing is measured, so the folders below the letter need not
        // exist.
        QCOMPARE(kvsys::freeBytes("E:\\deep\\not\\made"), std::int64_t(1610612736));
        QCOMPARE(kvsys::freeBytes(at("E/sub")), std::int64_t(1610612736));
        // Backup is the folder of letter D, whose row says 3221225472, that is 3 × 1073741824. The
        // second row for E also names Backup, but it was dropped and has no influence.
        QCOMPARE(kvsys::freeBytes(at("Backup")), std::int64_t(3221225472LL));
        // Otherwise the nearest existing folder is measured (allow for other writers meanwhile).
        const std::int64_t missing = kvsys::freeBytes(at("tables/not/yet/made"));
        QVERIFY(missing > 0);
        QVERIFY(qAbs(missing - measured) < 256 * 1024 * 1024);
        // What cannot be judged.
        QCOMPARE(kvsys::freeBytes("Q:/"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes("G:/"), std::int64_t(-1));
        // H has no figure and its folder is absent. Unlike the native path above, it is not
        // measured at the nearest existing parent but reported as unknown.
        QCOMPARE(kvsys::freeBytes("H:/"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes("\\\\.\\PHYSICALDRIVE0"), std::int64_t(-1));
        QCOMPARE(kvsys::freeBytes(""), std::int64_t(-1));
    }

    // Walks through the ways the table can change under a running program: another file name, new
    // content under the same name, and a file that is not there. The queries must follow each time
    // without being told.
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
        // Z led to E in the first content and leads to Backup in the second, so this would catch a
        // stale translation as well as a stale list.
        QCOMPARE(kvsys::nativePath("Z:\\x"), at("Backup/x"));
        // A table that cannot be read has nothing in it.
        qputenv("KORVANE_VOLUMES", QByteArray(m_root.toLocal8Bit() + "/tables/none.txt"));
        QVERIFY(kvsys::driveLetters().empty());
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());
        // Four letters again shows that the shared table was picked up once more after the empty
        // one.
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
        // One byte above the limit of 65536, so nearly everything can be written and only the very
        // end fails.
        QTest::newRow("full disk at the last bytes") << "bytes" << 65537 << false << "File too large";
        // An empty reason means that the failure text is not checked; nothing went wrong here, the
        // save was simply never finished.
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
        // A mode narrower than the usual default, so a replacement created with default
        // permissions would be noticed below.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        const QByteArray fresh(newBytes, 'n');

        bool ok = false;
        QString failure;
        {
            std::unique_ptr<testsupport::FileSizeLimit> limit;
            // Only the rows that fail for size have more than 1000 new bytes; the other failing
            // rows write 100 and need no limit. The pointer ends the limit with this block, before
            // the results are checked.
            if (!saved && newBytes > 1000)
                limit.reset(new testsupport::FileSizeLimit(65536));
            if (how == "bytes") {
                ok = kvsys::writeFileAtomically(path, fresh, &failure);
            } else if (how == "xml") {
                kvsys::AtomicFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
                // The writer's own error state is never asked, so the failed write has to be
                // remembered by the file and reported by commit().
                QXmlStreamWriter writer(&file);
                writer.writeStartDocument();
                writer.writeTextElement("Value", QString::fromLatin1(fresh));
                writer.writeEndDocument();
                ok = file.commit();
                failure = file.failure();
            } else if (how == "drop") {
                // The file goes out of scope without commit(), which must discard the new bytes;
                // ok stays false.
                kvsys::AtomicFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(fresh), qint64(fresh.size()));
            } else if (how == "fifo") {
                // The pipe is not touched.
                const QString other = dir.filePath("other");
                // The pipe has a name of its own, so Settings.xml is left alone and the common
                // checks below still apply.
                QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
                ok = kvsys::writeFileAtomically(other, fresh, &failure);
                QVERIFY(!QFileInfo(other).isFile());
                // isFile() is also false for a name that has vanished; a successful removal proves
                // that the pipe was still there.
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
        // The mask drops the file type from st_mode and keeps the permission and special bits.
        QCOMPARE(int(info.st_mode & 07777), 0600);
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.xml"});
        if (!reason.isEmpty()) {
            QVERIFY2(failure.contains(reason), qPrintable(failure));
        }
    }

    // With the variable unset there is no table file, and disks and letters are taken from the
    // machine. The test can therefore check only rules that hold on any machine: numbers without
    // gaps, targets that exist, and a stable order.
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
        // Starting at B makes the first expected letter C, and each later one must be the direct
        // successor of the one before.
        char previous = 'B';
        for (const kvsys::DriveLetter& drive : letters) {
            QCOMPARE(drive.letter, char(previous + 1));
            previous = drive.letter;
            // -1 stands for a letter whose disk is not known; any other number must be one of the
            // disks listed above.
            QVERIFY(drive.diskNumber == -1 ||
                    (drive.diskNumber >= 0 && drive.diskNumber < int(disks.size())));
            QVERIFY(QFileInfo::exists(QString::fromStdString(drive.target)));
            // Without a table there is no stated figure. The free space of C: further down is
            // measured instead.
            QCOMPARE(drive.freeBytes, std::int64_t(-1));
        }
        // The root file system is always mounted, and comes first.
        QCOMPARE(kvsys::nativePath("C:\\"), std::string("/"));
        // The target already ends in a slash, and joining must not double it.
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

    // Runs the real generator and reads its table back through kvsys, so the two must agree on the
    // format. KVGEN_PATH is set at build time; without it the test is skipped.
    void kvgenWritesATable()
    {
#ifndef KVGEN_PATH
        QSKIP("kvgen is not built");
#else
        const QString table = m_root + "/tables/kvgen.txt";
        QProcess kvgen;
        // The relative names among the arguments (disk0.img, made/F, E) count from this folder.
        kvgen.setWorkingDirectory(m_root);
        // The options that follow a letter belong to that letter: type, disk, free space and label
        // all end up on F. The lower-case f is found as F afterwards.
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
        // 2 × 1073741824 = 2147483648, one more than a 32-bit int can hold, hence the widening
        // before the shift.
        QCOMPARE(f.freeBytes, std::int64_t(2) << 30);
        QCOMPARE(f.label, std::string("two words"));
        QCOMPARE(kvsys::nativePath("J:\\x"), at("E/x"));
        qputenv("KORVANE_VOLUMES", m_table.toLocal8Bit());

        // Free space is given with no letter before it to apply to; the command must end with code
        // 2.
        kvgen.start(KVGEN_PATH, {"volumes", "--out", table, "--free", "1G"});
        QVERIFY(kvgen.waitForFinished(30000));
        QCOMPARE(kvgen.exitCode(), 2);
#endif
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
