// The install and uninstall sequences on a package that the test builds (component zips, an uninstaller
// zip and AppConfig.xml), in a temporary home.
#include "InstallerFixture.h"

#include "Logic/AppConfig.h"
#include "Logic/InstallProcessMgr.h"
#include "Logic/RegistryHelper.h"
#include "Logic/RunTimeDll.h"
#include "Platform/PlatformNames.h"
#include "Platform/Registry.h"
#include "Platform/SafeZip.h"

#include <FileSizeLimit.h>

#include <QDirIterator>
#include <QRandomGenerator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace pellinor;
using installertest::readFile;
using installertest::writeFile;
using installertest::writeZip;
using installertest::ZipEntry;

namespace {

// Doubles as a folder name: the tests look for the deployed uninstaller under
// MakersFolder()/kGuid, and the install marker holds this text. It is not made of hex digits
// throughout, yet the sequence accepts it, so the GUID check behind CheckGuid is looser than the
// strict GUID format.
const QByteArray kGuid = "{5E1F0A2B-SEQ-4C3D-8E9F-PACKAGE}";
// Written as UTF-8 byte escapes, so the name does not depend on the encoding the compiler assumes
// for the source.
const QString kNameCH = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f\xe6\x9f\xa5\xe7\x9c\x8b");

// The defaults describe a package that installs without a failed step. A test changes just the
// field whose effect it wants to see, so a failure can be traced to that field.
struct PackageOptions
{
    QByteArray guid = kGuid;
    // Also becomes the name of the product folder below the chosen install folder, in the Chinese
    // run as well; with translator 0 it is the display name of the menu links too.
    QByteArray nameEN = "Korvane";
    QByteArray settingFile = "Setting.xml";
    // Goes into AppConfig.xml. The language a run uses is set by useConfig(), so the Chinese row
    // of installAndUninstall leaves this at 0 and passes 1 there.
    int translator = 0;
    bool withUninstaller = true;
    // Listed after main.zip and lib.zip. Tests that make this component fail rely on that order:
    // the two good components are already unpacked when the run stops, so there is something to
    // take back.
    QList<ZipEntry> extraComponent; // a third component when not empty
};

// Looks at the owner's execute bit in the file mode, which is what the zip entries set (0100755
// against 0100644), and not at whether the current user could run the file.
bool isExecutable(const QString& path)
{
    return QFileInfo(path).permissions() & QFileDevice::ExeOwner;
}

// Lists files with their full path when the folder is absolute, hidden ones included. Folders do
// not appear, so an empty result does not prove that no empty folder is left; tests that care
// check the folder itself. A link to a folder is neither listed nor entered. A missing folder
// gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order, while the callers compare whole lists.
    files.sort();
    return files;
}

} // namespace

// Runs the real installer classes against real files. initTestCase() builds the default package
// once; init() then clears the install folder, registry, menu and makers' folder before each data
// row, because InstallProcessMgr, AppConfig and RegistryHelper are singletons that outlive a test.
// A test that needs another package builds it with makePackage() and must hand it to useConfig()
// before it calls Install(). Folders outside those four, such as "outside", "fresh" or "made"
// below m_root, are cleared by the tests that use them.
class TestInstallerSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void installAndUninstall_data();
    void installAndUninstall();
    void hostileZips_data();
    void hostileZips();
    void hostileComponentFailsNewInstall();
    void failedFirstInstallTakesBackWhatItMade_data();
    void failedFirstInstallTakesBackWhatItMade();
    void failedRepairKeepsTheEntryForTheUninstall();
    void repairOnAFullDiskKeepsEveryFile();
    void failedUpdateKeepsVersionAndLanguage();
    void updateKeepsTheUsersSettings_data();
    void updateKeepsTheUsersSettings();
    void cancelStopsAfterTheRunningStep_data();
    void cancelStopsAfterTheRunningStep();
    void installRefusesAFolderOfOtherFiles();
    void uninstallRemovesTheFoldersTheInstallMade();
    void failedUninstallKeepsTheEntryAndLinks();
    void removalGuards_data();
    void removalGuards();
    void uninstallLeavesGuardedFolder();
    void folderGuardsAgree_data();
    void folderGuardsAgree();
    void lostMarkerIsNoDeadEnd();
    void invalidGuidRefusesRun();
    void uninstallerMissing();
    void displayNameNotAFileName();
    void runtimeInstallerStartedDirectly();

private:
    QString makePackage(const QString& name, const PackageOptions& options);
    void useConfig(const QString& package, int translator = 0);
    // The folder that holds the temporary home. Packages and install folders lie beside the home,
    // so filesBelow(m_root) sees everything a run writes in either place.
    QString m_root;
    // The folder a user would choose; the product folder, such as "Korvane", is created inside it.
    // It exists at the start of each test, so an install or uninstall must leave it in place.
    QString m_installParent;
    QString m_package;
};

// Writes AppConfig.xml and the zips under m_root/packages/name and returns that folder. The
// options are turned into the XML by plain concatenation without escaping, so the values have to
// be valid XML text.
QString TestInstallerSequence::makePackage(const QString& name, const PackageOptions& options)
{
    const QString dir = m_root + "/packages/" + name;
    // The same name can be built more than once ("lang" is built for each row), and an extra.zip
    // or uninstaller zip from the earlier build must not survive into this one.
    QDir(dir).removeRecursively();
    // One path uses a backslash and the other a slash, so each successful install also shows that
    // both separators in FilePath are understood on Linux.
    QByteArray components =
        "<Components><Component><Name>Main</Name><FilePath>comp\\main.zip</FilePath></Component>"
        "<Component><Name>Lib</Name><FilePath>comp/lib.zip</FilePath></Component>";
    if (!options.extraComponent.isEmpty()) {
        components += "<Component><Name>Extra</Name><FilePath>extra.zip</FilePath></Component>";
        writeZip(dir + "/extra.zip", options.extraComponent);
    }
    components += "</Components>";
    // The same bytes go into the package folder and into the uninstaller zip, so the deployed
    // uninstaller carries the configuration it was installed with.
    const QByteArray config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppConfig><GUID>" + options.guid +
                              "</GUID><Translator>" + QByteArray::number(options.translator) +
                              "</Translator><VersionType>0</VersionType><SoftwareNameEN>" + options.nameEN +
                              "</SoftwareNameEN><SoftwareNameCH>" + kNameCH.toUtf8() +
                              "</SoftwareNameCH><SettingFile>" + options.settingFile +
                              "</SettingFile><Version>3.0.2.4</Version><CompanyName>Kestrowin</CompanyName>"
                              "<LegalCopyright>(c)</LegalCopyright><InstallPath>/opt/</InstallPath>"
                              "<ProgramName>korvane</ProgramName>" +
                              components + "</AppConfig>\n";
    writeFile(dir + "/AppConfig.xml", config);
    // The last number of an entry is a Unix mode in octal: 0100755 is an executable file, 0100644
    // a plain file, 040755 a folder. Setting.xml ships with language 0, which lets a test tell a
    // freshly unpacked file from one where the install wrote language 1.
    writeZip(dir + "/comp/main.zip",
             {{"korvane", "#!/bin/sh\necho korvane\n", 0100755},
              {"share/", "", 040755},
              {"share/readme.txt", "read me\n", 0100644},
              {"Setting.xml",
               "<Settings><Translator><Value>0</Value></Translator><Skin>1</Skin></Settings>\n", 0100644}});
    // There is no entry for "lib/" itself, so extraction has to create the parent folder. The 5000
    // bytes matter to repairOnAFullDiskKeepsEveryFile(): the file is over its 1024-byte limit,
    // while it stays below the 128 KiB limit of the first-install test.
    writeZip(dir + "/comp/lib.zip", {{"lib/libkv.so.1", QByteArray(5000, 'x'), 0100644}});
    // Without this zip the components still unpack, and the run gets as far as DeployUninstaller
    // before it fails.
    if (options.withUninstaller)
        writeZip(dir + "/Uninstall/Uninstall.zip", {{"Uninstall", "#!/bin/sh\nexit 0\n", 0100755},
                                                    {"AppConfig.xml", config, 0100644},
                                                    {"rcc/guiresource.rcc", "rcc", 0100644},
                                                    {"translations/uninstall_zh.qm", "qm", 0100644}});
    return dir;
}

// Points the singletons at a package as a fresh process would be. Each test that builds its own
// package must call this afterwards, since init() has already selected the default one.
void TestInstallerSequence::useConfig(const QString& package, int translator)
{
    // AppConfig is given no path here; the package reaches it through this process-wide setting,
    // so it has to be in place before the config is reset.
    platform::SetPackageDir(package);
    AppConfig* config = AppConfig::GetInstance();
    *config = AppConfig();
    // Set after the assignment above, which would otherwise wipe both values. SetInstallDir()
    // takes the parent folder and the product name is added to it; folderGuardsAgree() uses
    // SetInstallPath() to name the product folder itself.
    config->SetTranslator(translator);
    config->SetInstallDir(m_installParent.toStdString());
}

// Runs once before the tests. m_root has to be set first, because makePackage() builds its paths
// from it.
void TestInstallerSequence::initTestCase()
{
    // main() has already moved the home to a temporary place, so the parent of the home is
    // temporary as well.
    m_root = QFileInfo(QDir::homePath()).absolutePath();
    // A folder with a space and a quote, so links must quote what they start.
    m_installParent = m_root + "/inst dir \"q\"";
    m_package = makePackage("main", PackageOptions());
    // A failure in initTestCase() makes Qt Test skip all test functions, so a package that could
    // not be written shows up here and not as a string of puzzling install failures.
    QVERIFY(QFileInfo::exists(m_package + "/comp/main.zip"));
}

// Qt Test calls this before each row of each test, so rows do not see what an earlier one
// installed.
void TestInstallerSequence::init()
{
    platform::SetNames(platform::LinuxNames());
    QDir(m_installParent).removeRecursively();
    // Created again at once: the tests check that a failed install or an uninstall removes the
    // product folder but keeps a parent that was there before.
    QVERIFY(QDir().mkpath(m_installParent));
    QDir(platform::RegistryRoot()).removeRecursively();
    QDir(platform::ApplicationsFolder()).removeRecursively();
    // This needs clearing even after a successful uninstall, because the deployed uninstaller
    // stays behind in the makers' folder.
    QDir(platform::MakersFolder()).removeRecursively();
    useConfig(m_package);
}

// The two rows differ in language and in the kind of setting file. The first edits an XML file
// that main.zip brings; the second names a JSON file that no zip contains, so the install has to
// create it.
void TestInstallerSequence::installAndUninstall_data()
{
    QTest::addColumn<int>("translator");
    QTest::addColumn<QByteArray>("settingFile");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("uninstallLink");
    QTest::newRow("English, XML setting") << 0 << QByteArray("Setting.xml") << "Korvane"
                                          << "Uninstall Korvane";
    QTest::newRow("Chinese, new JSON setting") << 1 << QByteArray("setting.json") << kNameCH
                                               << QString::fromUtf8("\xe5\x8d\xb8\xe8\xbd\xbd ") + kNameCH;
}

// Follows one product through its life: install on a worker thread, repair over damaged files,
// uninstall on a worker thread. The state of one phase is the input of the next, so a new check
// must go before the phase that changes what it looks at.
void TestInstallerSequence::installAndUninstall()
{
    QFETCH(int, translator);
    QFETCH(QByteArray, settingFile);
    QFETCH(QString, displayName);
    QFETCH(QString, uninstallLink);
    PackageOptions options;
    options.settingFile = settingFile;
    useConfig(makePackage("lang", options), translator);
    const QString folder = m_installParent + "/Korvane";
    // Lies beside the product folder. If the uninstall removed the chosen folder instead of the
    // product folder inside it, this file would go with it.
    const QString sentinel = m_installParent + "/sentinel.txt";
    QVERIFY(writeFile(sentinel, "keep me"));

    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QSignalSpy progress(mgr, &InstallProcessMgr::signalProcess);
    InstallThread install;
    // The spy is attached before start(), so a thread that ends very quickly cannot finish
    // unnoticed.
    QSignalSpy finished(&install, &QThread::finished);
    install.start(QThread::InheritPriority);
    // This macro keeps the event loop running while the worker installs, so queued events reach
    // this thread. A plain wait() would block them until the worker was done.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
    // The finished signal is sent just before the thread really ends, and destroying a QThread
    // that still runs aborts the program; waiting here closes that gap.
    QVERIFY(install.wait(60000));
    // None means that no step failed. The steps are cast to int throughout so that a mismatch is
    // printed as numbers.
    QCOMPARE(int(install.Result()), int(SequenceStep::None));
    QCOMPARE(int(mgr->LastResult()), int(SequenceStep::None));

    // Progress, delivered queued from the worker, in the order of the steps.
    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 8, 30000);
    // The boundaries 25, 50 and 75 are each reported twice and the two ends once: 1 + 2 + 2 + 2 +
    // 1 = 8 reports. Code that watches for a percentage must expect to see the inner ones twice.
    const QList<int> percents{0, 25, 25, 50, 50, 75, 75, 100};
    // Compared as exact strings, so a change to a text key in the sequence has to be made here
    // too.
    const QStringList texts{"WritingTheRegistryQAbhbSHtLc", "WriteRegistryCompletyybNhJYd",
                            "InstallingComponentsqpVUotjv", "InstallingComponentsqpVUotjv",
                            "InstallingComponentsqpVUotjv", "InstallingComponentsqpVUotjv",
                            "CreateAMenulzLNyDH",           "CreateAMenulzLNyDHEnd"};
    for (int i = 0; i < progress.count(); ++i) {
        QCOMPARE(progress.at(i).at(0).toInt(), percents.at(i));
        QCOMPARE(progress.at(i).at(1).toString(), texts.at(i));
    }

    // Files with their modes.
    QCOMPARE(readFile(folder + "/share/readme.txt"), QByteArray("read me\n"));
    QVERIFY(isExecutable(folder + "/korvane"));
    // Checked along with the program above: a run that made each file executable, or none, would
    // fail one of the two.
    QVERIFY(!isExecutable(folder + "/share/readme.txt"));
    QCOMPARE(QFileInfo(folder + "/lib/libkv.so.1").size(), qint64(5000));

    // The uninstaller in the makers' folder, with what it reads beside itself.
    const QString uninstaller = platform::MakersFolder() + "/" + kGuid + "/Uninstall";
    QVERIFY(platform::MakersFolder().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    // The leading dot hides the folder in ordinary listings of the user's data folder.
    QVERIFY(QFileInfo(platform::MakersFolder()).fileName().startsWith('.'));
    QVERIFY(isExecutable(uninstaller));
    QVERIFY(QFileInfo::exists(platform::MakersFolder() + "/" + kGuid + "/rcc/guiresource.rcc"));
    QCOMPARE(QString::fromStdString(mgr->GetUninstallerPath()), uninstaller);

    // The registry entry.
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(registry->IsInstalled());
    const std::string guid = kGuid.toStdString();
    QCOMPARE(QString::fromStdString(registry->ReadValue("DisplayVersion", guid)), QString("3.0.2.4"));
    // The registry keeps the full product folder, not the chosen parent. The uninstall relies on
    // this value to find what it may remove.
    QCOMPARE(QString::fromStdString(registry->ReadValue("installpath", guid)), folder);
    QCOMPARE(QString::fromStdString(registry->ReadValue("LanguageType", guid)), QString::number(translator));
    QCOMPARE(QString::fromStdString(registry->ReadValue("ProductGuid", guid)), QString(kGuid));
    QCOMPARE(QString::fromStdString(registry->ReadValue("DisplayName", guid)), displayName);
    QCOMPARE(QString::fromStdString(registry->ReadValue("Publisher", guid)), QString("Kestrowin"));
    QCOMPARE(QString::fromStdString(registry->ReadValue("UninstallString", guid)), uninstaller);

    // The language in the client's setting file.
    if (settingFile.endsWith(".xml")) {
        // Skin must survive, which shows that the language is edited into the existing file and
        // the file is not written anew. This row uses language 0, the value the package ships;
        // failedUpdateKeepsVersionAndLanguage() covers the change to 1.
        const QByteArray xml = readFile(folder + "/" + settingFile);
        QVERIFY2(xml.contains("<Value>" + QByteArray::number(translator) + "</Value>"), xml.constData());
        QVERIFY(xml.contains("<Skin>1</Skin>"));
    } else {
        // No zip brings this file, so the six keys are all written by the install: appLanguage and
        // five more.
        const QJsonObject json = QJsonDocument::fromJson(readFile(folder + "/" + settingFile)).object();
        QCOMPARE(json.value("appLanguage").toInt(), translator);
        QCOMPARE(json.keys().size(), 6);
    }

    // Start-menu links that start the right programs.
    const QString menu = platform::ApplicationsFolder() + "/" + displayName;
    // The link and the menu folder holding it are both named after the display name, so the
    // Chinese row has different paths here although the product folder is still "Korvane".
    const QByteArray clientLink = readFile(menu + "/" + displayName + ".desktop");
    QCOMPARE(installertest::desktopValue(clientLink, "Name"), displayName);
    // The install path holds a space and double quotes, so an Exec value written without quoting
    // would not yield this program.
    QCOMPARE(installertest::execProgram(installertest::desktopValue(clientLink, "Exec")),
             folder + "/korvane");
    const QByteArray uninstallEntry = readFile(menu + "/" + uninstallLink + ".desktop");
    // The link must lead to the deployed copy in the makers' folder; the package may be gone by
    // the time the user uninstalls.
    QCOMPARE(installertest::execProgram(installertest::desktopValue(uninstallEntry, "Exec")), uninstaller);

    // A repair installs again over what is there.
    QVERIFY(writeFile(folder + "/share/readme.txt", "damaged"));
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QCOMPARE(readFile(folder + "/share/readme.txt"), QByteArray("read me\n"));
    QVERIFY(registry->IsInstalled());

    // No file anywhere is named after a Windows key path.
    QVERIFY(filesBelow(m_root).filter("\\").isEmpty());

    // A desktop link, as the completed page would make it, goes with the uninstall too.
    const QString desktopLink = platform::DesktopFolder() + "/Korvane.desktop";
    // The file is called Korvane.desktop in both rows while its contents carry the display name of
    // the row. In the Chinese row the uninstall therefore cannot find it by looking for a file
    // named after the display name.
    QVERIFY(writeFile(desktopLink, clientLink));

    // What the user put into the install folder afterwards is not the install's: a file, and a link
    // that leads out of the folder (neither the link nor what it shows goes).
    const QString kept = m_root + "/kept/data.txt";
    QVERIFY(writeFile(kept, "kept"));
    // Placed inside "share", a folder the install made. A removal that deleted its folders
    // recursively would take the link, and one that followed links would reach the file behind it.
    QVERIFY(QFile::link(QFileInfo(kept).absolutePath(), folder + "/share/linked"));
    const QString userFile = folder + "/snapshots/mine.jpg";
    QVERIFY(writeFile(userFile, "mine"));

    // The repair above reported its progress to the same spy; without this the count of 4 below
    // could not hold.
    progress.clear();
    UnInstallThread uninstall;
    QSignalSpy uninstallFinished(&uninstall, &QThread::finished);
    uninstall.start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(uninstallFinished.count() == 1, 60000);
    QVERIFY(uninstall.wait(60000));
    QCOMPARE(int(uninstall.Result()), int(SequenceStep::None));
    // The uninstall sends one report for each of its stages, and here the percentages do not come
    // in pairs.
    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 4, 30000);
    const QList<int> uninstallPercents{0, 30, 60, 100};
    const QStringList uninstallTexts{"BeganToUnloadWkJrSaJaAq", "DeleteShortcutULXVgdVTs",
                                     "ClearTheRegistryeuyqTkYHjj", "Uninstalled"};
    for (int i = 0; i < progress.count(); ++i) {
        QCOMPARE(progress.at(i).at(0).toInt(), uninstallPercents.at(i));
        QCOMPARE(progress.at(i).at(1).toString(), uninstallTexts.at(i));
    }
    // Everything the install wrote is gone; what the user made stays, and with it the folders holding it.
    QCOMPARE(filesBelow(folder), QStringList{userFile});
    // Checked by name, because filesBelow() does not list a link to a folder.
    QVERIFY(QFileInfo(folder + "/share/linked").isSymLink());
    // The hidden entries are asked for too, so this also proves that the marker and the install
    // list are gone. "share" stays because it still holds the link, while "lib" became empty and
    // was removed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"share", "snapshots"}));
    QVERIFY(!QFileInfo::exists(menu));
    QVERIFY(!QFileInfo::exists(desktopLink));
    QVERIFY(!registry->IsInstalled());
    QCOMPARE(readFile(sentinel), QByteArray("keep me"));
    QCOMPARE(readFile(kept), QByteArray("kept"));
    QVERIFY(QFileInfo::exists(uninstaller)); // the uninstaller stays where it was deployed
}

// Each row is an archive that would put a file outside the target folder. ExtractZip() must refuse
// it as a whole.
void TestInstallerSequence::hostileZips_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<bool>("linkOnDisk"); // the target already holds "ln", a link to the outside folder
    const QString outside = m_root + "/outside";
    // Comes first in most rows. Were the entries checked one at a time while unpacking, ok.txt
    // would be on disk before the bad entry was met.
    const ZipEntry good{"ok.txt", "ok", 0100644};
    QTest::newRow("dot-dot") << QList<ZipEntry>{good, {"../outside/evil.txt", "x", 0100644}} << false;
    // A check of the first path part alone would pass this one: "a/.." leads back to the target
    // and the second ".." leaves it.
    QTest::newRow("nested dot-dot") << QList<ZipEntry>{good, {"a/../../outside/evil.txt", "x", 0100644}}
                                    << false;
    QTest::newRow("absolute") << QList<ZipEntry>{good, {outside + "/evil.txt", "x", 0100644}} << false;
    // On Linux a backslash is an ordinary character in a file name, so this entry is refused only
    // if backslashes are treated as separators before the check.
    QTest::newRow("backslash") << QList<ZipEntry>{good, {"..\\outside\\evil.txt", "x", 0100644}} << false;
    // Linux would take "C:" for a plain folder name inside the target; the name is refused all the
    // same.
    QTest::newRow("drive") << QList<ZipEntry>{good, {"C:/outside/evil.txt", "x", 0100644}} << false;
    QTest::newRow("link, then a file through it")
        << QList<ZipEntry>{good, {"ln", outside.toUtf8(), 0120777}, {"ln/evil.txt", "x", 0100644}} << false;
    // Nothing in this archive is wrong by itself. The refusal has to come from looking at what the
    // target folder already contains.
    QTest::newRow("link already on disk") << QList<ZipEntry>{{"ln/evil.txt", "x", 0100644}} << true;
}

void TestInstallerSequence::hostileZips()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(bool, linkOnDisk);
    const QString outside = m_root + "/outside";
    QDir(outside).removeRecursively();
    // The folder must exist, or a write through a link would fail for want of a folder and the
    // test would pass for the wrong reason.
    QVERIFY(QDir().mkpath(outside));
    QTemporaryDir work;
    const QString zip = work.path() + "/hostile.zip";
    QVERIFY(installertest::writeZip(zip, entries));
    // The target is one level below the work folder, so "../outside/evil.txt" would land in
    // work/outside and not in m_root/outside. That is why the whole work folder is listed at the
    // end as well.
    const QString target = work.path() + "/target";
    QVERIFY(QDir().mkpath(target));
    if (linkOnDisk)
        QVERIFY(QFile::link(outside, target + "/ln"));

    const platform::ExtractResult result = platform::ExtractZip(zip, target);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(filesBelow(outside), QStringList());
    // Refused before anything was written.
    QVERIFY(!QFileInfo::exists(target + "/ok.txt"));
    // The archive is the one file left. In the row with the link on disk the listing does not go
    // through the link, so that link does not disturb the comparison.
    QCOMPARE(filesBelow(work.path()), QStringList{zip});
}

// Calls the extraction directly first and then runs the whole sequence on a package whose third
// component is refused, to show that the refusal stops the install and undoes it.
void TestInstallerSequence::hostileComponentFailsNewInstall()
{
    // Targets that extraction refuses outright.
    QCOMPARE(platform::ExtractZip(m_package + "/comp/main.zip", QString()).ok, false);
    QCOMPARE(platform::ExtractZip(m_package + "/comp/main.zip", "relative/target").ok, false);
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/relative"));

    PackageOptions options;
    // If it were followed, "../escaped.txt" would leave the product folder and end up directly in
    // m_installParent, which is where the test looks for it.
    options.extraComponent = {{"../escaped.txt", "x", 0100644}};
    useConfig(makePackage("hostile", options));
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::ExtractComponents));
    QVERIFY(!QFileInfo::exists(m_installParent + "/escaped.txt"));
    // A failed first install takes back what it made: nothing is left that nothing could remove.
    QVERIFY(!QFileInfo::exists(m_installParent + "/Korvane"));
    // The rollback removes what this run created; the chosen folder existed before and has to
    // stay.
    QVERIFY(QFileInfo(m_installParent).isDir());
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
}

void TestInstallerSequence::failedFirstInstallTakesBackWhatItMade_data()
{
    QTest::addColumn<int>("failure"); // 0 damaged archive, 1 full disk, 2 shortcuts
    QTest::addColumn<int>("step");
    QTest::newRow("damaged archive") << 0 << int(SequenceStep::ExtractComponents);
    QTest::newRow("full disk") << 1 << int(SequenceStep::ExtractComponents);
    QTest::newRow("links cannot be made") << 2 << int(SequenceStep::CreateShortcuts);
}

// Breaks a first install at one of three points and expects the same end state each time: no
// entry, no product folder, no newly made parent folders, no uninstaller and no links. The cases
// share one package, and the failure is injected just before or around Install().
void TestInstallerSequence::failedFirstInstallTakesBackWhatItMade()
{
    QFETCH(int, failure);
    QFETCH(int, step);
    // Into folders that do not exist yet: those go too.
    const QString parent = m_root + "/fresh/apps";
    QDir(m_root + "/fresh").removeRecursively();
    PackageOptions options;
    // Data that does not compress, so a damaged byte lands in the entry's stored data.
    QByteArray big(300 * 1024, 0);
    // The fixed seed gives the same bytes on each run, so the damaged byte and the archive size do
    // not vary between runs.
    QRandomGenerator random(7);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(random.bounded(256));
    options.extraComponent = {{"data/big.bin", big, 0100644}};
    // Built before the file-size limit is lowered: the archive is itself about 300 KiB and could
    // not be written under the 128 KiB limit.
    const QString package = makePackage("failing", options);
    if (failure == 0) {
        QByteArray bytes = readFile(package + "/extra.zip");
        // The first match of the name is in the entry's local header, with the data behind it. 12
        // is the length of "data/big.bin", and 150 * 1024 more bytes land about halfway into the
        // 300 * 1024 bytes of data. The headers stay intact, so the archive still opens and the
        // damage shows only when the entry is read.
        const int at = bytes.indexOf("data/big.bin") + 12 + 150 * 1024;
        // XOR with a value other than zero changes the byte whatever it was, so the checksum of
        // the entry can no longer match.
        bytes[at] = char(bytes[at] ^ 0x5a);
        QVERIFY(writeFile(package + "/extra.zip", bytes));
    }
    useConfig(package);
    // Must come after useConfig(), which sets the install folder back to m_installParent.
    AppConfig::GetInstance()->SetInstallDir(parent.toStdString());
    const QString menuParent = QFileInfo(platform::ApplicationsFolder()).absolutePath();
    if (failure == 2) {
        // The start-menu folder is a file: no link can go there.
        QDir(platform::ApplicationsFolder()).removeRecursively();
        QVERIFY(writeFile(platform::ApplicationsFolder(), "not a folder"));
    }

    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    SequenceStep result = SequenceStep::None;
    if (failure == 1) {
        // A full disk: writes beyond a file-size limit fail (its signal ignored meanwhile).
        struct sigaction ignore = {}, old = {};
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead, and the installer sees an ordinary
        // write error.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Lowers the soft limit only; the hard limit is left alone, so an unprivileged process can
        // raise the soft one again. At 128 KiB the small files, the 5000-byte library included,
        // can be written, and the 300 KiB file is the one that fails.
        limit.rlim_cur = 128 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        result = mgr->Install();
        // Restored before any check, because a failing check returns from the function and would
        // leave the limit in force for the tests that follow. The signal handler goes back last,
        // once no write can hit the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
    } else {
        result = mgr->Install();
    }
    QCOMPARE(int(result), step);
    QCOMPARE(mgr->FailedSteps().size(), std::size_t(1)); // stopped at the first failed step
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY2(!QFileInfo::exists(m_root + "/fresh"), qPrintable(filesBelow(m_root + "/fresh").join(", ")));
    // In the shortcut case the uninstaller had been deployed by the time the run failed, so this
    // proves that it was taken back.
    QVERIFY(!QFileInfo::exists(platform::MakersFolder() + "/" + kGuid));
    if (failure == 2) {
        // That the removal succeeds also shows the rollback left the foreign file alone. It must
        // go now, since init() clears this path as a folder.
        QVERIFY(QFile::remove(platform::ApplicationsFolder()));
        QCOMPARE(filesBelow(menuParent).filter(".desktop"), QStringList());
    } else {
        QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
    }
}

// A failed repair must not be rolled back like a first install: the product was there before, and
// its entry is what a later uninstall starts from.
void TestInstallerSequence::failedRepairKeepsTheEntryForTheUninstall()
{
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    const QString folder = m_installParent + "/Korvane";

    // The new package brings a file of its own, then fails on a damaged component.
    PackageOptions options;
    // The "../" name gets the third component refused, after main.zip and lib.zip have been
    // unpacked over the existing product.
    options.extraComponent = {{"new/added.txt", "new", 0100644}, {"../escape.txt", "x", 0100644}};
    QString package = makePackage("repair", options);
    // Replaces the main.zip that makePackage() wrote. The new one brings added.txt and lacks
    // share/readme.txt and Setting.xml, so the files of the old and the new package differ.
    writeZip(package + "/comp/main.zip", {{"korvane", "#!/bin/sh\n", 0100755}, {"added.txt", "new", 0100644}});
    useConfig(package);
    QCOMPARE(int(mgr->Install()), int(SequenceStep::ExtractComponents));
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(registry->IsInstalled());
    QVERIFY(QFileInfo::exists(folder + "/added.txt"));
    // The links were made by the first run; the repair failed before its own shortcut step and
    // must not have removed them.
    QVERIFY(QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane/Korvane.desktop"));

    // The uninstall still finds what to remove, the failed run's files included.
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    // The folder can vanish only if the uninstall knows the files of both runs: readme.txt from
    // the first package and added.txt from the failed one.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!registry->IsInstalled());
}

// Checks that a file is replaced as a whole or not at all. It repairs twice under a limit, first
// with one too small for the library and then with one too small for the install list.
void TestInstallerSequence::repairOnAFullDiskKeepsEveryFile()
{
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    const QString folder = m_installParent + "/Korvane";
    const QString marker = folder + "/" + InstallProcessMgr::InstallMarkerName();
    const QString list = folder + "/" + InstallProcessMgr::InstallListName();
    QStringList before;
    QList<QByteArray> bytes;
    // Paths and contents are stored at the same index; the checks below look up the marker and the
    // list through that index.
    for (const QString& file : filesBelow(folder)) {
        before << file;
        bytes << readFile(file);
    }

    // A disk that takes no file larger than 1 KiB: the 5000-byte library cannot be written again.
    SequenceStep result = SequenceStep::None;
    {
        // The limit lasts as long as this object, so the inner block lifts it before the checks
        // read files and report.
        const testsupport::FileSizeLimit full(1024);
        result = mgr->Install();
    }
    QCOMPARE(int(result), int(SequenceStep::ExtractComponents));
    // The message has to carry the system's own reason, so that a user can tell a full disk from a
    // damaged package.
    QVERIFY2(mgr->LastFailure().contains(QString::fromLocal8Bit(strerror(EFBIG))),
             qPrintable(mgr->LastFailure()));
    // The file that met the full disk as it was; the marker and the list whole; none emptied, nothing
    // written aside left behind (the small files before it were written again whole).
    QCOMPARE(filesBelow(folder), before);
    QCOMPARE(readFile(folder + "/lib/libkv.so.1"), QByteArray(5000, 'x'));
    for (int i = 0; i < before.size(); ++i) {
        QVERIFY2(!readFile(before.at(i)).isEmpty(), qPrintable(before.at(i)));
        // The marker and the list must be identical byte for byte, as a later repair or uninstall
        // depends on them. The other files may have been rewritten, so for those it is enough that
        // they are not empty.
        if (before.at(i) == marker || before.at(i) == list)
            QCOMPARE(readFile(before.at(i)), bytes.at(i));
    }
    QVERIFY(readFile(marker).startsWith(kGuid));
    // The format of the list is one line per entry: a kind, "F" for a file, then the path relative
    // to the product folder.
    QVERIFY(readFile(list).contains("F lib/libkv.so.1\n"));

    // With even the list too large for the disk, the run stops before anything is touched.
    {
        // The single line "F lib/libkv.so.1" with its line end is 17 bytes, so the list cannot fit
        // in 16.
        const testsupport::FileSizeLimit full(16);
        result = mgr->Install();
    }
    // The folder is there: the step that failed is the list's, and the failure names the list.
    QCOMPARE(int(result), int(SequenceStep::WriteInstallList));
    QVERIFY2(mgr->LastFailure().contains(list), qPrintable(mgr->LastFailure()));
    QCOMPARE(filesBelow(folder), before);
    QCOMPARE(readFile(marker), bytes.at(before.indexOf(marker)));
    QCOMPARE(readFile(list), bytes.at(before.indexOf(list)));
    // After two failed repairs the marker and the list are still good enough to remove the product
    // completely.
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    QVERIFY(!QFileInfo::exists(folder));
}

// Shows that the version counts as installed only after the last step, and that a half-done update
// does not leave the package's default language behind.
void TestInstallerSequence::failedUpdateKeepsVersionAndLanguage()
{
    // Installed in Chinese at 3.0.2.3.
    useConfig(m_package, 1);
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    RegistryHelper* registry = RegistryHelper::GetInstance();
    // Makes the entry look like an older product; the package itself says 3.0.2.4. A version that
    // moved too early would then be visible.
    QVERIFY(registry->SetDisplayVersion("3.0.2.3"));
    const QString setting = m_installParent + "/Korvane/Setting.xml";
    QVERIFY(readFile(setting).contains("<Value>1</Value>"));

    // The update unpacks its main component (with its own setting file, language 0) and fails on
    // the next, damaged one.
    PackageOptions options;
    options.extraComponent = {{"data/new.txt", "new", 0100644}};
    const QString package = makePackage("update", options);
    // The option above made AppConfig.xml name a third component; its archive is now overwritten
    // with bytes that are no zip at all.
    QVERIFY(writeFile(package + "/extra.zip", "no zip"));
    useConfig(package, 1);
    QCOMPARE(int(mgr->Install()), int(SequenceStep::ExtractComponents));
    // The working older package is not refused as older, and the language is the user's.
    QCOMPARE(registry->GetDisplayVersion(), std::string("3.0.2.3"));
    QCOMPARE(registry->ReadValue("LanguageType", kGuid.toStdString()), std::string("1"));
    // main.zip was unpacked by the failed run and carries language 0, so a 1 here means the
    // language was put right although the run stopped early.
    QVERIFY2(readFile(setting).contains("<Value>1</Value>"), readFile(setting).constData());

    // Once every step works, the new version is recorded.
    useConfig(m_package, 1);
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QCOMPARE(registry->GetDisplayVersion(), std::string("3.0.2.4"));
}

// The user's file is kept if it parses and has the expected root element. Otherwise the package's
// default replaces it, so a damaged file does not outlive a repair.
void TestInstallerSequence::updateKeepsTheUsersSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("kept");
    QTest::newRow("changed by the user")
        << QByteArray("<Settings><SnapPath><Value>/mine</Value></SnapPath></Settings>") << true;
    QTest::newRow("damaged") << QByteArray("<Settings><SnapPath>") << false;
    QTest::newRow("another kind of document") << QByteArray("<Upgrade/>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// Settings.xml is a different file from Setting.xml, the one named in AppConfig.xml that holds the
// language. Here it arrives in the third component, together with Upgrade.xml.
void TestInstallerSequence::updateKeepsTheUsersSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, kept);
    const QByteArray defaults = "<Settings><SnapPath><Value>/default</Value></SnapPath></Settings>\n";
    const QByteArray upgrade = "<Upgrade><Prompt><Value>1</Value></Prompt></Upgrade>\n";
    PackageOptions options;
    options.extraComponent = {{"Settings.xml", defaults, 0100644}, {"Upgrade.xml", upgrade, 0100644}};
    useConfig(makePackage("settings", options));
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    const QString folder = m_installParent + "/Korvane";
    // On a first install there is nothing to keep, so the package's files are written as they are.
    QCOMPARE(readFile(folder + "/Settings.xml"), defaults);

    // The user saves settings and turns the update prompt off.
    QVERIFY(writeFile(folder + "/Settings.xml", settings));
    const QByteArray noPrompt = "<Upgrade><Prompt><Value>0</Value></Prompt></Upgrade>\n";
    QVERIFY(writeFile(folder + "/Upgrade.xml", noPrompt));
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QCOMPARE(readFile(folder + "/Settings.xml"), kept ? settings : defaults);
    // Kept in each row, also in those where Settings.xml is replaced: the decision is made for
    // each file by itself.
    QCOMPARE(readFile(folder + "/Upgrade.xml"), noPrompt);
    // Still the install's own files: the uninstall removes them.
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    // The uninstall goes by the install list, not by content, so a file the user has changed is
    // removed as long as the install brought it.
    QVERIFY(!QFileInfo::exists(folder));
}

// In each row the last report equals the one at which Cancel was asked. 25 and 75 are reported
// twice, so the request comes with the first of the pair, and the last value is the same whether
// or not the second is still sent.
void TestInstallerSequence::cancelStopsAfterTheRunningStep_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<int>("askedAt"); // Cancel is confirmed as this report announces the next step
    QTest::addColumn<int>("lastReport");
    QTest::newRow("first install, while the registry is written") << false << 0 << 0;
    QTest::newRow("first install, while the components are unpacked") << false << 25 << 25;
    QTest::newRow("first install, while the uninstaller is deployed") << false << 75 << 75;
    QTest::newRow("update, while the components are unpacked") << true << 25 << 25;
    QTest::newRow("update, while the uninstaller is deployed") << true << 75 << 75;
}

// A cancelled first install is rolled back like a failed one, while a cancelled update leaves the
// older product usable.
void TestInstallerSequence::cancelStopsAfterTheRunningStep()
{
    QFETCH(bool, update);
    QFETCH(int, askedAt);
    QFETCH(int, lastReport);
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    RegistryHelper* registry = RegistryHelper::GetInstance();
    const QString folder = m_installParent + "/Korvane";
    if (update) {
        QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
        QVERIFY(registry->SetDisplayVersion("3.0.2.3"));
    }
    QList<int> reports;
    // With a direct connection the handler runs inside the signal, on the thread that executes
    // Install(). The request is thus in place before the sequence goes on, and the moment of
    // cancelling is the same on each run.
    const QMetaObject::Connection cancel = connect(
        mgr, &InstallProcessMgr::signalProcess, mgr,
        [&](int percent, const QString&) {
            reports << percent;
            if (percent == askedAt)
                mgr->RequestCancel();
        },
        Qt::DirectConnection);
    const SequenceStep result = mgr->Install();
    // The handler refers to locals of this function and would ask for Cancel again during the next
    // Install(), so it is removed straight after the run.
    disconnect(cancel);
    QCOMPARE(int(result), int(SequenceStep::Cancelled));
    // The step running when Cancel came ended; none after it began.
    QCOMPARE(reports.last(), lastReport);
    // 100 is the report that ends a complete run, so a cancelled one must not send it.
    QVERIFY(!reports.contains(100));
    if (update) {
        // The version stays the old one, although some of the new files may already be in place.
        QCOMPARE(registry->GetDisplayVersion(), std::string("3.0.2.3"));
        QVERIFY(QFileInfo(folder + "/korvane").isFile());
    } else {
        QVERIFY(!registry->IsInstalled());
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(filesBelow(folder).join(", ")));
        QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
        QVERIFY(!QFileInfo::exists(platform::MakersFolder() + "/" + kGuid));
    }
    // The next run is not cancelled.
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
}

void TestInstallerSequence::installRefusesAFolderOfOtherFiles()
{
    // A Korvane folder of the user's own beside the chosen folder: never taken over.
    const QString folder = m_installParent + "/Korvane";
    // The file has the name of the product's program, so a guard that took that name as proof of
    // ownership would overwrite it.
    QVERIFY(writeFile(folder + "/korvane", "the user's build"));
    QVERIFY(writeFile(folder + "/notes.txt", "mine"));
    QString why;
    QVERIFY(!InstallProcessMgr::CanInstallInto(folder, &why));
    QVERIFY(!why.isEmpty());
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::CreateInstallDir));
    // Exactly the two files of the user: neither a marker nor a list may be left in a folder the
    // install refused.
    QCOMPARE(filesBelow(folder), (QStringList{folder + "/korvane", folder + "/notes.txt"}));
    QCOMPARE(readFile(folder + "/korvane"), QByteArray("the user's build"));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));

    // An empty folder, a new one, or this product's own folder are fine.
    QVERIFY(InstallProcessMgr::CanInstallInto(m_root + "/empty-or-new"));
    QVERIFY(QDir().mkpath(m_root + "/empty-or-new"));
    QVERIFY(InstallProcessMgr::CanInstallInto(m_root + "/empty-or-new"));
    // A relative path would depend on the current folder of the process, which may differ between
    // the install and the uninstall.
    QVERIFY(!InstallProcessMgr::CanInstallInto("relative/Korvane"));
}

void TestInstallerSequence::uninstallRemovesTheFoldersTheInstallMade()
{
    // Neither the folder nor its parent existed: the uninstall leaves no empty folder behind, and keeps
    // the folders that were there before.
    QDir(m_root + "/made").removeRecursively();
    // Two levels are missing here, and the product folder makes a third. The install must remember
    // which folders it created, because the uninstall is to remove those and stop at m_root, which
    // was there before.
    AppConfig::GetInstance()->SetInstallDir((m_root + "/made/deeper").toStdString());
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QVERIFY(QFileInfo(m_root + "/made/deeper/Korvane/korvane").isFile());
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    QVERIFY(!QFileInfo::exists(m_root + "/made"));
    QVERIFY(QFileInfo(m_root).isDir());
}

// The uninstall has to settle the folder before it touches links and registry. Were they cleared
// first, a refused folder would be left with no entry from which to start again.
void TestInstallerSequence::failedUninstallKeepsTheEntryAndLinks()
{
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    const QString folder = m_installParent + "/Korvane";
    const QString marker = folder + "/" + InstallProcessMgr::InstallMarkerName();
    // Saved so that the folder can be turned back into the product's own after the refusal.
    const QByteArray markerText = readFile(marker);
    // The folder is refused (marked for another product): nothing may be cleared that a retry needs.
    QVERIFY(writeFile(marker, "{OTHER}\n"));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::RemoveInstallDir));
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(registry->IsInstalled());
    QVERIFY(QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane/Korvane.desktop"));
    QVERIFY(QFileInfo::exists(folder + "/korvane"));

    // Once the folder can go, the retry removes everything.
    QVERIFY(writeFile(marker, markerText));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    QVERIFY(!registry->IsInstalled());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
}

// The marker with this product's GUID is what makes a folder removable; a file named like the
// program is no proof. For the home, its ancestor, the data folder, the package and the makers'
// folder even marker and program together are not enough, so a stray marker cannot open them to
// removal.
void TestInstallerSequence::removalGuards_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<QByteArray>("marker"); // written into the folder when not empty
    QTest::addColumn<bool>("withProgram");
    const QString product = m_installParent + "/Korvane";
    QTest::newRow("marked") << product << true << kGuid << false;
    QTest::newRow("holds a file named like the program") << product << false << QByteArray() << true;
    QTest::newRow("unmarked") << product << false << QByteArray() << false;
    QTest::newRow("marked for another product") << product << false << QByteArray("{OTHER}") << false;
    QTest::newRow("home") << QDir::homePath() << false << kGuid << true;
    QTest::newRow("ancestor of home") << m_root << false << kGuid << true;
    QTest::newRow("root") << "/" << false << QByteArray() << false;
    QTest::newRow("relative") << "inst/Korvane" << false << QByteArray() << false;
    QTest::newRow("missing") << product + "/gone" << false << QByteArray() << false;
    QTest::newRow("data folder") << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 << false << kGuid << true;
    QTest::newRow("installer's folder") << m_package << false << kGuid << true;
    QTest::newRow("makers' folder") << platform::MakersFolder() << false << kGuid << true;
}

// Only asks the guard and removes nothing, so the rows for the home and the root folder cost
// nothing if they fail.
void TestInstallerSequence::removalGuards()
{
    QFETCH(QString, folder);
    QFETCH(bool, removable);
    QFETCH(QByteArray, marker);
    QFETCH(bool, withProgram);
    // Both folders exist in each row, so a refusal is about what the folder is and not about its
    // absence. "missing" names a folder below the product folder that is not created.
    QDir().mkpath(m_installParent + "/Korvane");
    QDir().mkpath(platform::MakersFolder());
    const QStringList written{folder + "/" + InstallProcessMgr::InstallMarkerName(), folder + "/korvane"};
    if (!marker.isEmpty())
        QVERIFY(writeFile(written[0], marker));
    if (withProgram)
        QVERIFY(writeFile(written[1], "#!/bin/sh\n"));
    QString why;
    QCOMPARE(InstallProcessMgr::CanRemoveInstallDir(folder, &why), removable);
    // The reason is filled exactly when the removal is refused, so callers can show it as it is.
    QCOMPARE(why.isEmpty(), removable);
    // init() does not clear the home, m_root or the default package, and a marker left there would
    // change later rows. Nothing was written into the root folder, so nothing is deleted there.
    if (folder != "/")
        for (const QString& file : written)
            QFile::remove(file);
}

// Sets two failures side by side. With a folder that must not be removed, the uninstall stops and
// keeps entry and links; with no folder recorded at all, it carries on, clears both and reports
// ReadInstallPath, since waiting would not bring the path back.
void TestInstallerSequence::uninstallLeavesGuardedFolder()
{
    // A registry entry that names the home folder: the uninstall keeps it and still does the rest.
    RegistryHelper* registry = RegistryHelper::GetInstance();
    // The entry is made by hand, without an install, so the home folder gets no marker and no
    // list.
    QVERIFY(registry->SetInstallPath(QDir::homePath().toStdString()));
    const QString homeFile = QDir::homePath() + "/notes.txt";
    QVERIFY(writeFile(homeFile, "mine"));
    QVERIFY(writeFile(QDir::homePath() + "/korvane", "looks like the program"));
    const QString menu = platform::ApplicationsFolder() + "/Korvane";
    QVERIFY(writeFile(menu + "/Korvane.desktop", "[Desktop Entry]\n"));

    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::RemoveInstallDir));
    QCOMPARE(readFile(homeFile), QByteArray("mine"));
    // The entry and the links stay while the folder does: the uninstall can be tried again.
    QVERIFY(QFileInfo::exists(menu));
    QVERIFY(registry->IsInstalled());

    // No install folder recorded: nothing on disk goes, the rest still does, and it is reported.
    QVERIFY(registry->ClearKey());
    // ClearKey() removed the whole entry. Writing just the version brings it back without an
    // install path, which is the state under test.
    QVERIFY(registry->SetDisplayVersion("3.0.2.4"));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::ReadInstallPath));
    QVERIFY(!registry->IsInstalled());
    QVERIFY(!QFileInfo::exists(menu));
    QCOMPARE(readFile(homeFile), QByteArray("mine"));
    // The home is shared by all tests and not cleared by init(), so these two files have to be
    // removed here.
    QFile::remove(homeFile);
    QFile::remove(QDir::homePath() + "/korvane");
}

void TestInstallerSequence::folderGuardsAgree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("refusal");
    // The kind serves both as the name of the row and as the key that folderGuardsAgree() uses to
    // set up the disk, so a new row needs a matching branch there.
    const auto row = [](const char* kind, FolderRefusal refusal) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << int(refusal);
    };
    row("new folder", FolderRefusal::None);
    row("new folder in new folders", FolderRefusal::None);
    row("existing empty folder", FolderRefusal::None);
    row("empty mount point", FolderRefusal::None);
    row("folder with user files", FolderRefusal::OtherFiles);
    // A run killed while it wrote the list left its temporary: the folder is still the product's.
    row("a killed run's temporary of the list", FolderRefusal::None);
    row("a temporary of a file the install never wrote", FolderRefusal::OtherFiles);
    row("link to an empty folder", FolderRefusal::Link);
    row("file", FolderRefusal::File);
    row("percent sign in the path", FolderRefusal::PercentSign);
    row("root folder", FolderRefusal::NotUsable);
    // An empty folder is accepted elsewhere; this one is refused for being a standard folder,
    // since a later uninstall would otherwise delete it.
    row("empty standard folder", FolderRefusal::NotUsable);
    row("relative", FolderRefusal::NotUsable);
}

// Asks CanInstallInto() first and then runs the real sequence on the same folder, so the answer
// shown to a user and the behaviour of Install() cannot drift apart.
void TestInstallerSequence::folderGuardsAgree()
{
    // Every folder an install accepts, a repair and an uninstall accept once it is marked; every
    // folder it refuses, the sequence leaves as it was.
    QFETCH(QString, kind);
    QFETCH(int, refusal);
    QString folder = m_installParent + "/Korvane";
    // Declared at function level, so the mount lasts through install, repair and uninstall and not
    // just through the branch that makes it.
    std::unique_ptr<installertest::TmpfsMount> mount;
    if (kind == "new folder in new folders") {
        folder = m_installParent + "/a/b/Korvane";
    } else if (kind == "existing empty folder") {
        QVERIFY(QDir().mkpath(folder));
    } else if (kind == "empty mount point") {
        mount = std::make_unique<installertest::TmpfsMount>(folder, 64);
        // Mounting needs rights that a test machine may not grant; the row is then skipped, not
        // failed.
        if (!mount->mounted())
            QSKIP("no file system can be mounted here");
    } else if (kind == "folder with user files") {
        QVERIFY(writeFile(folder + "/notes.txt", "mine"));
    } else if (kind == "a killed run's temporary of the list") {
        // The name is a dot, the name of the list, and a suffix; the content breaks off in the
        // middle of a line, as after a killed write. The next row has the same form around another
        // name, which the guard must count as a user's file.
        QVERIFY(writeFile(folder + "/." + InstallProcessMgr::InstallListName() + ".Qx7b2K", "F kor"));
    } else if (kind == "a temporary of a file the install never wrote") {
        QVERIFY(writeFile(folder + "/.notes.txt.Qx7b2K", "mine"));
    } else if (kind == "link to an empty folder") {
        QVERIFY(QDir().mkpath(m_installParent + "/empty"));
        QVERIFY(QFile::link(m_installParent + "/empty", folder));
    } else if (kind == "file") {
        QVERIFY(writeFile(folder, "a file"));
    } else if (kind == "percent sign in the path") {
        folder = m_installParent + "/50%/Korvane";
    } else if (kind == "root folder") {
        folder = "/";
    } else if (kind == "empty standard folder") {
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir(folder).isEmpty());
    } else if (kind == "relative") {
        folder = "inst/Korvane";
    }
    // Taken after the set-up, so a refused install can be compared with exactly what the row put
    // there.
    const QStringList before = filesBelow(m_installParent);
    FolderRefusal why = FolderRefusal::None;
    const bool accepted = InstallProcessMgr::CanInstallInto(folder, nullptr, &why);
    QCOMPARE(int(why), refusal);
    QCOMPARE(accepted, refusal == int(FolderRefusal::None));

    // Names the product folder itself, because rows such as the root or the music folder cannot be
    // expressed as a parent with the product name added.
    AppConfig::GetInstance()->SetInstallPath(QFile::encodeName(folder).toStdString());
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    RegistryHelper* registry = RegistryHelper::GetInstance();
    if (!accepted) {
        QCOMPARE(int(mgr->Install()), int(SequenceStep::CreateInstallDir));
        QVERIFY(!registry->IsInstalled());
        QCOMPARE(filesBelow(m_installParent), before);
        // The listing above shows files only, so an empty folder created before the refusal would
        // escape it; this path is therefore checked directly.
        QVERIFY(!QFileInfo::exists(m_installParent + "/50%"));
        if (kind == "empty standard folder")
            QVERIFY(QDir(folder).isEmpty());
        return;
    }
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QString reason;
    QVERIFY2(InstallProcessMgr::CanRemoveInstallDir(folder, &reason), qPrintable(reason));
    // A repair, then the uninstall, leave nothing of the product behind.
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    QVERIFY(!registry->IsInstalled());
    // In the row with the leftover temporary this also shows that the temporary was cleaned up
    // along with the product.
    QCOMPARE(filesBelow(m_installParent), QStringList());
}

// The marker and the install list back each other up. With the marker gone, a folder is still
// recognised if the list names all it holds; one unlisted file makes it doubtful, and without both
// it counts as someone else's.
void TestInstallerSequence::lostMarkerIsNoDeadEnd()
{
    // Only the marker deleted: the folder holds nothing its list does not name, so it is still the
    // product's. A repair marks it again; an uninstall removes it.
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    const QString folder = m_installParent + "/Korvane";
    const QString marker = folder + "/" + InstallProcessMgr::InstallMarkerName();
    QVERIFY(QFile::remove(marker));
    QVERIFY(InstallProcessMgr::CanInstallInto(folder));
    QVERIFY(InstallProcessMgr::CanRemoveInstallDir(folder));
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    // The marker file ends in a line break, hence the trimming.
    QCOMPARE(readFile(marker).trimmed(), kGuid);
    QVERIFY(QFile::remove(marker));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::None));
    QVERIFY(!QFileInfo::exists(folder));

    // A file its list does not name: the folder cannot be told from someone else's, which the
    // refusal says; nothing in it goes. Without the list too, it is no longer known as ours.
    QCOMPARE(int(mgr->Install()), int(SequenceStep::None));
    QVERIFY(QFile::remove(marker));
    QVERIFY(writeFile(folder + "/share/notes.txt", "mine"));
    FolderRefusal why = FolderRefusal::None;
    QVERIFY(!InstallProcessMgr::CanRemoveInstallDir(folder, nullptr, &why));
    // Kept apart from OtherFiles because the list still shows that the product was here, so the
    // message can say what is missing.
    QCOMPARE(int(why), int(FolderRefusal::MarkerMissing));
    QVERIFY(!InstallProcessMgr::CanInstallInto(folder));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::RemoveInstallDir));
    QCOMPARE(readFile(folder + "/share/notes.txt"), QByteArray("mine"));
    QVERIFY(QFileInfo::exists(folder + "/korvane"));
    // Takes away the foreign file too, so that what remains is the product's files alone. The
    // refusal that follows is then due to the missing list and marker.
    QVERIFY(QFile::remove(folder + "/share/notes.txt"));
    QVERIFY(QFile::remove(folder + "/" + InstallProcessMgr::InstallListName()));
    QVERIFY(!InstallProcessMgr::CanRemoveInstallDir(folder, nullptr, &why));
    QCOMPARE(int(why), int(FolderRefusal::OtherFiles));
}

// The GUID is used as a folder name, so ".." would name the parent of the makers' folder. The
// check must come before the first write, in the install and in the uninstall.
void TestInstallerSequence::invalidGuidRefusesRun()
{
    PackageOptions options;
    options.guid = "..";
    useConfig(makePackage("badguid", options));
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QSignalSpy progress(mgr, &InstallProcessMgr::signalProcess);
    QCOMPARE(int(mgr->Install()), int(SequenceStep::CheckGuid));
    QCOMPARE(int(mgr->UnInstall()), int(SequenceStep::CheckGuid));
    // Not even the report of 0 percent is sent: the GUID is checked before the sequence announces
    // its first step.
    QCOMPARE(progress.count(), 0);
    QVERIFY(!QFileInfo::exists(m_installParent + "/Korvane"));
    QCOMPARE(filesBelow(platform::RegistryRoot()), QStringList());
    QVERIFY(!QFileInfo::exists(platform::MakersFolder()));
}

void TestInstallerSequence::uninstallerMissing()
{
    PackageOptions options;
    options.withUninstaller = false;
    useConfig(makePackage("nouninstaller", options));
    // Installed before: a repair, so the entry stays and can be looked at.
    RegistryHelper* registry = RegistryHelper::GetInstance();
    // Writes an old uninstall string and clears it again with the key, then makes a new entry from
    // the version alone. The empty UninstallString below thus shows that the failed deployment
    // neither recorded a path nor brought back an old one.
    QVERIFY(registry->SetUninstallString("/old/Uninstall"));
    QVERIFY(registry->ClearKey());
    QVERIFY(registry->SetDisplayVersion("3.0.2.3"));

    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::DeployUninstaller));
    QCOMPARE(mgr->FailedSteps(), std::vector<SequenceStep>{SequenceStep::DeployUninstaller});
    QVERIFY(registry->IsInstalled());
    QCOMPARE(registry->ReadValue("UninstallString", kGuid.toStdString()), std::string());
    QCOMPARE(registry->GetDisplayVersion(), std::string("3.0.2.3"));
    // The run stopped there: no link points at an uninstaller that is not there.
    QVERIFY(!QFileInfo::exists(platform::ApplicationsFolder() + "/Korvane"));
}

// The slash turns the name into two path parts. The product folder can still be made as Kor/vane,
// so the run gets as far as the shortcuts, where the name has to be a single file name, and then
// has to undo a nested folder.
void TestInstallerSequence::displayNameNotAFileName()
{
    PackageOptions options;
    options.nameEN = "Kor/vane";
    useConfig(makePackage("badname", options));
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    QCOMPARE(int(mgr->Install()), int(SequenceStep::CreateShortcuts));
    const QString apps = platform::ApplicationsFolder();
    QCOMPARE(filesBelow(QFileInfo(apps).absolutePath()).filter(".desktop"), QStringList());
    QVERIFY(!QFileInfo::exists(QFileInfo(apps).absolutePath() + "/Kor"));
    QVERIFY(!RegistryHelper::GetInstance()->IsInstalled());
    // Taken back: the product's files and the uninstaller this run deployed.
    QVERIFY(!QFileInfo::exists(m_installParent + "/Kor"));
    // Both levels, "Kor" and "vane", have to go, and no file may remain anywhere in the chosen
    // folder.
    QCOMPARE(filesBelow(m_installParent), QStringList());
    QVERIFY(!QFileInfo::exists(platform::MakersFolder() + "/" + kGuid));
}

// The runtime installers are replaced by small shell scripts, so the test can see how often and
// with which arguments they are started.
void TestInstallerSequence::runtimeInstallerStartedDirectly()
{
    // A package folder whose name a shell would read as quoting and a command.
    const QString package = makePackage("run \"time\" $(touch pwned) 'x'", PackageOptions());
    const QString log = m_root + "/runtime.log";
    QFile::remove(log);
    const QString installer = package + "/RunTimeExe/vcredist2008.exe";
    // The script adds each argument it gets as a line of its own to the log. A path or argument
    // split by a shell would show up as extra lines, and a second start as a second "/q".
    QVERIFY(writeFile(installer, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(installer, QFile::permissions(installer) | QFileDevice::ExeOwner));
    useConfig(package);

    if (Is64BitSystem()) {
        QCOMPARE(RunTimeDll(VC2008, X64).GetRegistryKey(),
                 std::string("HKEY_CLASSES_ROOT\\Installer\\Features\\09672F65AE6F653389A020AB735960EE"));
        QCOMPARE(RunTimeDll(VC2013, X64).GetRegistryKey(),
                 std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                             "Uninstall\\{1b103cea-f037-4504-81de-956057b442c3}"));
    }
    const RunTimeDll vc2008(VC2008, X86);
    QCOMPARE(QString::fromStdString(vc2008.GetInstallerPath()), installer);
    InstallProcessMgr* mgr = InstallProcessMgr::GetInstance();
    // The package holds this one runtime installer and the call still succeeds, so a runtime whose
    // installer is not in the package does not count as a failure.
    QVERIFY(mgr->InstallRunTimes());
    QCOMPARE(readFile(log), QByteArray("/q\n"));
    // If the path went through a shell, the $(...) in the folder name would run and create this
    // file in the current folder.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/pwned"));
    QVERIFY(!QFileInfo::exists(m_root + "/packages/pwned"));

    // A runtime whose registry entry is there is not run again.
    QVERIFY(
        platform::RegistryKey(QString::fromStdString(vc2008.GetRegistryKey())).setValue("DisplayName", "VC"));
    QVERIFY(vc2008.IsInstalled());
    QVERIFY(mgr->InstallRunTimes());
    // Still a single line: the script appends, so another start would have made it two.
    QCOMPARE(readFile(log), QByteArray("/q\n"));

    // A runtime installer that fails fails the step.
    const QString vc2015 = package + "/RunTimeExe/vc_redist.x86.exe";
    // Exit code 3 stands for any failure. The first runtime is registered by now, so the false
    // result comes from this installer.
    QVERIFY(writeFile(vc2015, "#!/bin/sh\nexit 3\n"));
    QVERIFY(QFile::setPermissions(vc2015, QFile::permissions(vc2015) | QFileDevice::ExeOwner));
    QVERIFY(!mgr->InstallRunTimes());
}

// A main() of its own instead of the Qt Test macro, because the temporary home has to be in place
// before the application object and before any path is derived from the home folder.
int main(int argc, char** argv)
{
    installertest::makeTemporaryHome();
    QCoreApplication app(argc, argv);
    // The zip entries travel through QVariant as a column of test data, so their list type has to
    // be known to Qt's meta-type system.
    qRegisterMetaType<QList<ZipEntry>>();
    TestInstallerSequence test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installer_sequence.moc"
