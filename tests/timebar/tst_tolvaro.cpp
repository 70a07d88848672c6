/*
 * Checks the connect macro and the function name helper of the tolvaro library. The two connection
 * tests use the test object as sender and receiver of ping, and hold a DebugCapture while they
 * compare the written debug lines with the expected ones. The name test is driven by rows that
 * pair a compiler-style signature with the qualified name wanted from it.
 */
#include <QtTest>
#include <tolvaro/Connect.h>
#include <tolvaro/ShareTools.h>

namespace {

// A message handler is a plain function and carries no state, so the target list travels here;
// null means nothing is being collected.
QStringList* capturedLines = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages of other types are dropped while the handler is installed; they are not passed on
    // to the previous one.
    if (capturedLines && type == QtDebugMsg)
        capturedLines->append(message);
}

// Collects the debug lines written while it lives.
struct DebugCapture
{
    DebugCapture()
        : previous(qInstallMessageHandler(captureHandler))
    {
        // Set after the handler is installed; a message arriving in between meets the null check
        // in captureHandler.
        capturedLines = &lines;
    }
    ~DebugCapture()
    {
        qInstallMessageHandler(previous);
        capturedLines = nullptr;
    }
    QStringList lines;
    QtMessageHandler previous;
};

} // namespace

class ToolkitTest : public QObject
{
    Q_OBJECT
signals:
    void ping(int value);

private slots:
    // Adds rather than stores, so a doubled connection shows: ping(2) would leave 4. QTest does
    // not run this slot as a test because it takes a parameter.
    void onPing(int value) { m_received += value; }

    void connectSuccessIsSilent();
    void connectFailureIsLogged();
    void functionName_data();
    void functionName();

private:
    int m_received = 0;
};

void ToolkitTest::connectSuccessIsSilent()
{
    DebugCapture capture;

    m_received = 0;
    int viaFunctor = 0;
    QVERIFY(KV_CONNECT(this, &ToolkitTest::ping, this, &ToolkitTest::onPing));
    QVERIFY(KV_CONNECT(this, &ToolkitTest::ping, this, [&viaFunctor](int value) { viaFunctor = value; }));
    emit ping(7);
    QCOMPARE(m_received, 7);
    QCOMPARE(viaFunctor, 7);
    QVERIFY(capture.lines.isEmpty());
    // The next test runs on the same object, and a leftover onPing connection would make its first
    // unique connection fail.
    disconnect(this, &ToolkitTest::ping, nullptr, nullptr);
}

void ToolkitTest::connectFailureIsLogged()
{
    DebugCapture capture;

    QObject other;
    QVERIFY(KV_CONNECT(this, &ToolkitTest::ping, this, &ToolkitTest::onPing, Qt::UniqueConnection));
    // A second unique connection is refused by Qt without a word of its own.
    const int line = __LINE__ + 1;
    const bool made = KV_CONNECT(this, &ToolkitTest::ping, this, &ToolkitTest::onPing, Qt::UniqueConnection);
    QVERIFY(!made);
    // The expected text holds the line of the failing macro call, so that call must stay directly
    // beneath the __LINE__ statement.
    QCOMPARE(capture.lines,
             QStringList{QStringLiteral("connect failure! %1:%2 in ToolkitTest::connectFailureIsLogged")
                             .arg(QString::fromLocal8Bit(__FILE__))
                             .arg(line)});

    // The program goes on: the first connection still works.
    m_received = 0;
    emit ping(2);
    QCOMPARE(m_received, 2);
    disconnect(this, &ToolkitTest::ping, nullptr, nullptr);
}

void ToolkitTest::functionName_data()
{
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<QString>("name");

    QTest::newRow("member") << "void Korvane::initConnect()"
                            << "Korvane::initConnect";
    QTest::newRow("constructor") << "VideoTimeSliderWidget::VideoTimeSliderWidget(QWidget*)"
                                 << "VideoTimeSliderWidget::VideoTimeSliderWidget";
    QTest::newRow("free function") << "int main(int, char**)"
                                   << "main";
    QTest::newRow("pointer result, const") << "const char* Foo::name() const"
                                           << "Foo::name";
    QTest::newRow("template result") << "QMap<int, QString> Foo::map(int) const"
                                     << "Foo::map";
    // The parentheses inside the template argument must not be taken for the parameter list.
    QTest::newRow("function type in result") << "std::function<void(int)> Foo::callback()"
                                             << "Foo::callback";
    QTest::newRow("template class") << "void Foo<T>::bar(T) [with T = int]"
                                    << "Foo<T>::bar";
    // This angle bracket belongs to the operator's name and opens no template argument list.
    QTest::newRow("operator less") << "bool Foo::operator<(const Foo&) const"
                                   << "Foo::operator<";
    QTest::newRow("operator greater") << "bool Foo::operator>(const Foo&) const"
                                      << "Foo::operator>";
    // The first pair of parentheses is part of the name, the second is the parameter list.
    QTest::newRow("call operator") << "void Foo::operator()(int)"
                                   << "Foo::operator()";
    QTest::newRow("unnamed namespace") << "void {anonymous}::helper()"
                                       << "{anonymous}::helper";
    // Both spellings of an unnamed namespace give the same result, the one in braces.
    QTest::newRow("unnamed namespace, other spelling") << "void (anonymous namespace)::helper()"
                                                       << "{anonymous}::helper";
}

void ToolkitTest::functionName()
{
    QFETCH(QString, pretty);
    QFETCH(QString, name);
    QCOMPARE(ShareTools::functionName(pretty.toLatin1().constData()), name);
}

QTEST_GUILESS_MAIN(ToolkitTest)
#include "tst_tolvaro.moc"
