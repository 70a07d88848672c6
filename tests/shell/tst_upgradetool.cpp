// The update notice over fixture Upgrade.xml files and fixture update servers (folders).
#include "Korvane/UpgradeTool.h"

#include <FileSizeLimit.h>
#include <LocalHttpServer.h>
#include <Screens.h>
#include <Skin.h>
#include <StuckFifo.h>
#include <tolvaro/GenericDS.h>
#include <tolvaro/Progress.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/WarningDlg.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using tolvaro::TestSeam;
using upgrade::CheckResult;
using upgrade::DownloadResult;

namespace {

// The installed side of each comparison is product "korvane" at 3.0.2.4. The manifests below use
// the same product key, and their versions are chosen as newer than or equal to this one.
upgrade::tagAppProperty appProperty(int language)
{
    upgrade::tagAppProperty p;
    p.language = language;
    p.product = "korvane";
    p.version = "3.0.2.4";
    return p;
}

// A null prompt leaves the Prompt element out altogether, while any other value, even an empty
// one, writes it. The values go in unescaped, so callers must pass text that holds no markup
// characters.
QByteArray settings(const QByteArray& en, const QByteArray& zh, const QByteArray& prompt)
{
    QByteArray xml = "<Upgrade><ServerAddressEn><Value>" + en + "</Value></ServerAddressEn><ServerAddressZh><Value>"
        + zh + "</Value></ServerAddressZh>";
    if (!prompt.isNull())
        xml += "<Prompt><Value>" + prompt + "</Value></Prompt>";
    return xml + "</Upgrade>";
}

// QVERIFY returns from this helper only: a file that cannot be opened marks the test failed, but
// the caller runs on. The file is flushed and closed when the QFile goes out of scope, so the data
// is on disk before a tool reads it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// non-empty bytes fails in both cases.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the file afresh from disk, so callers check what was really written and not what the
// dialog remembers. The marker for an unreadable file can never equal "0" or "1".
QString promptValue(const QString& path)
{
    zemui::GenericDS document;
    if (!document.loadXML(path))
        return QStringLiteral("<unreadable>");
    return document.GetChildByName("Prompt").GetChildByName("Value").GetValue();
}

} // namespace

// Every row builds its own UpgradeTool over the one Upgrade.xml path in m_program. Tests write
// that file first and construct the tool afterwards, since its settings are looked at without any
// separate load call.
class TestUpgradeTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    QString path() const { return m_program.filePath("Upgrade.xml"); }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::applySkin());
        // QSignalSpy keeps signal arguments as QVariant, so the enum must be a known metatype
        // before signalUpgradeOver is recorded and read back with value<DownloadResult>().
        qRegisterMetaType<DownloadResult>();
    }
    // Qt Test calls this before each data row, not just each function. The message counts compared
    // below are meant for one row alone, and no row may find the settings file of the row before.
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
        // Only 0 and 1 pick an address, English and Chinese in that order; another language gets
        // an empty one, although the file holds both.
        QTest::newRow("other language") << 2 << QByteArray("1") << "" << false;
        QTest::newRow("prompt 0") << 0 << QByteArray("0") << "en-server" << true;
        // Text that is no number counts like 0 and silences the notice, as does a missing element,
        // whereas 7 above counts like 1.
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
        // Stops the test here if no child has that object name, before the pointer is used.
        QVERIFY(box);
        // A ticked box means "do not prompt", so the stored value is the reverse of the box:
        // checked writes 0, unchecked writes 1.
        box->setChecked(true);
        QCOMPARE(promptValue(path()), QStringLiteral("0"));
        QVERIFY(tool.isNoPrompt());
        box->setChecked(false);
        QCOMPARE(promptValue(path()), QStringLiteral("1"));
        // Unticking the box has already left 1 in the file. Going to false first gives
        // setPrompt(true) something to change; without this step the last two checks would pass
        // even if it did nothing.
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
            // With no file at all the tool starts out silent, just as with a missing Prompt
            // element.
            QVERIFY(tool.isNoPrompt());
            tool.setPrompt(true);
            QCOMPARE(promptValue(path()), QStringLiteral("1"));
            zemui::GenericDS document;
            QVERIFY(document.loadXML(path()));
            // The new file is more than the choice: it also carries the server address element,
            // which a user can then fill in.
            QVERIFY(!document.GetChildByName("ServerAddressEn").isNull());
        }
        const QByteArray damaged("<Upgrade><ServerAddressEn><Value>keep me");
        writeFile(path(), damaged);
        UpgradeTool tool(appProperty(0));
        tool.setPrompt(false);
        // Compared byte for byte, so the cut-off address text must survive exactly, not merely
        // some readable part of it.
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
            // The settings text is longer than this limit, so saving it fails with the system's
            // "File too large". The braces keep the limit to this one click, so that the checks
            // after it run without it.
            testsupport::FileSizeLimit full(16);
            tool.findChild<QCheckBox*>("checkBox")->setChecked(true);
        }
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 1);
        QCOMPARE(TestSeam::last().text, "Upgrade.xml cannot be written: the choice holds until Korvane ends.\n" +
                                             path() + ": File too large");
        // File and memory differ on purpose from here on: the file still says 1, while the tool
        // keeps the choice just made.
        QCOMPARE(readFile(path()), before);
        QVERIFY(tool.isNoPrompt());
    }

    // The answer comes from the event loop, after checkUpdate returned: the client runs on a
    // thread of its own. A failure is told apart from "nothing newer".
    void checkAgainstServer_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("address");
        QTest::addColumn<CheckResult>("result");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("failure");
        const auto version = [](const QByteArray& v) {
            return "<Update><Product key=\"korvane\"><Version>" + v + "</Version></Product></Update>";
        };
        QTest::newRow("newer") << version("3.0.3.0") << true << CheckResult::NewVersion << "V3.0.3.0"
                               << "";
        QTest::newRow("same") << version("3.0.2.4") << true << CheckResult::Latest << ""
                              << "";
        // The null manifest means no update.xml is written, so the server folder exists but is
        // empty.
        QTest::newRow("no manifest") << QByteArray() << true << CheckResult::Unreachable << ""
                                     << "Cannot reach the update server.";
        QTest::newRow("damaged manifest")
            << QByteArray("<Update><Product key=\"korvane\"><Vers") << true << CheckResult::Damaged << ""
            << "The update server sent damaged update information.";
        // The manifest here is sound and newer, so the result can come only from the empty
        // address.
        QTest::newRow("no address") << version("3.0.3.0") << false << CheckResult::NoServer << ""
                                    << "No update server is set.";
    }
    void checkAgainstServer()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, address);
        QFETCH(CheckResult, result);
        QFETCH(QString, shown);
        QFETCH(QString, failure);
        QTemporaryDir server;
        if (!manifest.isNull())
            writeFile(server.filePath("update.xml"), manifest);
        writeFile(path(), settings(address ? QFile::encodeName(server.path()) : QByteArray(), "", "1"));
        UpgradeTool tool(appProperty(0));
        // The spy is attached before the check starts, so no signal can slip past it.
        QSignalSpy over(&tool, &UpgradeTool::signalUpdateCheckOver);
        tool.checkUpdate();
        // Holds for the row without an address too: even an answer needing no server is put off
        // until the event loop runs. An early signal would fail the count below, and wait() would
        // not see it.
        QVERIFY(tool.isChecking());
        QCOMPARE(over.count(), 0);
        QVERIFY(over.wait(20000));
        QVERIFY(!tool.isChecking());
        QCOMPARE(over.count(), 1);
        // The signal's flag is true for a new version only. "Latest" and the failures all send
        // false, so checkResult() is needed to tell them apart.
        const bool found = result == CheckResult::NewVersion;
        QCOMPARE(over.at(0).at(0).toBool(), found);
        QCOMPARE(tool.checkResult(), result);
        QCOMPARE(UpgradeTool::checkFailureText(result), failure);
        QCOMPARE(tool.newVersion(), shown);
        if (found) {
            QCOMPARE(tool.findChild<QLabel*>("versionLabel")->text(), shown);
            // The version text comes from the server, and plain text format shows any markup in it
            // literally.
            QCOMPARE(tool.findChild<QLabel*>("versionLabel")->textFormat(), Qt::PlainText);
            tool.show();
            QVERIFY(!testsupport::saveScreen(&tool, "shell_update_notice").isEmpty());
        }
    }

    // An update address whose update.xml is a FIFO (as a stalled mount, it never answers a
    // blocking read) holds neither the caller nor the GUI thread: the check answers "cannot
    // reach".
    void fifoManifestHoldsNothing()
    {
        QTemporaryDir server;
        // Locals are destroyed in reverse order, so the tool goes first, then the FIFO, and last
        // the folder that holds it.
        testsupport::StuckFifo fifo(server.filePath("update.xml"));
        QVERIFY(fifo.made());
        writeFile(path(), settings(QFile::encodeName(server.path()), "", "1"));
        UpgradeTool tool(appProperty(0));
        QSignalSpy over(&tool, &UpgradeTool::signalUpdateCheckOver);
        tool.checkUpdate();
        QVERIFY(fifo.returnedInTime());
        QVERIFY(over.wait(20000));
        QCOMPARE(over.at(0).at(0).toBool(), false);
        QCOMPARE(tool.checkResult(), CheckResult::Unreachable);
    }

    // "Upgrade" that cannot fetch or verify the package says so in words, after a progress dialog
    // that follows the download; a package that arrives whole and sound is started and nothing
    // more is said. Pressed through the notice's own button, then handed over as the program does.
    void upgradeSaysWhatWentWrong_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<DownloadResult>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("sound package") << "" << DownloadResult::Started << "";
        QTest::newRow("wrong digest")
            << "digest" << DownloadResult::Damaged << "The downloaded update is damaged.";
        QTest::newRow("server gone") << "gone" << DownloadResult::FetchFailed
                                     << "The update could not be downloaded.";
        QTest::newRow("full temporary folder")
            << "full" << DownloadResult::SaveFailed
            << "The update could not be downloaded: the temporary folder is full or cannot be written.";
    }
    void upgradeSaysWhatWentWrong()
    {
        QFETCH(QString, trouble);
        QFETCH(DownloadResult, result);
        QFETCH(QString, text);
        QTemporaryDir tmp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix, so the download lands in a folder of
        // this row's own. The old value is kept to be put back after the download.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString mark = tmp.filePath("ran");
        // Running the script creates the mark file, which is how a started package is noticed. The
        // 256 KiB comment line makes it big enough to outgrow the 64 KiB limit of the "full" row
        // and to arrive in visible steps.
        const QByteArray script =
            "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n# " + QByteArray(256 * 1024, 'k') + "\n";
        // 64 letters "a" have the form of a SHA-256 digest in hex, 32 bytes at two digits each, so
        // this row fails on the comparison and not on a malformed value.
        const QByteArray digest = trouble == QLatin1String("digest")
                                      ? QByteArray(64, 'a')
                                      : QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex();
        testsupport::LocalHttpServer server;
        // The manifest gives the package by bare name, and it is served from the same folder as
        // update.xml.
        server.answer("/updates/update.xml",
                      {200,
                       "<Update><Product key=\"korvane\"><Version>4.0</Version><Package>"
                       "p.run</Package><Sha256>" +
                           digest + "</Sha256></Product></Update>",
                       1, 0, -1});
        // In pieces, so that the dialog shows the download on its way.
        server.answer("/updates/p.run", {200, script, 5, 300, -1});
        writeFile(path(), settings(server.address().toUtf8(), "", "1"));
        UpgradeTool tool(appProperty(0));
        QSignalSpy over(&tool, &UpgradeTool::signalUpdateCheckOver);
        QSignalSpy upgraded(&tool, &UpgradeTool::signalUpgradeOver);
        tool.checkUpdate();
        QVERIFY(over.wait(20000));
        QVERIFY(over.at(0).at(0).toBool());
        // Closed only after the check has succeeded, so the manifest is already read and just the
        // package fetch fails.
        if (trouble == QLatin1String("gone"))
            server.close();

        // The progress dialog is up while the package comes: watched from a timer, since the
        // download runs inside its loop.
        QList<int> bar;
        bool progressSaved = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<zemui::Progress*>(QApplication::activeModalWidget());
            if (!progress)
                return;
            const int value = progress->findChild<QProgressBar*>()->value();
            // Repeated readings are dropped: ticks that see 0, 0, 200, 200, 1000 leave 0, 200,
            // 1000.
            if (bar.isEmpty() || bar.last() != value)
                bar << value;
            if (value > 0 && value < 1000 && trouble.isEmpty() && !progressSaved)
                progressSaved =
                    !testsupport::saveScreen(progress, "shell_update_download_progress").isEmpty();
        });
        // Two of the failures are shown for real, for their pictures.
        const bool picture = trouble == QLatin1String("digest") || trouble == QLatin1String("gone");
        if (picture) {
            // With scripting off the message box really opens and blocks until it is pressed, so
            // the handler connected below must click its button. The box is still counted by the
            // seam, as the checks at the end expect.
            TestSeam::setScripted(false);
            connect(&watch, &QTimer::timeout, [&] {
                auto* message = qobject_cast<zemui::WarningDlg*>(QApplication::activeModalWidget());
                // A tick may come before the box is on screen; the next one looks again.
                if (!message || !message->isVisible())
                    return;
                QVERIFY(!testsupport::saveScreen(message, "shell_update_download_" + trouble).isEmpty());
                message->getConfirmButtom()->click();
            });
        }
        watch.start();
        // Queued now but delivered by the loop inside exec(), so the click meets a notice that is
        // already open.
        QTimer::singleShot(0, &tool, [&] { QTest::mouseClick(tool.getConfirmButtom(), Qt::LeftButton); });
        // The button only ends the notice with 1; the download starts in onUpgrade(), called here
        // once the notice has closed.
        if (tool.exec() == 1) {
            std::unique_ptr<testsupport::FileSizeLimit> full;
            // The limit covers onUpgrade() alone and ends with this block. At 64 KiB the 256 KiB
            // package cannot be saved whole.
            if (trouble == QLatin1String("full"))
                full = std::make_unique<testsupport::FileSizeLimit>(64 * 1024);
            tool.onUpgrade();
        }
        // Timer, seam and environment are put back before the comparisons below, because a failing
        // one returns at once and would leave them changed for later rows.
        watch.stop();
        TestSeam::setScripted(true);
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed instead of written.
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QCOMPARE(upgraded.count(), 1);
        QCOMPARE(upgraded.at(0).at(0).value<DownloadResult>(), result);
        if (text.isEmpty()) {
            QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
            // The package runs as a process of its own and may create the mark after onUpgrade()
            // has returned, hence the polling for up to ten seconds.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
            // The bar moved through the download, out of 1000.
            bool between = false;
            for (int value : bar)
                between = between || (value > 0 && value < 1000);
            // On failure the message gives how many changes of the bar were seen, which tells a
            // bar that never showed from one that jumped straight to its end.
            QVERIFY2(between, qPrintable(QString::number(bar.size())));
            QVERIFY(progressSaved);
            return;
        }
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 1);
        QCOMPARE(TestSeam::last().title, QStringLiteral("Upgrade"));
        QCOMPARE(TestSeam::last().text, text);
        // A package that failed to arrive or to verify must not have been run.
        QVERIFY(!QFile::exists(mark));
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
        // Runs inside the loop of exec() below. The visibility is noted before the control is
        // used, since the control hides the notice.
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
        // Proves that the shot ran on an open notice, so the result did not come from a dialog
        // that ended by itself.
        QVERIFY(shown);
        QVERIFY(!tool.isVisible());
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc output is
// included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestUpgradeTool)
#include "tst_upgradetool.moc"
