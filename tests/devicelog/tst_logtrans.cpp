// Names of the log type codes, the codes the page offers, and the log time text.
#include "Log/LogTrans.h"
#include "LogFixture.h"

#include <QCoreApplication>
#include <QSet>
#include <QTranslator>
#include <QtTest>

// Checks CLogTrans from three sides: the texts for a major and minor code, the codes offered for
// each major, and the layout of a digit string as date and time. The data tables feed names() and
// timeText() row by row, while tableCounts() walks a whole range of codes and so notices entries
// that no row mentions. Each slot builds the CLogTrans it needs, so nothing carries over between
// them. The one process-wide change is the translator in namesAreTranslated(), which is taken out
// again before the results are compared.
class TestLogTrans : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("majorName");
        QTest::addColumn<QString>("minorName");
        QTest::newRow("alarm first") << 1 << 0x1 << "Alarm"
                                     << "Alarm Input";
        QTest::newRow("alarm last") << 1 << 0x51 << "Alarm"
                                    << "VandalProof Detection End";
        // 0x47 has a different text under majors 1, 2 and 4, so a lookup that ignored the major
        // would fail on these rows.
        QTest::newRow("alarm 0x47") << 1 << 0x47 << "Alarm"
                                    << "Vehicle Detection End";
        // A gap in the codes empties the minor name only; the major keeps its name.
        QTest::newRow("alarm gap 0xB") << 1 << 0xB << "Alarm"
                                       << "";
        QTest::newRow("exception 0x4002") << 2 << 0x4002 << "Exception"
                                          << "Fan Abnormal";
        QTest::newRow("exception 0x47") << 2 << 0x47 << "Exception"
                                        << "POE Power Exception";
        QTest::newRow("exception 0xBF") << 2 << 0xBF << "Exception"
                                        << "Disk Error Information V2";
        // The two blanks before "Exception" belong to the expected text. Since translations are
        // found by source text, tidying them would also change the key.
        QTest::newRow("exception double blank") << 2 << 0x53 << "Exception"
                                                << "Synchronize IPC Password  Exception";
        QTest::newRow("operation 0x3003") << 3 << 0x3003 << "Operation"
                                          << "Remote Operation: Factory Defaults";
        // 0x91 and 0x94 share one text, which is part of why tableCounts() finds fewer distinct
        // texts than keys.
        QTest::newRow("operation 0x91") << 3 << 0x91 << "Operation"
                                        << "mor dak zhuan yong";
        QTest::newRow("operation 0x94") << 3 << 0x94 << "Operation"
                                        << "mor dak zhuan yong";
        QTest::newRow("operation first") << 3 << 0x3D << "Operation"
                                         << "Sub-board Plug In";
        QTest::newRow("information 0x47") << 4 << 0x47 << "Information"
                                          << "POE Power Exception Information";
        QTest::newRow("information 0xBF") << 4 << 0xBF << "Information"
                                          << "Disk Error Information V2";
        QTest::newRow("information last") << 4 << 0xC5 << "Information"
                                          << "Talk Record";
        QTest::newRow("information negative minor") << 4 << -1 << "Information"
                                                    << "";
        // Outside majors 1 to 4 both names are empty, even for minor 0x1, which has a name under
        // major 1.
        QTest::newRow("major 0") << 0 << 0x1 << ""
                                 << "";
        QTest::newRow("major 5") << 5 << 0x1 << ""
                                 << "";
        QTest::newRow("major 7") << 7 << 0x1 << ""
                                 << "";
        QTest::newRow("major -1") << -1 << 0x1 << ""
                                  << "";
    }

    void names()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, majorName);
        QFETCH(QString, minorName);
        const CLogTrans trans;
        QCOMPARE(trans.majorName(major), majorName);
        QCOMPARE(trans.minorName(major, minor), minorName);
    }

    // The whole vocabulary: keys per major, distinct texts, offered codes all named and unique.
    void tableCounts()
    {
        const CLogTrans trans;
        // Both arrays are indexed by major - 1. The keys add up to 64 + 48 + 269 + 52 = 433, the
        // total checked after the loop.
        const int expectedKeys[] = {64, 48, 269, 52};
        const int expectedOffered[] = {62, 29, 170, 32};
        QSet<QString> texts;
        int keys = 0;
        for (int major = 1; major <= 4; ++major) {
            int named = 0;
            // The range reaches past the high codes such as 0x3003 and 0x4002, so they are counted
            // along with the low ones.
            for (int minor = 0; minor <= 0x5000; ++minor) {
                const QString name = trans.minorName(major, minor);
                if (!name.isEmpty()) {
                    ++named;
                    texts.insert(name);
                }
            }
            QCOMPARE(named, expectedKeys[major - 1]);
            keys += named;
            const QVector<int> offered = CLogTrans::offeredMinors(major);
            QCOMPARE(offered.size(), expectedOffered[major - 1]);
            // A code offered twice would make the set smaller than the list.
            QCOMPARE(QSet<int>(offered.begin(), offered.end()).size(), offered.size());
            for (int code : offered)
                QVERIFY2(!trans.minorName(major, code).isEmpty(), qPrintable(QString::number(code, 16)));
        }
        QCOMPARE(keys, 433);
        // Four fewer than the 433 keys, because some codes share a text with another. A corrected
        // spelling in one of a pair changes this number.
        QCOMPARE(texts.size(), 429);
        QVERIFY(CLogTrans::offeredMinors(0).isEmpty());
        QVERIFY(CLogTrans::offeredMinors(5).isEmpty());
        // The page lists them in this order.
        QCOMPARE(CLogTrans::offeredMinors(3).mid(0, 4), QVector<int>({0x7C, 0x7D, 0x74, 0x75}));
        QCOMPARE(CLogTrans::offeredMinors(1).constLast(), 0x47);
    }

    // Names are looked up through the QObject context every time, so a translation replaces them.
    void namesAreTranslated()
    {
        // Built before the translator is installed, so names fixed at construction would fail the
        // test.
        const CLogTrans trans;
        logfixture::MapTranslator translator;
        translator.texts.insert("QObject|Fan Abnormal", QStringLiteral("Lüfter gestört"));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The text is fetched first and compared after the translator is removed, because a
        // failing QCOMPARE returns at once and would leave the translator installed for later
        // slots.
        const QString translated = trans.minorName(2, 0x4002);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(translated, QStringLiteral("Lüfter gestört"));
        QCOMPARE(trans.minorName(2, 0x4002), QStringLiteral("Fan Abnormal"));
    }

    void timeText_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("record time") << QByteArray("20220616093005") << "2022-06-16 09:30:05";
        // The separators are fixed and a missing digit before the last colon becomes a blank, but
        // missing seconds add nothing after it.
        QTest::newRow("no seconds") << QByteArray("202206160930") << "2022-06-16 09:30:";
        QTest::newRow("year only") << QByteArray("2022") << "2022-  -     :  :";
        QTest::newRow("empty") << QByteArray("") << "    -  -     :  :";
        // Seconds run to the end of the input, so digits past the fourteenth are appended rather
        // than cut: "05" and "99" give "0599".
        QTest::newRow("longer") << QByteArray("2022061609300599") << "2022-06-16 09:30:0599";
    }

    void timeText()
    {
        QFETCH(QByteArray, digits);
        QFETCH(QString, text);
        QCOMPARE(CLogTrans().timeText(digits.constData()), text);
    }

    void timeTextOfNull()
    {
        // Null gives no text at all, unlike the empty string, which still gives the separators.
        const QString text = CLogTrans().timeText(nullptr);
        QVERIFY(text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLogTrans)
#include "tst_logtrans.moc"
