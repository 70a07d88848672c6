// The update notice's download under a window system: Escape, the Cancel button and the close box,
// pressed through the X server in its progress dialog, stop the download.
#include "Korvane/UpgradeTool.h"

#include <LocalHttpServer.h>
#include <Screens.h>
#include <Skin.h>
#include <XInput.h>
#include <tolvaro/Progress.h>
#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using tolvaro::TestSeam;

class TestUpgradeToolX : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;

private slots:
    void initTestCase()
    {
        if (!testsupport::xinput::available())
            QSKIP("needs the xcb platform with XTest");
        QVERIFY(testsupport::applySkin());
        TestSeam::setProgramFolder(m_program.path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // Escape, the Cancel button and the close box in the progress dialog end it at once; the
    // download, held by a server that sent part of the package and went quiet, stops; the package
    // is neither kept nor started and nothing is said: the user stopped it.
    void stopsDownload_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void stopsDownload()
    {
        QFETCH(QString, control);
        TestSeam::reset();
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString mark = tmp.filePath("ran");
        const QByteArray script =
            "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n# " + QByteArray(256 * 1024, 'k') + "\n";
        testsupport::LocalHttpServer server;
        server.answer(
            "/updates/update.xml",
            {200,
             "<Update><Product key=\"korvane\"><Version>4.0</Version><Package>p.run</Package><Sha256>" +
                 QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex() +
                 "</Sha256></Product></Update>",
             1, 0, -1});
        // The first half, then nothing: without a stop the client gives up after its time limit
        // and says so.
        server.answer("/updates/p.run", {200, script, 2, 0, 1});
        QFile settings(m_program.filePath("Upgrade.xml"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("<Upgrade><ServerAddressEn><Value>" + server.address().toUtf8() +
                       "</Value></ServerAddressEn><Prompt><Value>1</Value></Prompt></Upgrade>");
        settings.close();

        upgrade::tagAppProperty property;
        property.product = "korvane";
        property.version = "3.0.2.4";
        UpgradeTool tool(property);
        QSignalSpy over(&tool, &UpgradeTool::signalUpdateCheckOver);
        QSignalSpy upgraded(&tool, &UpgradeTool::signalUpgradeOver);
        tool.checkUpdate();
        QVERIFY(over.wait(20000));
        QVERIFY(over.at(0).at(0).toBool());

        bool progressShown = false;
        bool pressed = false;
        QTimer::singleShot(0, &tool, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&tool));
            testsupport::xinput::click(testsupport::xinput::centreOf(tool.getConfirmButtom()));
        });
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<zemui::Progress*>(QApplication::activeModalWidget());
            if (!progress || progressShown || !progress->isVisible())
                return;
            progressShown = true;
            watch.stop();
            QTimer::singleShot(300, progress, [&, progress] {
                QVERIFY(QTest::qWaitForWindowExposed(progress));
                progress->activateWindow();
                testsupport::xinput::settle();
                if (control == QLatin1String("cancel")) {
                    auto* cancel = progress->findChild<QPushButton*>("Progress_CancelBtn");
                    QVERIFY2(cancel && cancel->isVisible(), "no Cancel button in the progress dialog");
                    QVERIFY(!testsupport::saveScreen(progress, "shell_update_download_cancel").isEmpty());
                    testsupport::xinput::click(testsupport::xinput::centreOf(cancel));
                } else if (control == QLatin1String("close")) {
                    testsupport::xinput::closeBox(progress->windowHandle());
                } else {
                    testsupport::xinput::key("Escape");
                }
                pressed = true;
            });
        });
        watch.start();
        QCOMPARE(tool.exec(), 1);
        tool.onUpgrade();
        QVERIFY(progressShown);
        QVERIFY(pressed);
        QCOMPARE(upgraded.count(), 0);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
        // The stopped download lets go of its folder soon; the package never runs.
        QTRY_VERIFY_WITH_TIMEOUT(!tool.isDownloading(), 20000);
        QVERIFY(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(mark));
        qunsetenv("TMPDIR");
    }
};

QTEST_MAIN(TestUpgradeToolX)
#include "tst_upgradetool_x.moc"
