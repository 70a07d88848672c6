// The XML document class.
#include "FileSizeLimit.h"
#include "ToolkitTests.h"
#include "tolvaro/GenericDS.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kUpgrade[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Upgrade>\n"
                        "  <ServerAddressEn><Value>http://en.example/</Value></ServerAddressEn>\n"
                        "  <ServerAddressZh><Value>http://zh.example/</Value></ServerAddressZh>\n"
                        "  <Prompt><Value>0</Value></Prompt>\n"
                        "</Upgrade>\n";

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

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
        QVERIFY(again.GetChildByName(QStringLiteral("b")).SetValue(QStringLiteral("x")));
        QCOMPARE(again.GetChildByName(QStringLiteral("b")).GetValue(), QStringLiteral("x"));
    }

    void damagedOrMissingFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("cut short") << QByteArray(kUpgrade).left(60);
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
        QCOMPARE(readFile(path), bytes);
    }

    // A save that fails part-way (a full disk) keeps the previous file whole.
    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Upgrade.xml"), kUpgrade);
        zemui::GenericDS document;
        QVERIFY(document.loadXML(path));
        QVERIFY(document.GetChildByName(QStringLiteral("Prompt"))
                    .GetChildByName(QStringLiteral("Value"))
                    .SetValue(QString(64 * 1024, QLatin1Char('x'))));
        {
            testsupport::FileSizeLimit limit(4096);
            QVERIFY(!document.SaveXML(path));
        }
        QCOMPARE(readFile(path), QByteArray(kUpgrade));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Upgrade.xml")});
    }
};

int runDocumentTests(int argc, char** argv)
{
    TstDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document.moc"
