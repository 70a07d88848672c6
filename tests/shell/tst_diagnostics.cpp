// The developer diagnostics of the engine stay out of a normal run's output: they come only when
// their category is asked for, whatever the machine does with plain debug lines.
#include "Settings.h"
#include "StreamSource.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

struct Line
{
    QString category;
    QString text;
};

QList<Line>& captured()
{
    static QList<Line> lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    captured().append(Line{QString::fromLatin1(context.category ? context.category : ""), text});
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The lines that start with prefix, logged while trigger runs under the given rules.
    QList<Line> linesOf(const QString& rules, const std::function<void()>& trigger, const QString& prefix)
    {
        QLoggingCategory::setFilterRules(rules);
        captured().clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        trigger();
        qInstallMessageHandler(previous);
        QList<Line> lines;
        for (const Line& line : captured()) {
            if (line.text.startsWith(prefix))
                lines << line;
        }
        return lines;
    }

private slots:
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void offUnlessAsked_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("settings file missing") << "No file to read...";
        QTest::newRow("recording that does not open") << "--vorm-- DALV_GetStreamByFile Failed error = ";
    }
    void offUnlessAsked()
    {
        QFETCH(QString, prefix);
        const QString missing = m_dir.filePath("absent");
        const std::function<void()> trigger = [&] {
            if (prefix.startsWith("No file"))
                QVERIFY(!CSettingsManager::instance()->Load(missing + "/Settings.xml"));
            else
                QVERIFY(!CStreamSource().GetStreamByFile(
                    (missing + "/disk.img\\r.kvr").toLocal8Bit().constData()));
        };
        // Plain debug lines on, as Qt shows them by default: still none of the engine's.
        QVERIFY(linesOf(QStringLiteral("default.debug=true"), trigger, prefix).isEmpty());
        const QList<Line> asked = linesOf(QStringLiteral("korvane.diagnostics.debug=true"), trigger, prefix);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().category, QStringLiteral("korvane.diagnostics"));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
