// Common helpers, configuration paths and free space.
#include "Common/CommonHelpers.h"
#include "ToolkitTests.h"
#include "tolvaro/Functions.h"
#include "tolvaro/TestSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

// Several tests change state of the whole process: the default locale, the program folder held by
// TestSeam and the KORVANE_VOLUMES variable. They do not restore it themselves but rely on
// cleanup(). A test that changes further global state needs its reset there too.
class TstHelpers : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after every test function and every data row, also after a failed one.
    // That matters because a failing QCOMPARE returns from the test at once, so a reset at the end
    // of the test body would be passed over.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        tolvaro::TestSeam::setProgramFolder(QString());
        qunsetenv("KORVANE_VOLUMES");
    }

    void formatByteSize_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "C" << quint64(0) << "0";
        QTest::newRow("below a KB") << "C" << quint64(1023) << "1023";
        QTest::newRow("one KB") << "C" << quint64(1024) << "1 KB";
        // Kilobytes are cut, not rounded: 1048575 / 1024 is 1023.999, shown as 1023. One byte more
        // moves on to the MB form.
        QTest::newRow("KB truncated") << "C" << quint64(1048575) << "1023 KB";
        QTest::newRow("KB grouped in English") << "en_US" << quint64(1048575) << "1,023 KB";
        QTest::newRow("one MB") << "C" << quint64(1048576) << "1.0 MB";
        // The unit is chosen from the byte count before rounding. 1073741823 is one byte short of
        // a GB, so it stays in MB, and 1023.999999 rounds to 1024.0.
        QTest::newRow("MB rounded") << "C" << quint64(1073741823) << "1024.0 MB";
        QTest::newRow("GB") << "C" << quint64(1610612736) << "1.50 GB";
        QTest::newRow("German decimal comma") << "de_DE" << quint64(1610612736) << "1,50 GB";
        QTest::newRow("TB") << "C" << quint64(1099511627776ULL) << "1.000 TB";
        // The largest 64-bit value divided by 2 to the 40th is a hair under 16777216, which three
        // decimals round up. TB is the last unit, and the C locale puts no group separators in.
        QTest::newRow("largest") << "C" << quint64(~0ULL) << "16777216.000 TB";
    }
    void formatByteSize()
    {
        QFETCH(QString, locale);
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        // The function takes no locale, so the row's locale reaches it through the default set
        // above. The leading :: is needed because the test slot of the same name hides the global
        // function.
        QCOMPARE(::formatByteSize(bytes), text);
    }

    void fitAspect_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The full width gives 1920 * 9 / 16 = 1080, which fits into 1200, so the width is kept.
        QTest::newRow("wide picture, tall pane") << 16 << 9 << 1920 << 1200 << 1920 << 1080;
        // The full width would need 1920 * 3 / 4 = 1440 lines, more than 1080. The height is kept
        // instead, and the width becomes 1080 * 4 / 3 = 1440.
        QTest::newRow("narrow picture, wide pane") << 4 << 3 << 1920 << 1080 << 1440 << 1080;
        // A zero or negative aspect figure gives back the whole pane, so no division by it may
        // take place.
        QTest::newRow("no aspect") << 0 << 9 << 640 << 480 << 640 << 480;
        QTest::newRow("negative aspect") << 16 << -9 << 640 << 480 << 640 << 480;
        QTest::newRow("exact fit") << 4 << 3 << 640 << 480 << 640 << 480;
        // 100 * 9 / 16 is 56.25, and the fraction is dropped.
        QTest::newRow("truncated") << 16 << 9 << 100 << 100 << 100 << 56;
        // Picture sizes as aspect figures: the products pass 32 bits.
        QTest::newRow("large figures") << 100000 << 30000 << 200000 << 40000 << 133333 << 40000;
    }
    void fitAspect()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, width);
        QFETCH(int, height);
        // No row expects -1, so an output the function leaves unwritten fails the comparison.
        int outWidth = -1;
        int outHeight = -1;
        ::fitAspect(a, b, w, h, &outWidth, &outHeight);
        QCOMPARE(outWidth, width);
        QCOMPARE(outHeight, height);
    }

    void keepRectOnScreen_data()
    {
        // Positions relative to the primary screen's right (R) and bottom (B) edges.
        QTest::addColumn<QPoint>("fromEdges"); // x - R, y - B for a 200 by 100 rectangle; or absolute
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QPoint>("expected"); // expected top-left, relative when relative
        QTest::newRow("inside") << QPoint(10, 10) << false << QPoint(10, 10);
        // The left edge moves so that left plus width equals R: the rectangle is 200 wide, so it
        // goes from R - 119 to R - 200.
        QTest::newRow("past the right edge") << QPoint(-119, -300) << true << QPoint(-200, -300);
        QTest::newRow("past the bottom edge") << QPoint(-400, -50) << true << QPoint(-400, -100);
        QTest::newRow("past both") << QPoint(-10, -10) << true << QPoint(-200, -100);
        QTest::newRow("right edge exactly") << QPoint(-200, -300) << true << QPoint(-200, -300);
        QTest::newRow("wholly beyond") << QPoint(500, 500) << true << QPoint(-200, -100);
        QTest::newRow("left and top are not corrected") << QPoint(-50, -40) << false << QPoint(-50, -40);
    }
    void keepRectOnScreen()
    {
        QFETCH(QPoint, fromEdges);
        QFETCH(bool, relative);
        QFETCH(QPoint, expected);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // QRect::right() and bottom() are the last column and row inside the rectangle, so a
        // screen of 800 columns starting at 0 gives 799. The expected figures count from there.
        const QPoint origin = relative ? QPoint(screen.right(), screen.bottom()) : QPoint(0, 0);
        const QRect rect(origin + fromEdges, QSize(200, 100));
        const QRect result = ::keepRectOnScreen(rect, nullptr);
        QCOMPARE(result.topLeft(), origin + expected);
        // The far edges stay where they were.
        QCOMPARE(result.right(), rect.right());
        // Moving the near edges while the far ones stay makes the rectangle larger. In the row
        // past the right edge the right side remains at R + 80, so the width grows from 200 to
        // 281.
        QCOMPARE(result.bottom(), rect.bottom());
    }

    void keepRectOnScreenUsesWidgetScreen()
    {
        QWidget widget;
        const QRect screen = widget.screen()->geometry();
        // The rectangle starts 100 columns before the widget's screen ends and is 200 wide, so its
        // left edge has to move back by another 100.
        const QRect rect(screen.right() - 100, 0, 200, 50);
        QCOMPARE(::keepRectOnScreen(rect, &widget).left(), screen.right() - 200);
    }

    void textConversion()
    {
        const QByteArray latin1("Caf\xe9", 4);
        QCOMPARE(zemui::ConvertToUnicode(latin1.constData(), QTextCodec::codecForName("ISO-8859-1")),
                 QString::fromUtf8("Café"));
        // No codec: the locale's (UTF-8 here).
        QCOMPARE(zemui::ConvertToUnicode("Caf\xc3\xa9", nullptr), QString::fromUtf8("Café"));
        QCOMPARE(zemui::ConvertToUnicode(nullptr, nullptr), QString());
        QCOMPARE(localToUnicode("E:\\Clip\\a.mp4", false), QStringLiteral("E:\\Clip\\a.mp4"));
    }

    void absolutePathInAppDir_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // "@" stands for the program folder with its slash
        QTest::newRow("file name") << "Settings.xml"
                                   << "@Settings.xml";
        QTest::newRow("relative folder") << "conf/Settings.xml"
                                         << "@conf/Settings.xml";
        QTest::newRow("absolute") << "/data/x/Settings.xml"
                                  << "/data/x/Settings.xml";
    }
    void absolutePathInAppDir()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The program folder is known only at run time, so the marker is replaced here. The
        // absolute row has no marker and must come back as it went in.
        expected.replace(QLatin1Char('@'), appDirWithSlash());
        QCOMPARE(::absolutePathInAppDir(path), expected);
        QCOMPARE(appDirWithSlash(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }

    // Start-up reads GetTargetPathFile("Settings.xml"), the settings page saves to
    // absolutePathInAppDir("Settings.xml"): one file, in the program folder or, where that cannot
    // be written (an installed program), in one per-user folder.
    void settingsFileIsOnePath_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<bool>("perUser");
        // An empty entry stands for the test's own temporary folder, and the text read-only in the
        // last row is a marker, not a path. The test body translates both.
        QTest::newRow("writable program folder") << QString() << false;
        QTest::newRow("missing program folder") << QStringLiteral("/nonexistent/korvane") << true;
        QTest::newRow("read-only file system") << QStringLiteral("/proc") << true;
        QTest::newRow("installed program folder") << QStringLiteral("read-only") << true;
    }
    void settingsFileIsOnePath()
    {
        QFETCH(QString, programFolder);
        QFETCH(bool, perUser);
        QTemporaryDir writable;
        // The marker row uses the same writable temporary folder as the first row but passes true
        // as the second argument. The expected result then changes to the per-user path.
        if (programFolder == QLatin1String("read-only"))
            tolvaro::TestSeam::setProgramFolder(writable.path(), true);
        else
            tolvaro::TestSeam::setProgramFolder(programFolder.isEmpty() ? writable.path() : programFolder);
        // The program folder has to be set before either path is asked for. The two functions are
        // compared with each other first, then with the folder the row expects.
        const QString readPath = zemui::GetTargetPathFile(QStringLiteral("Settings.xml"));
        const QString savePath = ::absolutePathInAppDir(QStringLiteral("Settings.xml"));
        QCOMPARE(savePath, readPath);
        const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (perUser)
            QCOMPARE(readPath, QDir(userFolder).absolutePath() + QStringLiteral("/Settings.xml"));
        else
            QCOMPARE(readPath, writable.path() + QStringLiteral("/Settings.xml"));
        // The chosen folder really takes the file.
        QFile file(savePath);
        // QFile does not create folders, so opening succeeds only if the chosen folder exists by
        // now, the per-user one included.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(savePath));
        file.close();
        // The per-user folder lies outside the temporary one and is not removed with it, so the
        // file must be deleted here.
        QVERIFY(QFile::remove(savePath));
    }

    // An installed program's folder: what it ships is copied to the per-user folder on first use,
    // and from then on that copy is read and written; it is not copied over again.
    void shippedFileMovesToUserFolderOnce()
    {
        QTemporaryDir program;
        QFile shipped(program.filePath(QStringLiteral("Upgrade.xml")));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("<Upgrade><Prompt><Value>0</Value></Prompt></Upgrade>");
        shipped.close();
        tolvaro::TestSeam::setProgramFolder(program.path(), true);
        // Asking for the path is what makes the copy, so this call has to come after the shipped
        // file is closed and the program folder is set.
        const QString path = zemui::GetTargetPathFile(QStringLiteral("Upgrade.xml"));
        QVERIFY(!path.startsWith(program.path()));
        QFile copy(path);
        // Opening for writing as well checks that the copy can be changed. ReadWrite would also
        // create a missing file, so the content check on the next line is what proves that the
        // copy was made.
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QVERIFY(copy.readAll().contains("<Value>0</Value>"));
        // Reading has left the position at the end. Shrinking the file to nothing takes the
        // position back to 0, so the new text starts at the beginning.
        copy.resize(0);
        copy.write("<Upgrade><Prompt><Value>1</Value></Prompt></Upgrade>");
        copy.close();
        // The shipped file still holds 0. A second copy made by this call would undo the 1 just
        // written, which the check below would notice.
        QCOMPARE(zemui::GetTargetPathFile(QStringLiteral("Upgrade.xml")), path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll().contains("<Value>1</Value>"));
        copy.close();
        // A copy left in the per-user folder would count as already moved on the next run, and the
        // first check for 0 would then meet the 1.
        QVERIFY(QFile::remove(path));
    }

    // A folder that does not exist yet is measured on its nearest existing ancestor; the old rule
    // (first two characters and "/") measured "/t/" for "/tmp/...", which does not exist: 0 bytes.
    void freeSpaceOfMissingFolder()
    {
        QTemporaryDir dir;
        const qint64 base = freeBytesOfFolder(dir.path());
        QVERIFY(base > 0);
        const qint64 deeper = freeBytesOfFolder(dir.path() + QStringLiteral("/not/yet/made"));
        QVERIFY(deeper > 0);
        // Other programs may write to the same volume between the two measurements, so they may
        // differ by less than 64 MiB.
        QVERIFY(qAbs(deeper - base) < 64 * 1024 * 1024);
        QCOMPARE(freeBytesOfFolder(QString()), qint64(0));
    }

    void freeSpaceOfDriveLetter()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("E"));
        const QString table = dir.filePath(QStringLiteral("volumes.txt"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("letter E E free=3G\n");
        // The table must be closed, and so flushed, before the first measurement can read it.
        file.close();
        qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
        // The LL suffix makes the product 64-bit: 3221225472 does not fit into a signed 32-bit
        // int.
        const qint64 figure = 3LL * 1024 * 1024 * 1024;
        QCOMPARE(freeBytesOfFolder(QStringLiteral("E:/")), figure);
        QCOMPARE(freeBytesOfFolder(QStringLiteral("E:/Video/not/made")), figure);
        // A lower-case letter and a backslash must lead to the same volume as E:/.
        QCOMPARE(freeBytesOfFolder(QStringLiteral("e:\\Video")), figure);
        // An unknown letter cannot be measured.
        QCOMPARE(freeBytesOfFolder(QStringLiteral("Q:/Video")), qint64(0));
    }

    // Save folders start where the user can write, never at a Windows drive text.
    void defaultSaveFolderIsUsable()
    {
        const QString folder = defaultSaveFolder();
        QVERIFY(folder.endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(folder).isAbsolute());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(freeBytesOfFolder(folder) > 0);
    }
};

int runHelperTests(int argc, char** argv)
{
    // The tests create a widget and read the primary screen, so the caller must have a
    // QApplication in place before this runs.
    TstHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpers.moc"
