// The update notice over fixture Upgrade.xml files and fixture update servers (folders).
#include "Korvane/UpgradeTool.h"

#include <FileSizeLimit.h>
#include <Screens.h>
#include <Skin.h>
#include <tolvaro/GenericDS.h>
#include <tolvaro/TestSeam.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using tolvaro::TestSeam;

namespace {

upgrade::tagAppProperty appProperty(int language)
{
    upgrade::tagAppProperty p;
    p.language = language;
    p.product = "korvane";
    p.version = "3.0.2.4";
    return p;
}

QByteArray settings(const QByteArray& en, const QByteArray& zh, const QByteArray& prompt)
{
    QByteArray xml = "<Upgrade><ServerAddressEn><Value>" + en + "</Value></ServerAddressEn><ServerAddressZh><Value>"
        + zh + "</Value></ServerAddressZh>";
    if (!prompt.isNull())
        xml += "<Prompt><Value>" + prompt + "</Value></Prompt>";
    return xml + "</Upgrade>";
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString promptValue(const QString& path)
{
    zemui::GenericDS document;
    if (!document.loadXML(path))
        return QStringLiteral("<unreadable>");
    return document.GetChildByName("Prompt").GetChildByName("Value").GetValue();
}

} // namespace

class TestUpgradeTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    QString path() const { return m_program.filePath("Upgrade.xml"); }

private slots:
    void initTestCase() { QVERIFY(testsupport::applySkin()); }
    void init()
    {
        TestSeam::reset();
        TestSeam::setProgramFolder(m_program.path());
        QFile::remove(path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    void readsSettings_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("noPrompt");
        QTest::newRow("english, prompt 1") << 0 << QByteArray("1") << "en-server" << false;
        QTest::newRow("chinese, prompt 7") << 1 << QByteArray("7") << "zh-server" << false;
        QTest::newRow("other language") << 2 << QByteArray("1") << "" << false;
        QTest::newRow("prompt 0") << 0 << QByteArray("0") << "en-server" << true;
        QTest::newRow("prompt abc") << 0 << QByteArray("abc") << "en-server" << true;
        QTest::newRow("prompt missing") << 0 << QByteArray() << "en-server" << true;
    }
    void readsSettings()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, prompt);
        QFETCH(QString, server);
        QFETCH(bool, noPrompt);
        writeFile(path(), settings("en-server", "zh-server", prompt));
        UpgradeTool tool(appProperty(language));
        QCOMPARE(tool.serverAddress(), server);
        QCOMPARE(tool.isNoPrompt(), noPrompt);
        QCOMPARE(tool.settingsPath(), path());
    }

    // The box writes the choice at once; a manual check's setPrompt(true) clears it again.
    void checkBoxWritesChoice()
    {
        writeFile(path(), settings("", "", "1"));
        UpgradeTool tool(appProperty(0));
        QCheckBox* box = tool.findChild<QCheckBox*>("checkBox");
        QVERIFY(box);
        box->setChecked(true);
        QCOMPARE(promptValue(path()), QStringLiteral("0"));
        QVERIFY(tool.isNoPrompt());
        box->setChecked(false);
        QCOMPARE(promptValue(path()), QStringLiteral("1"));
        tool.setPrompt(false);
        tool.setPrompt(true);
        QCOMPARE(promptValue(path()), QStringLiteral("1"));
        QVERIFY(!tool.isNoPrompt());
    }

    // A missing file is made with the choice; a damaged one is never overwritten.
    void setPromptWithoutGoodFile()
    {
        {
            UpgradeTool tool(appProperty(0));
            QVERIFY(tool.isNoPrompt());
            tool.setPrompt(true);
            QCOMPARE(promptValue(path()), QStringLiteral("1"));
            zemui::GenericDS document;
            QVERIFY(document.loadXML(path()));
            QVERIFY(!document.GetChildByName("ServerAddressEn").isNull());
        }
        const QByteArray damaged("<Upgrade><ServerAddressEn><Value>keep me");
        writeFile(path(), damaged);
        UpgradeTool tool(appProperty(0));
        tool.setPrompt(false);
        QCOMPARE(readFile(path()), damaged);
        QVERIFY(tool.isNoPrompt());
    }

    // A choice that cannot be written (a full disk) is said, and the file stays as it was.
    void unwrittenChoiceIsSaid()
    {
        writeFile(path(), settings("", "", "1"));
        const QByteArray before = readFile(path());
        UpgradeTool tool(appProperty(0));
        {
            testsupport::FileSizeLimit full(16);
            tool.findChild<QCheckBox*>("checkBox")->setChecked(true);
        }
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 1);
        QCOMPARE(TestSeam::last().text,
                 QStringLiteral("Upgrade.xml cannot be written: the choice holds until Korvane ends."));
        QCOMPARE(readFile(path()), before);
        QVERIFY(tool.isNoPrompt());
    }

    void checkAgainstServer_data()
    {
        QTest::addColumn<QByteArray>("serverVersion");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("shown");
        QTest::newRow("newer") << QByteArray("3.0.3.0") << true << "V3.0.3.0";
        QTest::newRow("same") << QByteArray("3.0.2.4") << false << "";
        QTest::newRow("no server") << QByteArray() << false << "";
    }
    void checkAgainstServer()
    {
        QFETCH(QByteArray, serverVersion);
        QFETCH(bool, found);
        QFETCH(QString, shown);
        QTemporaryDir server;
        if (!serverVersion.isNull())
            writeFile(server.filePath("update.xml"), "<Update><Product key=\"korvane\"><Version>" + serverVersion
                                                         + "</Version></Product></Update>");
        writeFile(path(), settings(QFile::encodeName(server.path()), "", "1"));
        UpgradeTool tool(appProperty(0));
        QSignalSpy over(&tool, &UpgradeTool::signalUpdateCheckOver);
        tool.checkUpdate();
        QCOMPARE(over.count(), 1);
        QCOMPARE(over.at(0).at(0).toBool(), found);
        QCOMPARE(tool.newVersion(), shown);
        if (found) {
            QCOMPARE(tool.findChild<QLabel*>("versionLabel")->text(), shown);
            QCOMPARE(tool.findChild<QLabel*>("versionLabel")->textFormat(), Qt::PlainText);
            tool.show();
            QVERIFY(!testsupport::saveScreen(&tool, "shell_update_notice").isEmpty());
        }
    }

    // The shown notice ends through its own controls: "Upgrade" and Enter give 1, "Cancel", the
    // close box and Escape give 0.
    void noticeEndsByItsControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("result");
        QTest::newRow("Upgrade") << "upgrade" << 1;
        QTest::newRow("Enter") << "enter" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("close box") << "close" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }
    void noticeEndsByItsControls()
    {
        QFETCH(QString, control);
        QFETCH(int, result);
        writeFile(path(), settings("", "", "1"));
        UpgradeTool tool(appProperty(0));
        bool shown = false;
        QTimer::singleShot(0, &tool, [&] {
            shown = tool.isVisible();
            if (control == QLatin1String("upgrade")) {
                QVERIFY(!testsupport::saveScreen(&tool, "shell_update_notice_controls").isEmpty());
                QTest::mouseClick(tool.getConfirmButtom(), Qt::LeftButton);
            } else if (control == QLatin1String("cancel")) {
                QTest::mouseClick(tool.getCancelButton(), Qt::LeftButton);
            } else if (control == QLatin1String("close")) {
                QTest::mouseClick(tool.getCloseButton(), Qt::LeftButton);
            } else {
                QTest::keyClick(&tool, control == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
            }
            // A notice the control did not end is ended here, so the test fails instead of hanging.
            QTimer::singleShot(0, &tool, [&] {
                if (tool.isVisible())
                    tool.done(-1);
            });
        });
        QCOMPARE(tool.exec(), result);
        QVERIFY(shown);
        QVERIFY(!tool.isVisible());
    }
};

QTEST_MAIN(TestUpgradeTool)
#include "tst_upgradetool.moc"
