// The update notice's download under a window system: Escape pressed through the X server in its
// progress dialog stops the download.
#include "Korvane/UpgradeTool.h"

#include <LocalHttpServer.h>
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
        TestSeam::reset();
        TestSeam::setProgramFolder(m_program.path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // Escape in the progress dialog ends it at once, the package is neither kept nor started and
    // nothing is said: the user stopped it.
    void escapeStopsDownload()
    {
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
        // Twenty pieces half a second apart: ten seconds of download.
        server.answer("/updates/p.run", {200, script, 20, 500, -1});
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
            QTimer::singleShot(300, progress, [progress] {
                progress->activateWindow();
                testsupport::xinput::settle();
                testsupport::xinput::key("Escape");
            });
        });
        watch.start();
        QCOMPARE(tool.exec(), 1);
        tool.onUpgrade();
        QVERIFY(progressShown);
        QCOMPARE(upgraded.count(), 0);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 0);
        // The stopped download lets go of its folder soon; the package never runs.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(),
                                 20000);
        QTest::qWait(300);
        QVERIFY(!QFile::exists(mark));
        qunsetenv("TMPDIR");
    }
};

QTEST_MAIN(TestUpgradeToolX)
#include "tst_upgradetool_x.moc"
