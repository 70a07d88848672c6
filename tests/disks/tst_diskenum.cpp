// Disk numbers and drive letters over a volume table.
#include "DiskEnumerator.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

// Checks CDiskEnumerator against a small volume table. initTestCase writes the images and folders
// into m_dir and builds the table from their paths, and the expected letters and numbers in the
// later slots can be read off its lines. failures() swaps in a second table without drive letters,
// so it has to stay the last test: Qt Test runs slots in the order they are declared.
// cleanupTestCase clears KORVANE_VOLUMES.
class TestDiskEnumerator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // With create false it just builds the path. That gives disk 1 an image that does not exist,
    // and lets failures() reuse d0.img without rewriting it.
    QString file(const QString& name, bool create)
    {
        const QString path = m_dir.filePath(name);
        if (create) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(4096, '\0'));
        }
        return path;
    }

    QString folder(const QString& name)
    {
        QDir(m_dir.path()).mkpath(name);
        return m_dir.filePath(name);
    }

    // A negative length would make fromLatin1 read up to the first NUL, so a failed call's -1 is
    // turned into 0 and compares as an empty string.
    static QString letters(const char* array, int count) { return QString::fromLatin1(array, count > 0 ? count : 0); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Disk 1's image is missing: it cannot be opened.
        QVERIFY(support::useVolumeTable(
            m_dir.filePath("volumes.txt"),
            {"disk 0 " + file("d0.img", true), "disk 1 " + file("d1.img", false), "disk 2 " + file("d2.img", true),
             "letter C " + folder("c") + " disk=0", "letter D " + folder("d") + " disk=0",
             "letter E " + folder("e") + " type=cdrom disk=0", "letter F " + file("f.img", true) + " disk=2",
             "letter G " + m_dir.filePath("absent") + " disk=2", "letter H " + folder("h") + " type=unknown",
             "letter I " + folder("i") + " type=unknown disk=0", "letter Y " + folder("y") + " type=removable disk=1",
             "letter Z " + folder("z") + " type=remote"}));
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    // A disk that cannot be opened is left out; the others are still listed.
    void physicalDisks()
    {
        CDiskEnumerator enumerator;
        int* numbers = nullptr;
        QCOMPARE(enumerator.GetPhysicalDiskNumbers(&numbers), 2);
        QVERIFY(numbers);
        QCOMPARE(numbers[0], 0);
        QCOMPARE(numbers[1], 2);
        // The enumerator allocates the array and the caller owns it; it is released with free, not
        // delete[].
        std::free(numbers);
    }

    void lettersOfDisk_data()
    {
        QTest::addColumn<int>("disk");
        QTest::addColumn<int>("count");
        // Return value and buffer are checked apart because they can differ: disk 2 returns 0
        // although F and G are both in the array.
        QTest::addColumn<QString>("written");
        // CD-ROM and unknown drives never belong to a disk.
        QTest::newRow("fixed drives") << 0 << 2 << "CD";
        // G's folder is missing: the volume check fails, the letters stay written.
        QTest::newRow("failing volume check") << 2 << 0 << "FG";
        // Y names disk 1 in the table, so it is found although that disk has no image to open.
        QTest::newRow("disk that did not open") << 1 << 1 << "Y";
        QTest::newRow("no drives") << 7 << 0 << "";
    }

    void lettersOfDisk()
    {
        QFETCH(int, disk);
        QFETCH(int, count);
        QFETCH(QString, written);
        // One slot per letter, zero-filled so that qstrnlen finds the end of what was written.
        char array[26] = {};
        CDiskEnumerator enumerator;
        QCOMPARE(enumerator.GetDriveLettersOfDisk(disk, array), count);
        QCOMPARE(QString::fromLatin1(array, int(qstrnlen(array, sizeof array))), written);
    }

    void lettersNotOnDisks_data()
    {
        QTest::addColumn<QVector<int>>("disks");
        QTest::addColumn<QString>("expected");
        // H and Z name no disk, so they are in each row. I, of unknown type, does count as being
        // on disk 0 here and shows up just in the last row; E, the CD-ROM, is in none.
        QTest::newRow("listed disks") << QVector<int>{0, 2} << "HYZ";
        QTest::newRow("one disk") << QVector<int>{0} << "FGHYZ";
        QTest::newRow("none") << QVector<int>{} << "CDFGHIYZ";
    }

    void lettersNotOnDisks()
    {
        QFETCH(QVector<int>, disks);
        QFETCH(QString, expected);
        char array[26] = {};
        CDiskEnumerator enumerator;
        const int count = enumerator.GetDriveLettersNotOnDisks(disks, array);
        QCOMPARE(letters(array, count), expected);
    }

    void diskOfDrive()
    {
        CDiskEnumerator enumerator;
        QCOMPARE(enumerator.GetDiskNumberOfDrive('F'), 2);
        // Z is remote and has no disk, Q is not in the table: both give -1.
        QCOMPARE(enumerator.GetDiskNumberOfDrive('z'), -1);
        QCOMPARE(enumerator.GetDiskNumberOfDrive('Q'), -1);
    }

    void failures()
    {
        CDiskEnumerator enumerator;
        QCOMPARE(enumerator.GetDriveLettersOfDisk(0, nullptr), -1);
        QCOMPARE(enumerator.GetDriveLettersNotOnDisks({}, nullptr), -1);
        QCOMPARE(enumerator.GetPhysicalDiskNumbers(nullptr), -1);
        std::vector<std::string> paths;
        QCOMPARE(enumerator.EnumDiskInterfaces(QUuid::createUuid(), paths), -1);

        // No drive letters at all.
        QVERIFY(support::useVolumeTable(m_dir.filePath("disks-only.txt"), {"disk 3 " + file("d0.img", false)}));
        char array[26] = {};
        // The enumerator was made before the table changed and must follow the new one. A table
        // without letters is an error, -1, unlike the 0 for a disk without drives.
        QCOMPARE(enumerator.GetDriveLettersOfDisk(3, array), -1);
        QCOMPARE(enumerator.GetDriveLettersNotOnDisks({}, array), -1);
        int* numbers = nullptr;
        QCOMPARE(enumerator.GetPhysicalDiskNumbers(&numbers), 1);
        QCOMPARE(numbers[0], 3);
        std::free(numbers);
    }
};

QTEST_GUILESS_MAIN(TestDiskEnumerator)
#include "tst_diskenum.moc"
