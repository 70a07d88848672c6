// The settings page over Settings.xml fixtures in a temporary program folder, with drives of known
// free space from a volume table.
#include "SettingPage/SettingWidget.h"

#include "EngineHelpers.h"
#include "Settings.h"

#include <FileSizeLimit.h>
#include <Screens.h>
#include <Skin.h>
#include <tolvaro/Functions.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/WarningDialog.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using tolvaro::TestSeam;

namespace {

// Builds the file from the map as it stands: the key becomes the element name and the value goes
// in unescaped, so neither may hold XML markup characters. An empty map still gives a well-formed,
// empty Settings element.
QByteArray settingsFile(const QMap<QString, QString>& values)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += "  <" + it.key().toUtf8() + "><Value>" + it.value().toUtf8() + "</Value></" + it.key().toUtf8() + ">\n";
    return xml + "</Settings>\n";
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. The tests take one
// reading before an action and one after it, and compare them byte for byte.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// CSettingsManager is a single instance that outlives each test, and the tests share one
// Settings.xml. Each test therefore sets up the file and the loaded items itself, through start(),
// loadBytes() or by removing the file. Only the TestSeam records are cleared between tests.
class TestSettingsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_program;
    // Ends in a slash, as m_tight does, because the page shows folders that way and the tests
    // compare the field texts with these strings.
    QString m_roomy; // plenty of space
    // The size lies between the two limits on purpose: above the 0.5 GB wanted for snapshots,
    // below the 2 GB wanted for clips and downloads.
    QString m_tight; // 600 MB free

    QString settingsPath() const { return m_program + "/Settings.xml"; }

    // Writes the settings file and loads it as start-up does.
    void start(const QMap<QString, QString>& values) { QVERIFY(loadBytes(settingsFile(values))); }

    // The settings file becomes these bytes, loaded as start-up does; false when the load failed.
    bool loadBytes(const QByteArray& bytes)
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        // Closing flushes the buffered bytes, so the load below reads the complete file.
        file.close();
        // Items from an earlier load must go first. Otherwise a key that the new file lacks could
        // still be answered with the value of the previous test.
        CSettingsManager::instance()->SetItems({});
        return CSettingsManager::instance()->Load(zemui::GetTargetPathFile("Settings.xml"));
    }

    QMap<QString, QString> fullSet() const
    {
        // Type and sizes differ from the defaults "0", "1" and "1" that
        // firstStartDefaultsInEffect() expects, so a value that silently fell back to its default
        // is noticed.
        return {{"CaptureSaveType", "1"},      {"CaptureSavePath", m_roomy},    {"ClipPackageSize", "3"},
                {"ClipSavePath", m_roomy},     {"DownloadPackageSize", "5"},    {"DownloadSavePath", m_roomy}};
    }

    template <typename T> T* child(QWidget& page, const char* name)
    {
        // The search goes through all levels of the page and needs the exact object name, so names
        // such as "picSavePahtLineEdit" must stay spelled as the page has them.
        T* found = page.findChild<T*>(QLatin1String(name));
        // qFatal ends the whole test program, so callers can use the result without a null check.
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::applySkin());
        m_program = m_root.filePath("program");
        m_roomy = m_root.filePath("roomy") + "/";
        m_tight = m_root.filePath("tight") + "/";
        QVERIFY(QDir().mkpath(m_program) && QDir().mkpath(m_roomy) && QDir().mkpath(m_tight));
        // A folder below a plain file can never be made: not writable, for root too.
        QFile plain(m_roomy + "plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString table = m_root.filePath("volumes.txt");
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("letter F \"" + QFile::encodeName(m_roomy) + "\" free=500G\nletter G \"" + QFile::encodeName(m_tight) + "\" free=600M\n");
        file.close();
        qputenv("KORVANE_VOLUMES", QFile::encodeName(table));
        // From here on GetTargetPathFile("Settings.xml") and settingsPath() have to name the same
        // file. init() runs after this and before each test, so TestSeam::reset() must leave the
        // folder set.
        TestSeam::setProgramFolder(m_program);
    }
    // The temporary folder is deleted together with the test object, so the program folder must
    // not go on pointing into it.
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }
    // Counts and last() in a test rely on starting without records, for example the check for
    // exactly one TimedWarning.
    void init() { TestSeam::reset(); }

    // A file without ClipPackageSize shows 128MB; a save without changes writes nothing, one with a
    // change writes the missing key as "1".
    void missingKeyAndUntouchedFile()
    {
        QMap<QString, QString> values = fullSet();
        values.remove("ClipPackageSize");
        start(values);
        const QByteArray before = readFile(settingsPath());
        SettingWidget page;
        QCOMPARE(child<QComboBox>(page, "clipFileSizeComboBox")->currentText(), QStringLiteral("128MB"));
        // The stored value is the index in the box: "1" from fullSet() is BMP, and choosing index
        // 0 below saves "0".
        QCOMPARE(child<QComboBox>(page, "picTypeComboBox")->currentText(), QStringLiteral("BMP"));
        QVERIFY(!page.isSettingsChanged());
        // onSave() returns true when writing failed, so false is wanted here. It also returns
        // false when a folder is refused, as freeSpaceOnSave() shows, so the message has to be
        // checked as well.
        QVERIFY(!page.onSave());
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QCOMPARE(TestSeam::last().pictureType, 0);
        QCOMPARE(readFile(settingsPath()), before);

        child<QComboBox>(page, "picTypeComboBox")->setCurrentIndex(0);
        QVERIFY(page.isSettingsChanged());
        QVERIFY(!page.onSave());
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        // Only the picture type was changed, yet the absent key is in the file too: a save that
        // has something to write also writes the defaults in use.
        QVERIFY(readFile(settingsPath()).contains("<ClipPackageSize>"));
        // Dropping the items in memory makes sure that the value checked below comes from the
        // file.
        CSettingsManager::instance()->SetItems({});
        QVERIFY(CSettingsManager::instance()->Load(zemui::GetTargetPathFile("Settings.xml")));
        QCOMPARE(CSettingsManager::instance()->GetSetting(CSettingsManager::ClipPackageSize)->GetValue(),
                 QStringLiteral("1"));
    }

    void savedIsReadAtNextStart()
    {
        start(fullSet());
        {
            // The page is gone before the reload, so the values found afterwards cannot come from
            // its controls.
            SettingWidget page;
            // fullSet() has "5" here. Index 7 is stored as "7", and a new page must turn that back
            // into the entry "4G".
            child<QComboBox>(page, "downLoadFileSizeCombobox")->setCurrentIndex(7);
            QVERIFY(!page.onSave());
        }
        CSettingsManager::instance()->SetItems({});
        QVERIFY(CSettingsManager::instance()->Load(zemui::GetTargetPathFile("Settings.xml")));
        QCOMPARE(CSettingsManager::instance()->GetSetting(CSettingsManager::DownloadPackageSize)->GetValue(),
                 QStringLiteral("7"));
        // A key that was not touched has to survive the save with its own value, not fall back to
        // the default "1".
        QCOMPARE(CSettingsManager::instance()->GetSetting(CSettingsManager::ClipPackageSize)->GetValue(),
                 QStringLiteral("3"));
        SettingWidget again;
        QCOMPARE(child<QComboBox>(again, "downLoadFileSizeCombobox")->currentText(), QStringLiteral("4G"));
    }

    // An unknown size selects nothing and counts as a change; a missing path defaults to the home.
    void unknownSizeAndDefaults()
    {
        QMap<QString, QString> values = fullSet();
        values["ClipPackageSize"] = "9";
        values.remove("CaptureSavePath");
        start(values);
        SettingWidget page;
        QCOMPARE(child<QComboBox>(page, "clipFileSizeComboBox")->currentIndex(), -1);
        // Only the start is compared, because the default may add something to the home folder,
        // such as the closing slash.
        QVERIFY(child<QLineEdit>(page, "picSavePahtLineEdit")->text().startsWith(QDir::homePath()));
        // A missing key alone is no change, as missingKeyAndUntouchedFile() shows, so it is the
        // size without an entry that counts here.
        QVERIFY(page.isSettingsChanged());
    }

    // 600 MB free: enough for snapshots (0.5 GB), not for clips or downloads (2 GB).
    void freeSpaceOnSave()
    {
        QMap<QString, QString> values = fullSet();
        values["CaptureSavePath"] = m_tight;
        start(values);
        SettingWidget page;
        QVERIFY(!page.onSave());
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));

        auto* clip = child<QLineEdit>(page, "clipFileSavePathEdit");
        // Setting the text directly goes round the folder chooser and its own space check, so the
        // check made by the save is the one that has to refuse.
        clip->setText(m_tight);
        // The refusal also returns false. That nothing was accepted shows only in the message and
        // in the field going back to the saved folder.
        QVERIFY(!page.onSave());
        QCOMPARE(TestSeam::last().text, QStringLiteral("At least 2G disk space is need."));
        QCOMPARE(TestSeam::last().pictureType, 2);
        QCOMPARE(TestSeam::last().size, QSize(310, 120));
        // A folder refused for lack of space is replaced by the saved one, which leaves no pending
        // change. An unwritable folder, in contrast, stays in the field.
        QCOMPARE(clip->text(), m_roomy);
        QVERIFY(!page.isSettingsChanged());
    }

    // A folder that cannot be written (here: one below a plain file) is not saved: the page says
    // which, and the file stays as it was.
    void unwritableFolderOnSave_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("snapshots") << "CaptureSavePath" << "picSavePahtLineEdit" << "The snapshot folder cannot be written.";
        QTest::newRow("clips") << "ClipSavePath" << "clipFileSavePathEdit" << "The clip folder cannot be written.";
        QTest::newRow("downloads") << "DownloadSavePath" << "downLoadFileSavePathEdit" << "The download folder cannot be written.";
    }
    void unwritableFolderOnSave()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QMap<QString, QString> values = fullSet();
        // The bad folder comes in through the file, and loading does not reject it, so it is the
        // save that has to find it.
        values[key] = m_roomy + "plain/saved/";
        start(values);
        const QByteArray before = readFile(settingsPath());
        SettingWidget page;
        // Gives the save something to write. Without a change it would leave the file alone
        // anyway, and the comparison below would prove nothing.
        child<QComboBox>(page, "picTypeComboBox")->setCurrentIndex(0);
        QTest::mouseClick(child<QToolButton>(page, "saveBtn"), Qt::LeftButton);
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 1);
        QCOMPARE(TestSeam::last().text, message);
        QCOMPARE(TestSeam::last().pictureType, 2);
        QCOMPARE(readFile(settingsPath()), before);
        // The refused folder stays visible, so the user can see which one the message means and
        // choose another.
        QCOMPARE(child<QLineEdit>(page, field.toLatin1().constData())->text(), m_roomy + "plain/saved/");
        const QList<zemui::WarningDialog*> shown = page.findChildren<zemui::WarningDialog*>();
        QVERIFY(!shown.isEmpty());
        // The row's tag goes into the picture name, so the three rows do not overwrite each
        // other's picture.
        QVERIFY(!testsupport::saveScreen(shown.last(), QStringLiteral("settings_page_unwritable_%1").arg(QTest::currentDataTag())).isEmpty());

        // Once a folder that can be written is chosen, the save goes through.
        const char* chooser = key == "CaptureSavePath" ? "savePicBtn" : key == "ClipSavePath" ? "clipFileSaveBtn" : "downLoadFileSaveBtn";
        // The answer has to be queued before the click, because the chooser takes it while the
        // click is being handled.
        TestSeam::queueFileDialogAnswer(m_roomy);
        QTest::mouseClick(child<QToolButton>(page, chooser), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(page, "saveBtn"), Qt::LeftButton);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QVERIFY(readFile(settingsPath()) != before);
    }

    void folderChooser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown"); // "<saved>" for the saved value
        QTest::addColumn<QString>("message");
        // The last name alone has 128 characters, so the path is too long however short the
        // temporary root is.
        const QString deep = m_root.filePath("roomy/") + QString(128, 'd');
        QTest::newRow("slash added") << "savePicBtn" << "picSavePahtLineEdit" << m_root.filePath("roomy/pics")
                                     << m_root.filePath("roomy/pics/") << "";
        // An empty answer stands for a closed chooser: the field keeps its folder and no message
        // appears.
        QTest::newRow("cancelled") << "savePicBtn" << "picSavePahtLineEdit" << "" << "<saved>" << "";
        QTest::newRow("tight drive for clips") << "clipFileSaveBtn" << "clipFileSavePathEdit" << m_tight
                                               << "<saved>" << "At least 2G disk space is need.";
        // The same drive that is refused for clips is accepted here, because the limit depends on
        // what the folder is for.
        QTest::newRow("tight drive for snapshots") << "savePicBtn" << "picSavePahtLineEdit" << m_tight << m_tight << "";
        QTest::newRow("too long") << "downLoadFileSaveBtn" << "downLoadFileSavePathEdit" << deep << "<saved>"
                                  << "The file path is too long.";
        // Typed into the dialog: a plain file where a folder is wanted.
        QTest::newRow("download folder is a file") << "downLoadFileSaveBtn" << "downLoadFileSavePathEdit"
                                                   << m_roomy + "plain" << "<saved>"
                                                   << "The download folder cannot be written.";
        QTest::newRow("snapshot folder is a file") << "savePicBtn" << "picSavePahtLineEdit" << m_roomy + "plain"
                                                   << "<saved>" << "The snapshot folder cannot be written.";
        // Nothing has made this folder beforehand. That it does not exist yet is no reason to
        // refuse it, unlike a plain file of that name.
        QTest::newRow("folder not made yet") << "clipFileSaveBtn" << "clipFileSavePathEdit" << m_roomy + "newclips"
                                             << m_roomy + "newclips/" << "";
    }
    void folderChooser()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        start(fullSet());
        SettingWidget page;
        TestSeam::queueFileDialogAnswer(answer);
        QTest::mouseClick(child<QToolButton>(page, button.toLatin1().constData()), Qt::LeftButton);
        // Holds for the cancelled row too: the chooser did open, and it was the empty answer that
        // changed nothing.
        QCOMPARE(TestSeam::count(TestSeam::Kind::FileDialog), 1);
        // fullSet() gives all three folders the same value, so "<saved>" means m_roomy whichever
        // field the row uses.
        QCOMPARE(child<QLineEdit>(page, field.toLatin1().constData())->text(), shown == "<saved>" ? m_roomy : shown);
        // The chooser itself leaves a record, so without a message the warnings are counted, while
        // an expected message must be the newest record.
        if (message.isEmpty())
            QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 0);
        else
            QCOMPARE(TestSeam::last().text, message);
    }

    // Leaving the page: nothing asked without changes; "no" brings the saved values back, "yes" saves.
    void leavingThePage()
    {
        start(fullSet());
        SettingWidget page;
        page.isNeedSave();
        QCOMPARE(TestSeam::records().size(), 0);

        auto* type = child<QComboBox>(page, "picTypeComboBox");
        type->setCurrentIndex(0);
        // Answer 0 is "no" and 1 is "yes".
        TestSeam::queueAnswer(0);
        page.isNeedSave();
        QCOMPARE(TestSeam::count(TestSeam::Kind::Dialog), 1);
        QCOMPARE(type->currentText(), QStringLiteral("BMP"));

        // The "no" has put the box back to BMP, so the change has to be made again before "yes"
        // has anything to save.
        type->setCurrentIndex(0);
        TestSeam::queueAnswer(1);
        page.isNeedSave();
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QCOMPARE(CSettingsManager::instance()->GetSetting(CSettingsManager::CaptureSaveType)->GetValue(),
                 QStringLiteral("0"));
        QVERIFY(readFile(settingsPath()).contains("<CaptureSaveType>"));

        page.resize(967, 700);
        page.show();
        QVERIFY(!testsupport::saveScreen(&page, "settings_page").isEmpty());
    }

    // A save that cannot be written completely (a full disk) leaves the old file byte for byte.
    void failedSaveKeepsOldFile()
    {
        start(fullSet());
        const QByteArray before = readFile(settingsPath());
        SettingWidget page;
        child<QComboBox>(page, "picTypeComboBox")->setCurrentIndex(0);
        {
            // The six items with their tags need far more than 64 bytes, so the write is cut
            // short. The limit ends with the block, so that later writes in the program work
            // again.
            testsupport::FileSizeLimit full(64);
            const bool failed = page.onSave();
            QVERIFY2(failed, qPrintable(TestSeam::last().text));
        }
        // The message joins the path with the system's text for the error EFBIG.
        QCOMPARE(TestSeam::last().text, "Save failed.\n" + settingsPath() + ": File too large");
        QCOMPARE(readFile(settingsPath()), before);
        // Hidden files are listed as well, so a partly written temporary file left beside the old
        // one would be found.
        QCOMPARE(QDir(m_program).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.xml"});
    }

    // After a failed save the page still holds the change: pressing Save again or leaving the page
    // writes it. Until the file holds it, the engine reads the value saved before.
    void failedSaveStaysPending_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("Save again") << false;
        QTest::newRow("leave the page") << true;
    }
    void failedSaveStaysPending()
    {
        QFETCH(bool, leave);
        start(fullSet());
        const QByteArray before = readFile(settingsPath());
        SettingWidget page;
        page.resize(967, 700);
        page.show();
        child<QComboBox>(page, "picTypeComboBox")->setCurrentIndex(0);
        auto* save = child<QToolButton>(page, "saveBtn");
        {
            testsupport::FileSizeLimit full(64);
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QCOMPARE(TestSeam::last().text, "Save failed.\n" + settingsPath() + ": File too large");
        QCOMPARE(readFile(settingsPath()), before);
        CSettingsManager* manager = CSettingsManager::instance();
        // The manager must not run ahead of the file: the page already holds "0", but the engine
        // still reads "1".
        QCOMPARE(manager->GetSetting(CSettingsManager::CaptureSaveType)->GetValue(), QStringLiteral("1"));
        QVERIFY(page.isSettingsChanged());
        if (!leave) {
            QCoreApplication::processEvents();
            QVERIFY(!testsupport::saveScreenWithPopups(&page, "settings_page_save_failed").isEmpty());
        }

        // Drops the records of the failed attempt, so the dialog count and the last message belong
        // to the second attempt alone.
        TestSeam::clearRecords();
        if (leave) {
            TestSeam::queueAnswer(1);
            page.isNeedSave();
            QCOMPARE(TestSeam::count(TestSeam::Kind::Dialog), 1);
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QCOMPARE(manager->GetSetting(CSettingsManager::CaptureSaveType)->GetValue(), QStringLiteral("0"));
        // The check above saw only the value in memory. Clearing and loading again proves that the
        // file holds it too.
        manager->SetItems({});
        QVERIFY(manager->Load(zemui::GetTargetPathFile("Settings.xml")));
        QCOMPARE(manager->GetSetting(CSettingsManager::CaptureSaveType)->GetValue(), QStringLiteral("0"));
    }

    // A folder longer than the chooser allows, loaded from the file, is shown and kept whole: no
    // change is seen, nothing is asked, and Save writes nothing.
    void longLoadedFolderKeptWhole()
    {
        // At 150 characters the name is longer than the 128 that the chooser refuses in
        // folderChooser(), yet still short enough for the usual limit of 255 per name.
        const QString deep = m_roomy + QString(150, 'l') + "/";
        // The folder really exists, so its length is the only thing unusual about it.
        QVERIFY(QDir().mkpath(deep));
        QMap<QString, QString> values = fullSet();
        values["ClipSavePath"] = deep;
        start(values);
        const QByteArray before = readFile(settingsPath());
        SettingWidget page;
        // A field that cut the text would differ from the loaded value, and the page would then
        // see a change the user never made.
        QCOMPARE(child<QLineEdit>(page, "clipFileSavePathEdit")->text(), deep);
        QVERIFY(!page.isSettingsChanged());
        page.isNeedSave();
        QCOMPARE(TestSeam::count(TestSeam::Kind::Dialog), 0);
        QTest::mouseClick(child<QToolButton>(page, "saveBtn"), Qt::LeftButton);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QCOMPARE(readFile(settingsPath()), before);
        QCOMPARE(CSettingsManager::instance()->GetSetting(CSettingsManager::ClipSavePath)->GetValue(), deep);
    }

    // A damaged file: the load says so, an item it cuts is dropped (its default applies, so a save
    // is not refused for an empty folder), and the page says once that defaults are shown.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("kept"); // keys still loaded
        // The first item is complete and is kept. The second breaks off inside its value, and the
        // fragment "/roo" must not be taken for a folder.
        QTest::newRow("cut inside a value")
            << QByteArray("<?xml version=\"1.0\"?>\n<Settings>\n    <CaptureSaveType>\n        <Value>1</Value>\n"
                          "    </CaptureSaveType>\n    <ClipSavePath>\n        <Value>/roo")
            << QStringList{"CaptureSaveType"};
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("not xml") << QByteArray("\x01\x02 not a settings file") << QStringList();
    }
    void damagedFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, kept);
        QVERIFY(!loadBytes(bytes));
        CSettingsManager* manager = CSettingsManager::instance();
        // loadBytes() is also false when the file could not be written. This flag shows that the
        // load itself met a damaged file.
        QVERIFY(manager->LoadDamaged());
        QVector<CSettings*> items;
        manager->CopyTo(items);
        // CopyTo() leaves a null entry for a key without an item, so each key is checked both
        // ways: loaded if listed in kept, absent if not.
        for (int i = 0; i < CSettingsManager::KeyCount; ++i)
            QCOMPARE(items[i] != nullptr, kept.contains(CSettingsManager::KeyName(i)));

        const QByteArray home = qgetenv("HOME");
        // Qt takes the home folder from HOME on Unix. Pointing it at the roomy folder while the
        // page is built gives the default folders a known place with enough space; the old value
        // is put back right afterwards.
        qputenv("HOME", QFile::encodeName(QDir(m_roomy).absolutePath()));
        SettingWidget page;
        qputenv("HOME", home);
        // absolutePath() has no closing slash but m_roomy has one, so the page must have added it
        // to the default.
        QCOMPARE(child<QLineEdit>(page, "clipFileSavePathEdit")->text(), m_roomy);
        // Building the page gives no warning yet; it comes with the first show, and hiding and
        // showing again does not repeat it.
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 0);
        page.resize(967, 700);
        page.show();
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 1);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Settings.xml is damaged: defaults are shown."));
        QCOMPARE(TestSeam::last().pictureType, 2);
        page.hide();
        page.show();
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 1);

        child<QComboBox>(page, "downLoadFileSizeCombobox")->setCurrentIndex(2);
        QVERIFY(!page.onSave());
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));
        QVERIFY(manager->Load(zemui::GetTargetPathFile("Settings.xml")));
        QVERIFY(!manager->LoadDamaged());
    }

    // A damaged file is written by the next Save even when nothing was changed, so it loads whole
    // at the next start; a save that fails leaves that still to do.
    void damagedFileIsRepaired_data() { damagedFile_data(); }
    void damagedFileIsRepaired()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!loadBytes(bytes));
        CSettingsManager* manager = CSettingsManager::instance();
        QVERIFY(manager->LoadDamaged());

        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(QDir(m_roomy).absolutePath()));
        SettingWidget page;
        qputenv("HOME", home);
        // The repair is pending although no control differs from its value, so the save cannot go
        // by isSettingsChanged() alone.
        QVERIFY(!page.isSettingsChanged());
        auto* save = child<QToolButton>(page, "saveBtn");
        {
            testsupport::FileSizeLimit full(64);
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QCOMPARE(TestSeam::last().text, "Save failed.\n" + settingsPath() + ": File too large");
        QCOMPARE(readFile(settingsPath()), bytes);
        // Nothing was changed between the two clicks. The second one writes only because the
        // failed save left the repair pending.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Save successful."));

        // "Save successful." also appears when a save had nothing to write, so only a fresh load
        // proves that the file was repaired.
        manager->SetItems({});
        QVERIFY(manager->Load(zemui::GetTargetPathFile("Settings.xml")));
        QVERIFY(!manager->LoadDamaged());
        for (int i = 0; i < CSettingsManager::KeyCount; ++i)
            QVERIFY2(manager->GetSetting(i), qPrintable(CSettingsManager::KeyName(i)));
        QCOMPARE(manager->GetSetting(CSettingsManager::ClipSavePath)->GetValue(), m_roomy);
    }

    // First start, no file yet: the defaults the page shows are in effect at once, so a snapshot
    // into the default folder is not refused for want of a folder; nothing is said about damage.
    void firstStartDefaultsInEffect()
    {
        // Earlier tests leave their file in the shared program folder, and a first start needs it
        // gone.
        QFile::remove(settingsPath());
        CSettingsManager* manager = CSettingsManager::instance();
        manager->SetItems({});
        QVERIFY(!manager->Load(zemui::GetTargetPathFile("Settings.xml")));
        // Load() returns false for a missing file as well as for a damaged one; this flag tells
        // the two apart and decides whether the page warns.
        QVERIFY(!manager->LoadDamaged());
        // Without an item for the folder the space counts as low, which would refuse a snapshot.
        // The same call must give false once the page has been built.
        QVERIFY(IsDiskSpaceLow(0.5f, CSettingsManager::CaptureSavePath));

        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(QDir(m_roomy).absolutePath()));
        SettingWidget page;
        qputenv("HOME", home);
        // Indexed by key number, so the order must follow the manager's keys: type or size first,
        // then its folder, for snapshots, clips and downloads.
        const QString shown[CSettingsManager::KeyCount] = {"0", m_roomy, "1", m_roomy, "1", m_roomy};
        for (int i = 0; i < CSettingsManager::KeyCount; ++i) {
            CSettings* item = manager->GetSetting(i);
            QVERIFY2(item, qPrintable(CSettingsManager::KeyName(i)));
            QCOMPARE(item->GetValue(), shown[i]);
        }
        QVERIFY(!IsDiskSpaceLow(0.5f, CSettingsManager::CaptureSavePath));
        QVERIFY(!page.isSettingsChanged());
        page.show();
        QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 0);
        // The defaults are in effect in memory only: neither building nor showing the page creates
        // the file.
        QVERIFY(!QFile::exists(settingsPath()));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
