// The XML export of the log table, read back with QXmlStreamReader.
#include "Log/LogSearch.h"
#include "Log/LogWriteThread.h"
#include "LogFixture.h"

#include <FileSizeLimit.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Exports log tables to XML with CLogWriteThread and checks the files by parsing them again.
// fill() builds a model with the search code's own row items, write() runs the thread to its end
// and returns the result it signalled, and parse() turns the file into one list of element and
// text pairs per Log. The tests cover content and order, translated element names, the number of
// write calls, and what is left on disk after a failure. The model must be filled, and sorted
// where that matters, before write() is called, since the thread works on the model it is given.
struct Parsed
{
    // Stays false when the file can't be opened, so a missing export fails the same check as
    // broken XML.
    bool wellFormed = false;
    QString root;
    QList<QList<QPair<QString, QString>>> logs; // per Log: (element, text)
};

// Keeps a stack of open element names, whose depth tells where the reader is: at depth 0 a start
// element is the root, at depth 2 below Logs it is a new Log, and at depth 3 it is a field of the
// latest Log.
Parsed parse(const QString& path)
{
    Parsed out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QStringList open;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (open.isEmpty())
                out.root = name;
            if (open.size() == 2 && open[1] == "Logs" && name == "Log")
                out.logs.append(QList<QPair<QString, QString>>());
            if (open.size() == 3 && name != "Log") {
                // Reads the field's text up to and including its end element. The name therefore
                // never goes on the stack, and no end element will come to take it off.
                const QString text = xml.readElementText();
                out.logs.last().append(qMakePair(name, text));
                continue; // readElementText consumed the end element
            }
            open << name;
        } else if (token == QXmlStreamReader::EndElement) {
            open.removeLast();
        }
    }
    // Read after the loop, because atEnd() also turns true on an error, and a file cut short is
    // only known as such then.
    out.wellFormed = !xml.hasError();
    return out;
}

// Runs one export and returns the result code from the signal's first argument, with the second
// one, the failure text, in *reason. Gives -1 unless the signal came exactly once, so a silent
// thread or a double report fails the caller's comparison.
int write(QAbstractItemModel* model, const QString& path, QString* reason = nullptr)
{
    CLogWriteThread writer;
    writer.setPath(path);
    writer.setModel(model);
    // The spy must exist before start(), or a quick export could signal unseen. It records
    // directly in the emitting thread, so no event loop is needed, and wait() makes the result
    // ready to read.
    QSignalSpy over(&writer, &CLogWriteThread::signalSendWriteOver);
    writer.start();
    writer.wait();
    if (over.count() != 1)
        return -1;
    if (reason)
        *reason = over.at(0).at(1).toString();
    return over.at(0).at(0).toInt();
}

// Write system calls the process made so far (the kernel's count in /proc/self/io); -1 unknown.
qint64 writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // "syscw:" is six characters long, so mid(6) leaves the number with its blanks, which
        // trimmed() removes.
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// A log table as the search builds it.
void fill(QStandardItemModel* model, const QList<QStringList>& rows)
{
    // Twelve columns: the running number and eleven texts. Rows with fewer texts leave the
    // remaining fields as LogRow sets them, and surplus texts are dropped.
    model->setColumnCount(12);
    int number = 1;
    for (const QStringList& texts : rows) {
        LogRow row;
        for (int i = 0; i < texts.size() && i < LogRow::kFieldCount; ++i)
            row.fields[i] = texts[i];
        model->appendRow(CLogSearch::makeRowItems(row, number++));
    }
}

// Eleven names for twelve columns, in the order the export must write them. The eighth text of a
// row has no element: in roundTrip() the "9" after "255" doesn't appear among the expected values.
const QStringList kElements = {"ID",
                               "OperationTime",
                               "MajorType",
                               "MinorType",
                               "LocalOperator",
                               "RemoteOperator",
                               "RemoteHostAddress",
                               "ChannelNo",
                               "DiskNo",
                               "AlarmInput",
                               "AlarmOutput"};

} // namespace

// Each slot builds its own model. The exports of the passing cases go into one shared temporary
// folder under different file names, while failures() uses a fresh folder per row so that it can
// compare complete listings.
class TestLogWrite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Rows in the model's current (sorted) order, eleven elements each, texts as displayed with
    // XML-special characters escaped and characters XML forbids left out.
    void roundTrip()
    {
        QStandardItemModel model;
        // The literal with \x01 is split in two because a hex escape takes in every hex digit that
        // follows: written in one piece, the "c" of "ctl" would become part of the escape.
        fill(&model, {{"2022-06-16 09:30:05", "Alarm", "Alarm Input", "rem<&>\"'",
                       QString::fromUtf8("Čapek 操作"), "192.168.0.1", "255", "9", "2", "3", "4"},
                      {"2022-06-16 08:00:00", "Operation", "",
                       QStringLiteral("tab\tand\x01"
                                      "ctl\x1F"),
                       QStringLiteral("bad") + QChar(0xD800) + QChar(0xFFFF) + "end", "10.0.0.2", "1", "0",
                       "0", "0", "0"}});
        model.sort(1); // by time, as a header click does
        const QString path = m_dir.filePath("log.xml");
        QCOMPARE(write(&model, path), int(CLogWriteThread::Written));

        const Parsed xml = parse(path);
        QVERIFY(xml.wellFormed);
        QCOMPARE(xml.root, QStringLiteral("LogTypes"));
        QCOMPARE(xml.logs.size(), 2);
        for (const auto& log : xml.logs) {
            QStringList names;
            for (const auto& element : log)
                names << element.first;
            QCOMPARE(names, kElements);
        }
        const auto& first = xml.logs[0];
        // The earlier time comes first after sorting but keeps the number it got in fill(), so the
        // ID isn't the position in the file.
        QCOMPARE(first[0].second, QStringLiteral("0002"));
        QCOMPARE(first[1].second, QStringLiteral("2022-06-16 08:00:00"));
        QCOMPARE(first[3].second, QString());
        // An unpaired surrogate and U+FFFF can't stand in XML even as escapes, so they are dropped
        // and the text around them closes up.
        QCOMPARE(first[4].second, QStringLiteral("badend"));
        // Tab is the one control character of this text that XML allows; 0x01 and 0x1F disappear.
        // The remote operator comes fourth in the row but is written after the local one.
        QCOMPARE(first[5].second, QStringLiteral("tab\tandctl"));
        const auto& second = xml.logs[1];
        QCOMPARE(second[0].second, QStringLiteral("0001"));
        QCOMPARE(second[4].second, QString::fromUtf8("Čapek 操作"));
        QCOMPARE(second[5].second, QStringLiteral("rem<&>\"'"));
        QCOMPARE(second[6].second, QStringLiteral("192.168.0.1"));
        QCOMPARE(second[7].second, QStringLiteral("255"));
        QCOMPARE(second[10].second, QStringLiteral("4"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Searches the raw bytes, so the column left out can't turn up anywhere, not even outside
        // the Log elements that parse() collects.
        QVERIFY(!bytes.contains("ParameterType"));
    }

    // Translated names of columns 8 to 11 are used when they are XML names, the English ones otherwise.
    void translatedElementNames()
    {
        logfixture::MapTranslator translator;
        // "Channel No" has a blank and "1Eingang" starts with a digit. Neither is a valid XML
        // name, so the English name must stand in for each.
        translator.texts.insert("CLogWriteThread|ChannelNo", QStringLiteral("Channel No"));
        translator.texts.insert("CLogWriteThread|DiskNo", QStringLiteral("Plattennummer"));
        translator.texts.insert("CLogWriteThread|AlarmInput", QStringLiteral("1Eingang"));
        translator.texts.insert("CLogWriteThread|AlarmOutput", QStringLiteral("Alarmausgang"));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QStandardItemModel model;
        fill(&model, {{"2022-06-16 09:30:05", "Alarm", "Alarm Input"}});
        const QString path = m_dir.filePath("translated.xml");
        const int result = write(&model, path);
        // Removed before the first comparison, since a failing one returns and would leave the
        // translator active for the slots after it.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(result, int(CLogWriteThread::Written));
        const Parsed xml = parse(path);
        QVERIFY(xml.wellFormed);
        QCOMPARE(xml.logs.size(), 1);
        QStringList names;
        for (const auto& element : xml.logs[0])
            names << element.first;
        // mid(7) skips the seven elements before ChannelNo, leaving the four whose names can be
        // translated.
        QCOMPARE(names.mid(7), QStringList({"ChannelNo", "Plattennummer", "AlarmInput", "Alarmausgang"}));
    }

    // A 2,000-row export goes down in large writes, not one system call per XML token.
    void exportWritesInLargeBlocks()
    {
        QStandardItemModel model;
        QList<QStringList> rows;
        for (int i = 0; i < 2000; ++i)
            rows << QStringList({"2022-06-16 09:30:05", "Alarm", "Alarm Input", "someone", "admin",
                                 "192.168.0.1", "1", "2", "3", "4", "5"});
        fill(&model, rows);
        const QString path = m_dir.filePath("large.xml");
        const qint64 before = writeCalls();
        if (before < 0)
            QSKIP("the kernel counts no write calls here (/proc/self/io)");
        QCOMPARE(write(&model, path), int(CLogWriteThread::Written));
        // Taken before the file is parsed, so the count covers little besides the export.
        const qint64 calls = writeCalls() - before;
        const qint64 bytes = QFileInfo(path).size();
        // Makes sure the low count isn't due to an incomplete file. With eleven elements per row
        // there are 22,000 elements, so a call per element would far exceed the limit, while a
        // file of 1 MiB may use 16 + 20 = 36 calls.
        QCOMPARE(parse(path).logs.size(), 2000);
        // 64 KiB a call, and a few to spare for anything else the process writes meanwhile.
        QVERIFY2(calls <= bytes / 65536 + 20,
                 qPrintable(QStringLiteral("%1 write calls for %2 bytes").arg(calls).arg(bytes)));
    }

    // A failed export says why, leaves no file behind, and keeps a file it was to replace as it was.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("old"); // what the path held before; empty for nothing
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("result");
        QTest::newRow("folder missing")
            << "missing/log.xml" << QByteArray() << false << int(CLogWriteThread::OpenFailed);
        // "." names the temporary folder itself, which exists but can't be opened as a file to
        // write.
        QTest::newRow("a folder") << "." << QByteArray() << false << int(CLogWriteThread::OpenFailed);
        QTest::newRow("disk full") << "log.xml" << QByteArray() << true << int(CLogWriteThread::WriteFailed);
        QTest::newRow("disk full, replacing") << "log.xml" << QByteArray("<LogTypes>kept</LogTypes>") << true
                                              << int(CLogWriteThread::WriteFailed);
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, old);
        QFETCH(bool, full);
        QFETCH(int, result);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(path);
        if (!old.isEmpty()) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // Hidden entries are listed too, so a temporary file with a leading dot that stayed behind
        // would show up in the comparison after the export.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStandardItemModel model;
        QList<QStringList> rows;
        // The time texts alone come to 500 * 19 = 9,500 bytes, well over the 4,096 the size limit
        // allows.
        for (int i = 0; i < 500; ++i) // more than one write buffer
            rows << QStringList({"2022-06-16 09:30:05", "Alarm", "Alarm Input", "someone"});
        fill(&model, rows);
        QString reason;
        {
            // The limit object ends with this block, also when the comparison inside returns
            // early, so the later checks and the following rows run without it.
            std::unique_ptr<testsupport::FileSizeLimit> limit;
            if (full)
                limit = std::make_unique<testsupport::FileSizeLimit>(4096);
            QCOMPARE(write(&model, target, &reason), result);
        }
        QVERIFY(!reason.isEmpty());
        // The reason must not contain the folder's path.
        QVERIFY2(!reason.contains(dir.path()), qPrintable(reason));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // With the old content still there byte for byte, the failed export can't have written
        // into the target directly.
        if (!old.isEmpty())
            QCOMPARE(readFile(target), old);
    }
};

QTEST_GUILESS_MAIN(TestLogWrite)
#include "tst_logwrite.moc"
