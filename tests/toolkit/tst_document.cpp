// The XML document class.
#include "FileSizeLimit.h"
#include "ToolkitTests.h"
#include "tolvaro/GenericDS.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tests share this sample both as file content and as the reference for an untouched file. The
// cut-short row below counts bytes into it, so an edit near the top moves that cut. The
// declaration with its line break takes 39 bytes, the whole text 238.
const char kUpgrade[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Upgrade>\n"
                        "  <ServerAddressEn><Value>http://en.example/</Value></ServerAddressEn>\n"
                        "  <ServerAddressZh><Value>http://zh.example/</Value></ServerAddressZh>\n"
                        "  <Prompt><Value>0</Value></Prompt>\n"
                        "</Upgrade>\n";

// Returns a null string when the file cannot be opened or the write comes up short. The QFile
// closes in its destructor as the function returns, so the bytes are flushed before a caller uses
// the path. The file lasts as long as the caller's QTemporaryDir.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// An absent file and an empty one both give an empty array, which lets the missing-file row
// compare against its own empty bytes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Value element under the named child of the root.
zemui::GenericDS valueOf(const zemui::GenericDS& document, const char* name)
{
    return document.GetChildByName(QLatin1String(name)).GetChildByName(QStringLiteral("Value"));
}

} // namespace

// QtTest runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot it is named after. Every test works in a temporary folder of its own, so none
// depends on a file left by another.
class TstDocument : public QObject
{
    Q_OBJECT
private slots:
    void loadAndRead()
    {
        QTemporaryDir dir;
        zemui::GenericDS document;
        QVERIFY(document.loadXML(writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade)));
        QCOMPARE(document.GetChildByName(QStringLiteral("ServerAddressEn"))
                     .GetChildByName(QStringLiteral("Value"))
                     .GetValue(),
                 QStringLiteral("http://en.example/"));
        QCOMPARE(document.GetChildByName(QStringLiteral("Prompt"))
                     .GetChildByName(QStringLiteral("Value"))
                     .GetValue(),
                 QStringLiteral("0"));
    }

    void missingChildIsHarmless()
    {
        QTemporaryDir dir;
        zemui::GenericDS document;
        QVERIFY(document.loadXML(writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade)));
        // The second lookup runs on the null result of the first, so chained lookups need no check
        // between the steps.
        zemui::GenericDS missing =
            document.GetChildByName(QStringLiteral("Nothing")).GetChildByName(QStringLiteral("Value"));
        QVERIFY(missing.isNull());
        QCOMPARE(missing.GetValue(), QString());
        QVERIFY(!missing.SetValue(QStringLiteral("1")));
        // Nothing was added to the document either.
        QVERIFY(!document.toString().contains(QStringLiteral("Nothing")));
    }

    void setAndSaveRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade);
        zemui::GenericDS document;
        QVERIFY(document.loadXML(path));
        zemui::GenericDS prompt =
            document.GetChildByName(QStringLiteral("Prompt")).GetChildByName(QStringLiteral("Value"));
        QVERIFY(prompt.SetValue(QStringLiteral("1")));
        // This write goes through a handle fetched anew and replaces the 1 set through prompt. The
        // text holds a less-than sign and an ampersand, which cannot stand bare in XML text, so
        // the saver has to escape them.
        QVERIFY(document.GetChildByName(QStringLiteral("Prompt"))
                    .GetChildByName(QStringLiteral("Value"))
                    .SetValue(QStringLiteral("a < b & \"c\"")));
        QVERIFY(document.SaveXML(path));

        zemui::GenericDS again;
        QVERIFY(again.loadXML(path));
        QCOMPARE(
            again.GetChildByName(QStringLiteral("Prompt")).GetChildByName(QStringLiteral("Value")).GetValue(),
            QStringLiteral("a < b & \"c\""));
        QCOMPARE(again.GetChildByName(QStringLiteral("ServerAddressZh"))
                     .GetChildByName(QStringLiteral("Value"))
                     .GetValue(),
                 QStringLiteral("http://zh.example/"));
        // An empty element takes a value too.
        QVERIFY(again.loadXMLText(QStringLiteral("<a><b/></a>")));
        // The text load has replaced the document read from the file. The element b starts with no
        // text inside, so there is no old value for the setter to overwrite.
        QVERIFY(again.GetChildByName(QStringLiteral("b")).SetValue(QStringLiteral("x")));
        QCOMPARE(again.GetChildByName(QStringLiteral("b")).GetValue(), QStringLiteral("x"));
    }

    void damagedOrMissingFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("cut short") << QByteArray(kUpgrade).left(60);
        // The length is given because the first byte is zero: a constructor looking for the
        // terminator would make an empty array and turn this row into the missing-file case. Three
        // control bytes and seven letters make 10.
        QTest::newRow("not XML") << QByteArray("\x00\x01\x02garbage", 10);
    }
    void damagedOrMissingFile()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = bytes.isEmpty() ? dir.filePath(QStringLiteral("none.xml"))
                                             : writeFile(dir, QStringLiteral("bad.xml"), bytes);
        zemui::GenericDS document;
        QVERIFY(!document.loadXML(path));
        QVERIFY(document.isNull());
        QCOMPARE(document.GetChildByName(QStringLiteral("Prompt")).GetValue(), QString());
        // Saving nothing leaves the file as it was.
        QVERIFY(!document.SaveXML(path));
        // For the missing row both sides are empty; for the other rows the damaged bytes must
        // still be there.
        QCOMPARE(readFile(path), bytes);
    }

    // A save that fails part-way (a full disk) keeps the previous file whole, a small document
    // (written only when the file is closed) as well as a large one.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<int>("valueSize");
        QTest::addColumn<int>("limit");
        // A value of 65536 characters takes the output past 4096 bytes during writing. With a
        // single character the document is still longer than 64 bytes, but short enough to wait in
        // a write buffer.
        QTest::newRow("large") << 64 * 1024 << 4096;
        QTest::newRow("small") << 1 << 64;
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(int, valueSize);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade);
        zemui::GenericDS document;
        QVERIFY(document.loadXML(path));
        QVERIFY(valueOf(document, "Prompt").SetValue(QString(valueSize, QLatin1Char('x'))));
        {
            // The limit object lives in this block alone, so it is gone before the old file is
            // read back.
            testsupport::FileSizeLimit full{rlim_t(limit)};
            QVERIFY(!document.SaveXML(path));
        }
        QCOMPARE(readFile(path), QByteArray(kUpgrade));
        // The listing must hold this one name, so a save that goes through a temporary file has to
        // remove it on failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Upgrade.xml")});
    }

    // Whatever declaration a file came with, the saved file carries the saver's own (UTF-8, as
    // written) and reads back with every value intact, save after save.
    void savedFileReadsBack_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("quote inside the encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8'\"?>\n");
        QTest::newRow("other encoding announced")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
        // The line starts with the same five characters as a declaration, yet it is a processing
        // instruction with another name.
        QTest::newRow("instruction named xml-") << QByteArray("<?xml-stylesheet href=\"a.css\"?>\n");
        QTest::newRow("no declaration") << QByteArray();
    }
    void savedFileReadsBack()
    {
        QFETCH(QByteArray, head);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Upgrade.xml"),
                                       head + "<Upgrade><ServerAddressEn><Value>http://en.example/</Value>"
                                              "</ServerAddressEn><Prompt><Value>0</Value></Prompt></Upgrade>\n");
        zemui::GenericDS document;
        // A row whose head the parser rejects is skipped, not failed: the subject here is saving
        // after a load that worked.
        if (!document.loadXML(path))
            QSKIP("the document does not load in the first place");
        // The text has two letters of two bytes each in UTF-8 and two of three bytes. The last two
        // do not exist in ISO-8859-1, so a file really written in that announced encoding could
        // not hold them.
        const QString text = QStringLiteral("Gr\u00fc\u00dfe \u4f60\u597d");
        // Each round ends by loading the file it saved, so the next round starts from the saver's
        // own output. A declaration added a second time would show up here.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(valueOf(document, "Prompt").SetValue(text));
            QVERIFY(document.SaveXML(path));
            const QByteArray saved = readFile(path);
            QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), saved.constData());
            // The space after the name keeps an xml-stylesheet instruction out of the count.
            QCOMPARE(saved.count("<?xml "), 1);
            QVERIFY(saved.contains(text.toUtf8()));
            QVERIFY2(document.loadXML(path), saved.constData());
            QCOMPARE(valueOf(document, "Prompt").GetValue(), text);
            QCOMPARE(valueOf(document, "ServerAddressEn").GetValue(), QStringLiteral("http://en.example/"));
        }
    }

    // A value XML cannot carry (a control character) would make a file that never loads again:
    // the save is refused and the old file stays.
    void unreadableSaveRefused()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade);
        zemui::GenericDS document;
        QVERIFY(document.loadXML(path));
        // The setter accepts the character, so the refusal has to come from the save. XML 1.0 does
        // not allow U+0007 even as a character reference.
        QVERIFY(valueOf(document, "Prompt").SetValue(QStringLiteral("bell\x07")));
        QVERIFY(!document.SaveXML(path));
        QCOMPARE(readFile(path), QByteArray(kUpgrade));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Upgrade.xml")});
    }
};

int runDocumentTests(int argc, char** argv)
{
    // qExec returns 0 when nothing failed, and the caller gets that result unchanged.
    TstDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document.moc"
