// Hostile files: settings files that multiplied their elements or loaded slowly, backup trees whose
// device names lead out of the drive, and drive-letter texts that climb out of their drive.
#include "BackupReader.h"
#include "RunKvgen.h"
#include "Settings.h"
#include "ThreadCpuTime.h"
#include "kvsystem/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstring>
#include <limits>

namespace {

// Rows reuse names such as in.xml, so the old contents have to go first: a shorter text would
// otherwise keep the tail of a longer one. A short write compares unequal to the size and counts
// as a failure, just like a failed open.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An unreadable file looks the same as an empty one. savedKeys then finds no keys in it, so the
// comparison with the expected list fails.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The list becomes exactly the items of one file; false when it does not load.
bool loadFresh(const QString& path)
{
    // The manager is one shared instance, so it may still hold the items of an earlier row or run.
    // Emptying it first makes the result depend on this file alone.
    CSettingsManager* manager = CSettingsManager::instance();
    manager->SetItems({});
    return manager->Load(path);
}

// Element names directly under the root of a saved file, in order.
QStringList savedKeys(const QByteArray& xml)
{
    // Broken XML also ends the loop, since the reader counts as being at its end after an error;
    // the keys found so far are returned.
    QStringList keys;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // The depth goes up for every start element, and only those that bring it to 2 are kept:
        // in Settings/Skin/Value, Settings is 1, Skin is 2 and gets listed, Value is 3.
        if (token == QXmlStreamReader::StartElement && ++depth == 2)
            keys << reader.name().toString();
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return keys;
}

} // namespace

// The tests share three things: the temporary directory, the settings manager and the
// KORVANE_VOLUMES variable. Each test loads through loadFresh or sets the variable itself before
// use, so it does not rely on the reset at the end of the test before it.
class HostileFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString path(const QString& name) const { return m_tmp.filePath(name); }

private slots:
    // A failure here keeps Qt Test from running the other tests, all of which write into this
    // directory.
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    void settingsSurviveLoadSaveLoad_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("keys"); // items after the first load, in order
        QTest::addColumn<QString>("clipPath"); // value of ClipSavePath, "<none>" when missing
        QTest::newRow("unknown element")
            << QByteArray("<Settings><Language><Value>en</Value></Language>"
                          "<ClipSavePath><Value>D:/c</Value></ClipSavePath></Settings>")
            << QStringList{"Language", "ClipSavePath"} << "D:/c";
        // Colours and Dark lie deeper than the items, so they must not turn into items of their
        // own.
        QTest::newRow("nested unknown elements")
            << QByteArray(
                   "<Settings><Skin><Colours><Value>red</Value><Dark><Value>1</Value></Dark></Colours>"
                   "<Value>blue</Value></Skin><ClipSavePath><Value>D:/c</Value></ClipSavePath></Settings>")
            << QStringList{"Skin", "ClipSavePath"} << "D:/c";
        // Both elements stay in the list and in the saved file, while a lookup by key gives the
        // first one.
        QTest::newRow("repeated key")
            << QByteArray("<Settings><ClipSavePath><Value>first</Value></ClipSavePath>"
                          "<ClipSavePath><Value>second</Value></ClipSavePath></Settings>")
            << QStringList{"ClipSavePath", "ClipSavePath"} << "first";
        // Directly under the root, Value is an ordinary key and not the value of something else.
        QTest::newRow("top-level Value")
            << QByteArray("<Settings><Value>loose</Value><ClipSavePath><Value>D:/c</Value></ClipSavePath></"
                          "Settings>")
            << QStringList{"Value", "ClipSavePath"} << "D:/c";
        QTest::newRow("key without Value")
            << QByteArray(
                   "<Settings><ClipSavePath/><ClipPackageSize><Value>3</Value></ClipPackageSize></Settings>")
            << QStringList{"ClipSavePath", "ClipPackageSize"} << "";
    }

    void settingsSurviveLoadSaveLoad()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, keys);
        QFETCH(QString, clipPath);
        CSettingsManager* manager = CSettingsManager::instance();
        QVERIFY(writeFile(path("in.xml"), xml));
        QVERIFY(loadFresh(path("in.xml")));
        CSettings* clip = manager->GetSetting(CSettingsManager::ClipSavePath);
        QCOMPARE(clip ? clip->GetValue() : QString("<none>"), clipPath);
        QVERIFY(manager->Save(path("once.xml")));
        const QByteArray once = readFile(path("once.xml"));
        // The first save is checked against the expected keys because the rounds below only
        // compare with it; a wrong first save would otherwise be repeated faithfully and pass.
        QCOMPARE(savedKeys(once), keys);
        // Five more rounds: nothing is multiplied, nothing lost.
        for (int round = 0; round < 5; ++round) {
            // Each round starts from once.xml. As again.xml must equal it byte for byte, this
            // proves as much as loading the last result would.
            QVERIFY(loadFresh(path("once.xml")));
            QVERIFY(manager->Save(path("again.xml")));
            QCOMPARE(readFile(path("again.xml")), once);
        }
        manager->SetItems({});
    }

    void settingsLoadIsLinear()
    {
        // Tens of thousands of elements took seconds when every new item was looked for among all
        // the items before it.
        auto build = [](int count) {
            // Only 97 different names occur, so element 97 is Extra0 again. The large file
            // therefore holds each key more than 1,300 times, and the load has to cope with
            // repeats as well as with sheer number.
            QByteArray xml("<Settings>");
            for (int i = 0; i < count; ++i)
                xml += "<Extra" + QByteArray::number(i % 97) + "><Value>" + QByteArray::number(i) +
                       "</Value></Extra" + QByteArray::number(i % 97) + ">";
            return xml + "</Settings>";
        };
        // This thread's CPU time, best of a few runs each, so other processes on a busy machine do
        // not count. 64 times the elements
        // take 60 to 100 times as long when linear (caches included), about a thousand times when
        // quadratic.
        QVERIFY(writeFile(path("small.xml"), build(2000)));
        QVERIFY(writeFile(path("large.xml"), build(128000)));
        auto bestLoadNs = [&](const QString& file, int runs) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int run = 0; run < runs; ++run) {
                // The measured span covers all of loadFresh, including the emptying of what the
                // previous run left in the list.
                const qint64 started = testsupport::threadCpuNs();
                const bool loaded = loadFresh(path(file));
                const qint64 ns = testsupport::threadCpuNs() - started;
                // The cast keeps both returns of the lambda the same type, which its deduced
                // return type needs. The caller's check for times above zero catches the -1.
                if (!loaded)
                    return qint64(-1);
                best = qMin(best, ns);
            }
            return best;
        };
        // The small time sets the limit below, so a disturbed, too large value would loosen the
        // test; seven runs make that less likely.
        const qint64 smallNs = bestLoadNs("small.xml", 7);
        const qint64 largeNs = bestLoadNs("large.xml", 3);
        QVERIFY(smallNs > 0 && largeNs > 0);
        qInfo("2,000 elements: %lld us, 128,000 elements: %lld us", smallNs / 1000, largeNs / 1000);
        // The manager still holds the last load of large.xml. Counting its keys shows that the
        // speed was not gained by dropping or merging elements.
        QVERIFY(CSettingsManager::instance()->Save(path("large-out.xml")));
        QCOMPARE(savedKeys(readFile(path("large-out.xml"))).size(), 128000);
        // 320 is five times the 64-fold growth in elements: with 2 ms for the small file, the
        // large one may take up to 640 ms.
        QVERIFY2(largeNs < 320 * smallNs, qPrintable(QStringLiteral("ratio %1").arg(double(largeNs) / smallNs)));
        CSettingsManager::instance()->SetItems({});
    }

    void unsafeDeviceNamesAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("backslashes up") << QByteArray("..\\..\\etc\\x");
        QTest::newRow("slashes up") << QByteArray("../../etc/x");
        QTest::newRow("drive") << QByteArray("C:evil");
        QTest::newRow("dot dot") << QByteArray("..");
        QTest::newRow("dot") << QByteArray(".");
        QTest::newRow("control character") << QByteArray("cam\nx");
        QTest::newRow("delete character") << QByteArray("cam\x7F");
    }

    // A valid backup is made first and only one name in its day index is overwritten, so the name
    // is the sole reason for a device to be missing. Both ways of reading the tree are then tried.
    void unsafeDeviceNamesAreSkipped()
    {
        QFETCH(QByteArray, name);
        // Two devices of one day; the first gets the hostile name, the second must still be read.
        const QString dir = path("tree-" + QString::number(qHash(name)));
        QVERIFY(
            testsupport::runKvgen({"backup", "--out", dir, "--rec", "aaaa,1,1,20240101100000,20240101100003",
                                   "--rec", "good,2,1,20240101100000,20240101100003"}));
        QFile index(dir + "/RecordFile/20240101/index02.bin");
        QVERIFY(index.open(QIODevice::ReadWrite));
        QByteArray bytes = index.readAll();
        // The patch below relies on this layout: 8 bytes, then two records of 92, 192 in all.
        // Another layout fails here instead of being overwritten in the wrong place.
        QCOMPARE(bytes.size(), 8 + 2 * 92);
        // The field is filled with zeros to its full 64 bytes, so nothing of "aaaa" survives: ".."
        // becomes two dots and 62 zeros, not "..aa". Both replacements keep the size.
        QByteArray field(64, '\0');
        field.replace(0, name.size(), name);
        bytes.replace(8, 64, field);
        // Reading left the position at the end, where the write would append a second copy.
        QVERIFY(index.seek(0));
        QCOMPARE(index.write(bytes), qint64(bytes.size()));
        index.close();

        QVERIFY(writeFile(path("volumes.txt"), QStringLiteral("letter X %1\n").arg(dir).toUtf8()));
        qputenv("KORVANE_VOLUMES", path("volumes.txt").toUtf8());
        CBackupReader reader;
        std::vector<std::string> index03;
        // Exactly one path, the one of the second device, proves both that the hostile name was
        // dropped and that the walk went on after it.
        QCOMPARE(reader.WalkIndex("X:\\", index03), 1);
        QCOMPARE(QString::fromStdString(index03.at(0)),
                 QString("X:\\RecordFile\\20240101\\good_2_1\\index03.bin"));
        BackupSearchParam param;
        param.root = "X:\\";
        BackupDeviceMap devices;
        QCOMPARE(reader.GetDeviceChannels(devices, param), 1);
        QCOMPARE(int(devices.count("good_2")), 1);
        qunsetenv("KORVANE_VOLUMES");
    }

    void driveTextsStayOnTheirDrive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("native"); // "" = the missing path
        QTest::newRow("up and out") << "X:\\RecordFile\\..\\..\\etc\\passwd"
                                    << "";
        QTest::newRow("forward slashes") << "x:/a/../../b"
                                         << "";
        QTest::newRow("no separator after the colon") << "X:..\\b"
                                                      << "";
        // This text never leaves the drive, yet it is refused too: a ".." segment is not resolved
        // but makes the whole path missing.
        QTest::newRow("up to the root") << "X:\\a\\.."
                                        << "";
        QTest::newRow("ending in dot dot") << "X:\\.."
                                           << "";
        // Only a segment that is exactly ".." counts; dots within a longer name are left alone.
        QTest::newRow("dots inside a name") << "X:\\a..b\\c"
                                            << "a..b/c";
        QTest::newRow("three dots") << "X:\\...\\c"
                                    << ".../c";
        QTest::newRow("one dot") << "X:\\.\\c"
                                 << "./c";
    }

    void driveTextsStayOnTheirDrive()
    {
        QFETCH(QString, text);
        QFETCH(QString, native);
        // The directory "drive" is not created here, as only the text of the result is compared.
        QVERIFY(writeFile(path("drive.txt"), QStringLiteral("letter X %1\n").arg(path("drive")).toUtf8()));
        qputenv("KORVANE_VOLUMES", path("drive.txt").toUtf8());
        const QString got = QString::fromStdString(kvsys::nativePath(text.toStdString()));
        // /dev/null is not a directory, so no path below it can exist, and a refused text acts
        // like a missing file.
        if (native.isEmpty())
            QVERIFY2(got.startsWith("/dev/null/"), qPrintable(got));
        else
            QCOMPARE(got, path("drive") + "/" + native);
        qunsetenv("KORVANE_VOLUMES");
    }
};

// The class is local to this source, so main gets it through this function and owns the object it
// returns.
QObject* newHostileFilesTest()
{
    return new HostileFilesTest;
}

#include "tst_hostile_files.moc"
