// Configuration, versions, registry entry, process checks, setting files and the small utilities of the
// installer logic. Runs in a temporary home (see InstallerFixture.h).
#include "InstallerFixture.h"
#include "ThreadCpuTime.h"

#include "Logic/AppConfig.h"
#include "Logic/InstallType.h"
#include "Logic/RegistryHelper.h"
#include "Logic/SettingFile.h"
#include "Platform/DesktopLink.h"
#include "Platform/PlatformNames.h"
#include "Platform/Processes.h"
#include "Platform/ProductLock.h"
#include "Platform/Registry.h"
#include "Platform/SafeZip.h"
#include "Utils/DiskSpace.h"
#include "Utils/StringConversions.h"
#include "Utils/XmlNode.h"

#include <FileSizeLimit.h>

#include <QDirIterator>
#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <limits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellinor;
using installertest::readFile;
using installertest::writeFile;

namespace {

// init() puts this GUID into the shared config before each test, and the registry tests append it
// to the uninstall root to reach the same key directly. It has letters no real GUID has, so the
// tests also rely on IsValidGuid judging characters rather than the strict GUID form.
const char* const kGuid = "{6A0C2E51-TEST-4B1D-9E2F-CORE}";

// Makes a fresh AppConfig from the given file text in its own package folder.
AppConfig configFrom(const QTemporaryDir& dir, const QByteArray& xml)
{
    // The file must be written and the package folder set before the constructor runs, because
    // AppConfig() takes no path and finds AppConfig.xml through that folder. The folder setting is
    // process-wide and outlasts this call, so a later plain AppConfig() reads from the same place
    // until someone sets another one.
    writeFile(dir.path() + "/AppConfig.xml", xml);
    platform::SetPackageDir(dir.path());
    return AppConfig();
}

// Counts how often the singleton template constructs its object. The count holds for the whole
// process, so singletonMadeOnce must stay the one place that asks for this type: an earlier
// GetInstance() elsewhere would build the object before the two threads race for it.
struct CountedSingleton : Base::CSingleton<CountedSingleton>
{
    // Atomic because, if the template let two threads in at once, both constructors would
    // increment it, and a plain int could lose one step and hide the very error looked for.
    static std::atomic<int> constructed;
    CountedSingleton()
    {
        ++constructed;
        QThread::msleep(50); // widens the window in which a second thread could construct too
    }
};
std::atomic<int> CountedSingleton::constructed{0};

// Gives the file's inode number, or -1 when stat fails. Writing into an existing file keeps its
// inode, while a new file renamed over it brings another, so comparing the number before and after
// a write tells the two ways apart.
qint64 inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<qint64>(st.st_ino) : -1;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a matching _data function
// once per row. init() and cleanup() surround each of those runs. The tests share process-wide
// state: the AppConfig and RegistryHelper singletons, the platform names, the package folder and
// the registry files under the temporary home. A test may therefore change these freely only as
// far as init() resets them.
class TestInstallerCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appConfigReading_data();
    void appConfigReading();
    void appConfigComponentsAndNames();
    void appConfigComponentsReadInOneWalk();
    void singletonMadeOnce();

    void splitString_data();
    void splitString();
    void compareVersion_data();
    void compareVersion();
    void installTypeFromRegistry_data();
    void installTypeFromRegistry();

    void registryRoundTrip();
    void registryInstalledRule();
    void registryFileReadsAsQSettingsDoes_data();
    void registryFileReadsAsQSettingsDoes();
    void registryRefusesInvalidGuid_data();
    void registryRefusesInvalidGuid();
    void registryRefusesControlCharacters_data();
    void registryRefusesControlCharacters();

    void processChecks();
    void processCheckByPathSeesOnlyThatFile();
    void parentIsOwnParent();

    void xmlSettingFile_data();
    void xmlSettingFile();
    void jsonSettingFile();
    void jsonLanguageKeepsEveryOtherKey();
    void filesReplacedAtomically();

    void xmlNode();
    void xmlSaveKeepsEncoding_data();
    void xmlSaveKeepsEncoding();
    void xmlSaveReadsBack_data();
    void xmlSaveReadsBack();
    void xmlSaveKeepsTheFileWhenTheTextWouldNotReadBack();
    void extractionTellsDiskFromArchiveFailures();
    void writersKeepTheOldFileOnAFullDisk_data();
    void writersKeepTheOldFileOnAFullDisk();
    void extractionKeepsNamedFilesThatExist();
    void oneInstallerAtATime();
    void stringConversions();
    void freeSpace();
    void desktopExec_data();
    void desktopExec();

private:
    void setGuid(const QByteArray& guid);
    // Lives as long as the test object, so the folder that setGuid() makes the package folder does
    // not vanish during a test. Tests that call configFrom() with a folder of their own leave the
    // setting on a deleted folder, and the next init() brings it back here.
    QTemporaryDir m_package;
};

// Gives each run, and so each data row, the same start: Linux names, no registry files and a
// config with kGuid. Without the removal, a row such as "not installed" would see the entry
// written by the row before it.
void TestInstallerCore::init()
{
    platform::SetNames(platform::LinuxNames());
    QDir(platform::RegistryRoot()).removeRecursively();
    setGuid(kGuid);
}

// Some tests switch to Windows names. A failing QVERIFY or QCOMPARE returns from the test function
// at once, so a reset at the end of the test itself could be skipped, whereas this one still runs.
void TestInstallerCore::cleanup()
{
    platform::SetNames(platform::LinuxNames());
}

void TestInstallerCore::setGuid(const QByteArray& guid)
{
    *Base::CSingleton<AppConfig>::GetInstance() =
        configFrom(m_package, "<Config><GUID>" + guid + "</GUID><Version>3.0.2.4</Version></Config>");
}

// The expected values follow the Windows names set in appConfigReading: the default program name
// is Ferrolin and the default folder is C:\Program Files\. The install path is always the folder
// followed by the English name, so a row that changes the name changes the path as well.
void TestInstallerCore::appConfigReading_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<int>("translator");
    QTest::addColumn<QString>("nameEN");
    QTest::addColumn<QString>("installPath");

    QTest::newRow("all fields") << QByteArray(
                                       "<A><GUID>{G}</GUID><Translator>1</Translator><SoftwareNameEN>Korvane"
                                       "</SoftwareNameEN><InstallPath>D:\\Apps\\</InstallPath></A>")
                                << "{G}" << 1 << "Korvane"
                                << "D:\\Apps\\Korvane";
    // An empty element counts like a missing one: the name falls back to Ferrolin, and the path is
    // then built with that fallback, not with an empty name.
    QTest::newRow("empty name, default name")
        << QByteArray("<A><SoftwareNameEN/><InstallPath>D:\\Apps\\</InstallPath></A>") << "" << 0
        << "Ferrolin"
        << "D:\\Apps\\Ferrolin";
    // Folder and name are simply joined, so "D:\Apps" and "Ferrolin" give "D:\AppsFerrolin". An
    // InstallPath in the file has to end with its separator. SetInstallDir differs: there the
    // separator is put in, as appConfigComponentsAndNames shows.
    QTest::newRow("no separator is added")
        << QByteArray("<A><InstallPath>D:\\Apps</InstallPath></A>") << "" << 0 << "Ferrolin"
        << "D:\\AppsFerrolin";
    QTest::newRow("missing install path")
        << QByteArray("<A><SoftwareNameEN>Korvane</SoftwareNameEN></A>") << "" << 0 << "Korvane"
        << "C:\\Program Files\\Korvane";
    // The search goes down into each element before it moves to the next sibling. B and C are
    // entered before the outer GUID is reached, so {deep} wins although {near} lies closer to the
    // root.
    QTest::newRow("first GUID in document order, nested deeper")
        << QByteArray("<A><B><C><GUID>{deep}</GUID></C></B><GUID>{near}</GUID></A>") << "{deep}" << 0
        << "Ferrolin"
        << "C:\\Program Files\\Ferrolin";
    QTest::newRow("translator not a number")
        << QByteArray("<A><Translator>x1</Translator></A>") << "" << 0 << "Ferrolin"
        << "C:\\Program Files\\Ferrolin";
    // The closing tag of A is missing, so the whole document is rejected. Even the GUID, which is
    // complete in itself, reads as empty, while name and path still get their defaults.
    QTest::newRow("malformed XML reads as missing elements")
        << QByteArray("<A><GUID>{G}</GUID>") << "" << 0 << "Ferrolin"
        << "C:\\Program Files\\Ferrolin";
    QTest::newRow("text is not trimmed")
        << QByteArray("<A><GUID> {G} </GUID></A>") << " {G} " << 0 << "Ferrolin"
        << "C:\\Program Files\\Ferrolin";
}

void TestInstallerCore::appConfigReading()
{
    QFETCH(QByteArray, xml);
    // Has to come before the config is made, as the defaults the rows expect are the Windows ones.
    // cleanup() switches back.
    platform::SetNames(platform::WindowsNames());
    QTemporaryDir dir;
    const AppConfig config = configFrom(dir, xml);
    QFETCH(QString, guid);
    QCOMPARE(QString::fromStdString(config.GetGuid()), guid);
    QFETCH(int, translator);
    QCOMPARE(config.GetTranslator(), translator);
    QFETCH(QString, nameEN);
    QCOMPARE(QString::fromStdString(config.GetSoftwareNameEN()), nameEN);
    QFETCH(QString, installPath);
    QCOMPARE(QString::fromStdString(config.GetInstallPath()), installPath);
}

void TestInstallerCore::appConfigComponentsAndNames()
{
    QTemporaryDir dir;
    // A missing file leaves the record empty: no default is applied.
    const AppConfig missing = configFrom(dir, QByteArray());
    // configFrom() above was needed only to make this folder the package folder. With the file
    // gone, the next constructor finds nothing there. This differs from a file that is present but
    // unreadable as XML, which still receives the default name and path.
    QFile::remove(dir.path() + "/AppConfig.xml");
    const AppConfig none;
    QVERIFY(none.GetSoftwareNameEN().empty());
    QVERIFY(none.GetInstallPath().empty());
    QVERIFY(none.GetComponents().empty());
    Q_UNUSED(missing);

    AppConfig config =
        configFrom(dir, "<A><SoftwareNameEN>Korvane</SoftwareNameEN>"
                        "<SoftwareNameCH>\xe5\xbd\x95\xe5\x83\x8f</SoftwareNameCH>"
                        "<Components>text<One><Name>Main</Name><FilePath>c\\main.zip</FilePath></One>"
                        "<!-- note --><Two><FilePath>extra.zip</FilePath></Two></Components></A>");
    // Components has four child nodes here: text, One, a comment and Two. Only the elements count,
    // whatever their tag, which gives two entries. An entry without a Name is kept with an empty
    // one, and the backslash in FilePath is passed on unchanged, also under Linux names.
    const std::vector<ComponentStruct> components = config.GetComponents();
    QCOMPARE(int(components.size()), 2);
    QCOMPARE(components[0].Name, QString("Main"));
    QCOMPARE(components[0].FilePath, QString("c\\main.zip"));
    QCOMPARE(components[1].Name, QString());
    QCOMPARE(components[1].FilePath, QString("extra.zip"));

    // Without a Translator element the value is 0, which selects the English name. After
    // SetTranslator(1) the same getter returns the Chinese one.
    QCOMPARE(config.GetSoftwareName(), std::string("Korvane"));
    config.SetTranslator(1);
    // GetSoftwareName() returns text in the local 8-bit encoding, unlike GetSoftwareNameEN(),
    // which other tests read as UTF-8. Decoding it as UTF-8 here would work only where the locale
    // happens to use that encoding.
    QCOMPARE(QString::fromLocal8Bit(config.GetSoftwareName().c_str()),
             QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f"));
    // The folder always takes the English name.
    config.SetInstallDir("/opt/tools");
    QCOMPARE(config.GetInstallPath(), std::string("/opt/tools/Korvane"));
    platform::SetNames(platform::WindowsNames());
    config.SetInstallDir("E:\\Tools");
    // The separator between folder and name comes from the platform names in force at the time of
    // the call, so the same setter now joins with a backslash.
    QCOMPARE(config.GetInstallPath(), std::string("E:\\Tools\\Korvane"));
}

void TestInstallerCore::appConfigComponentsReadInOneWalk()
{
    // Reading n components must cost about n steps, not n * n: the time for 8 times the components,
    // against the same reading of the smaller file in the same run, stays far below 64 times.
    QTemporaryDir dir;
    // Writes a config with the given number of components and returns its path. The two files
    // differ in nothing but that number and the digits in the names, so a difference in time comes
    // from the component count.
    const auto configWith = [&dir](int count) {
        QByteArray xml = "<AppConfig><GUID>{G}</GUID><Components>";
        for (int i = 0; i < count; ++i)
            xml += "<C><Name>n" + QByteArray::number(i) + "</Name><FilePath>c" + QByteArray::number(i) +
                   ".zip</FilePath></C>";
        xml += "</Components></AppConfig>";
        const QString path = dir.path() + "/c" + QString::number(count) + ".xml";
        writeFile(path, xml);
        return path;
    };
    const QString small = configWith(500);
    const QString large = configWith(4000);
    // Returns the best of three runs, since a disturbance such as a cold cache can only make a run
    // slower. A failed load or a wrong component count gives -1, which the check for positive
    // times below turns into a test failure.
    const auto fastest = [](const QString& path, std::size_t expected) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            AppConfig config;
            // This thread's CPU time: other processes on a busy machine do not count.
            const qint64 started = testsupport::threadCpuNs();
            if (!config.LoadFile(path))
                return qint64(-1);
            // The clock is read before GetComponents() is called, so the measured time covers
            // LoadFile() alone and not the copying of the result.
            best = std::min(best, testsupport::threadCpuNs() - started);
            if (config.GetComponents().size() != expected)
                return qint64(-1);
        }
        // A coarse clock may show no time passed at all. Raising 0 to 1 keeps such a run apart
        // from the failure value and keeps the limit derived from it above zero.
        return std::max<qint64>(best, 1);
    };
    const qint64 smallTime = fastest(small, 500);
    const qint64 largeTime = fastest(large, 4000);
    QVERIFY(smallTime > 0 && largeTime > 0);
    // Linear cost predicts a factor of 8 and quadratic cost one of 64, and 24 lies well between
    // them. If 500 components take 200 us, 4000 may take up to 4800 us: a linear reading needs
    // about 1600 us, a quadratic one about 12800 us.
    QVERIFY2(largeTime < 24 * smallTime,
             qPrintable(QString("500 components: %1 us, 4000: %2 us").arg(smallTime / 1000).arg(largeTime / 1000)));
}

// Two threads ask for the instance at nearly the same time. The constructor sleeps for 50 ms, so
// the second thread normally arrives while the first is still inside it. It must then wait and
// receive the same finished object, not build its own or get a pointer too early.
void TestInstallerCore::singletonMadeOnce()
{
    std::atomic<CountedSingleton*> first{nullptr}, second{nullptr};
    std::unique_ptr<QThread> a(QThread::create([&] { first = CountedSingleton::GetInstance(); }));
    std::unique_ptr<QThread> b(QThread::create([&] { second = CountedSingleton::GetInstance(); }));
    a->start();
    b->start();
    QVERIFY(a->wait(30000) && b->wait(30000));
    QVERIFY(first.load() != nullptr);
    QCOMPARE(first.load(), second.load());
    QCOMPARE(CountedSingleton::constructed.load(), 1);
}

// A text with n delimiters gives n + 1 parts, and empty parts are kept. "3..0" has two delimiters
// and three parts, "3.0." ends in an empty part, and an empty text gives one empty part rather
// than an empty list.
void TestInstallerCore::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("plain") << "3.0.2.4"
                           << "." << QStringList{"3", "0", "2", "4"};
    QTest::newRow("adjacent delimiters") << "3..0"
                                         << "." << QStringList{"3", "", "0"};
    QTest::newRow("empty text") << ""
                                << "." << QStringList{""};
    QTest::newRow("trailing delimiter") << "3.0."
                                        << "." << QStringList{"3", "0", ""};
    // A longer delimiter is matched as a whole, not as a set of characters. In "a::b:c" only the
    // double colon splits, and the single one stays inside the second part.
    QTest::newRow("long delimiter") << "a::b:c"
                                    << "::" << QStringList{"a", "b:c"};
}

void TestInstallerCore::splitString()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, parts);
    QStringList got;
    for (const std::string& part : SplitString(text.toStdString(), delimiter.toStdString()))
        got << QString::fromStdString(part);
    QCOMPARE(got, parts);
}

void TestInstallerCore::compareVersion_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("result");
    QTest::newRow("same") << "3.0.2.4"
                          << "3.0.2.4" << 0;
    QTest::newRow("third part older") << "3.0.2.4"
                                      << "3.0.1.9" << 1;
    QTest::newRow("second part newer") << "3.0.2.4"
                                       << "3.1" << 2;
    // The package's version sets how many parts are compared. The fifth installed part, 7, has no
    // counterpart and is ignored, so the versions count as equal and not as a newer one installed.
    QTest::newRow("extra installed part not looked at") << "3.0.2.4"
                                                        << "3.0.2.4.7" << 0;
    // An empty version reads as zeros, so 3 against 0 already makes the package newer.
    QTest::newRow("empty installed version") << "3.0.2.4"
                                             << "" << 1;
    // As text, "10" would sort before "9" and the package would look older. As numbers, 10 > 9
    // gives 1.
    QTest::newRow("numbers, not text") << "3.0.10"
                                       << "3.0.9" << 1;
    // Each part is read up to its first character that is not a digit: "3.2a.x" becomes 3, 2, 0,
    // which equals "3.2.0".
    QTest::newRow("2a counts as 2, no digits as 0") << "3.2.0"
                                                    << "3.2a.x" << 0;
    QTest::newRow("shorter installed version: missing parts are 0") << "3.0.2.4"
                                                                    << "3.0.2" << 1;
    QTest::newRow("shorter installed, trailing zero") << "3.0.2.0"
                                                      << "3.0.2" << 0;
}

void TestInstallerCore::compareVersion()
{
    QFETCH(QString, package);
    QFETCH(QString, installed);
    QFETCH(int, result);
    QCOMPARE(CompareVersion(package.toStdString(), installed.toStdString()), result);
}

// A null QString and an empty one mean different things in this table: null leaves the registry
// without an entry, while "" makes an entry that has no version. The test tells them apart with
// isNull(), so the first row must stay QString() and the last one "".
void TestInstallerCore::installTypeFromRegistry_data()
{
    QTest::addColumn<QString>("installed"); // null: no entry
    QTest::addColumn<int>("type");
    QTest::newRow("not installed") << QString() << int(InstallTypeNew);
    QTest::newRow("same version") << "3.0.2.4" << int(InstallTypeSameVersion);
    QTest::newRow("older installed") << "3.0.1.9" << int(InstallTypeOlderInstalled);
    QTest::newRow("newer installed") << "3.1" << int(InstallTypeNewerInstalled);
    QTest::newRow("shorter installed") << "3.0.2" << int(InstallTypeOlderInstalled);
    // The version is written last: an entry without one is an install that never finished.
    QTest::newRow("entry without DisplayVersion") << "" << int(InstallTypeUnfinished);
}

void TestInstallerCore::installTypeFromRegistry()
{
    QFETCH(QString, installed);
    RegistryHelper* registry = RegistryHelper::GetInstance();
    if (!installed.isNull()) {
        // Any value makes the key count as an entry, and the product GUID stands for the values an
        // interrupted install has already written. The version follows only for rows that have
        // one, which is what separates an unfinished install from a finished one.
        QVERIFY(registry->SetProductGuid());
        if (!installed.isEmpty())
            QVERIFY(registry->SetDisplayVersion(installed.toStdString()));
    }
    QFETCH(int, type);
    QCOMPARE(InstallTypeDetector::Detect(), type);
}

void TestInstallerCore::registryRoundTrip()
{
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(!registry->IsInstalled());
    // The helper takes and returns UTF-8. The folder name is brought through the local encoding
    // first, so the test also covers the conversion for a path that starts out in that encoding.
    const std::string chineseFolder =
        AnsiToUtf8(QString::fromUtf8("/opt/\xe5\xbd\x95\xe5\x83\x8f").toLocal8Bit().toStdString());
    QVERIFY(registry->SetDisplayVersion("3.0.2.4"));
    QVERIFY(registry->SetInstallPath(chineseFolder));
    QVERIFY(registry->SetLanguageType("1"));
    QVERIFY(registry->SetProductGuid());
    QVERIFY(registry->SetDisplayName("Korvane"));
    QVERIFY(registry->SetPublisher("Kestrowin"));
    QVERIFY(registry->SetUninstallString("/u/Uninstall"));
    QVERIFY(registry->IsInstalled());
    QCOMPARE(registry->GetDisplayVersion(), std::string("3.0.2.4"));
    QCOMPARE(QString::fromStdString(registry->GetInstallPath()),
             QString::fromUtf8("/opt/\xe5\xbd\x95\xe5\x83\x8f"));
    QCOMPARE(registry->ReadValue("ProductGuid", kGuid), std::string(kGuid));
    // A value that does not exist reads as an empty string, the same as one stored empty. Callers
    // cannot tell the two apart through ReadValue().
    QCOMPARE(registry->ReadValue("Nothing", kGuid), std::string());

    // Stored as text, not as a number.
    const platform::RegistryKey key(QString("HKEY_CURRENT_USER\\") +
                                    QString::fromStdString(RegistryHelper::GetUninstallRoot()) + kGuid);
    // Looks at the raw file as well as at the value read back. A number stored in a typed form
    // could still convert to "1" on reading, but the line in the file would then look different.
    QVERIFY(readFile(key.filePath()).contains("LanguageType=1"));
    QCOMPARE(key.value("LanguageType").type(), QVariant::String);

    // Removes the whole entry. The getters have to answer with empty strings afterwards, not with
    // values remembered from before.
    QVERIFY(registry->ClearKey());
    QVERIFY(!registry->IsInstalled());
    QCOMPARE(registry->GetInstallPath(), std::string());
    QCOMPARE(registry->GetDisplayVersion(), std::string());

    // No file anywhere is named after a Windows key path.
    QDirIterator it(QDir::homePath() + "/..", QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // On Linux a backslash is an ordinary character in a file name. A key path used as a path
    // without being split into folders would therefore create one file with backslashes in its
    // name. The walk starts one level above the home folder so that a file placed beside it is
    // found too.
    while (it.hasNext())
        QVERIFY2(!it.next().contains('\\'), qPrintable(it.filePath()));
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/HKEY_CURRENT_USER"));
}

void TestInstallerCore::registryInstalledRule()
{
    RegistryHelper* registry = RegistryHelper::GetInstance();
    // GetUninstallRoot() already ends with a separator, so the GUID is appended directly. A
    // sub-key below the GUID needs its own backslash, as with Sub further down.
    const QString path =
        QString("HKEY_CURRENT_USER\\") + QString::fromStdString(RegistryHelper::GetUninstallRoot()) + kGuid;
    // A key file without values is not an installation.
    QVERIFY(writeFile(platform::RegistryKey(path).filePath(), "[General]\n"));
    QVERIFY(!registry->IsInstalled());
    // A value in a sub-key is.
    platform::RegistryKey sub(path + "\\Sub");
    QVERIFY(sub.setValue("x", "1"));
    QVERIFY(registry->IsInstalled());
    // Clearing the product's key has to take its sub-keys along. The only value sits in Sub, so if
    // that file stayed behind, IsInstalled() would still report an installation.
    QVERIFY(registry->ClearKey());
    QVERIFY(!registry->IsInstalled());
    QVERIFY(!QFileInfo::exists(sub.filePath()));
}

void TestInstallerCore::registryFileReadsAsQSettingsDoes_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "3.0.2.4";
    QTest::newRow("empty") << "";
    // An INI reader drops spaces around an unquoted value, so these survive only if the writer
    // quotes the text.
    QTest::newRow("spaces at the ends") << " a b ";
    // Each of these characters has a meaning in an INI file. QSettings, for one, reads an unquoted
    // comma as a list separator and would return a list instead of the text.
    QTest::newRow("separators") << "a;b,c=d";
    QTest::newRow("quotes and backslashes") << "C:\\Program Files\\\"K\"";
    // The character with code 1 is followed by "ef" on purpose. Written as a hexadecimal escape,
    // it would swallow these letters as further digits unless the writer protects them. It is
    // joined from separate pieces here because a C++ literal has the same problem.
    QTest::newRow("controls") << "a\nb\tc\rd" + QString(QChar(1)) + "ef";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("/opt/\xe5\xbd\x95\xe5\x83\x8f \xc3\xa9");
    // QSettings marks its typed values with a leading @, as in @ByteArray(...). Plain text that
    // begins that way must be escaped, or it would be taken for such a value.
    QTest::newRow("leading @") << "@String(x)";
    QTest::newRow("percent") << "100%";
}

void TestInstallerCore::registryFileReadsAsQSettingsDoes()
{
    // Files of earlier builds were written by QSettings: both read each other's text the same.
    QFETCH(QString, value);
    const QString root = QString("HKEY_CURRENT_USER\\Test\\");
    platform::RegistryKey ours(root + "Ours");
    QVERIFY(ours.setValue("DisplayName", "first"));
    QVERIFY(ours.setValue("UninstallString", value));
    // This second write to another name makes the class read the file and write it again. The
    // tested value must pass through that unchanged, without being escaped twice, and DisplayName
    // must be replaced rather than listed a second time.
    QVERIFY(ours.setValue("DisplayName", "second"));
    QCOMPARE(ours.allKeys(), (QStringList{"DisplayName", "UninstallString"}));
    QCOMPARE(ours.value("UninstallString").toString(), value);
    QCOMPARE(ours.value("DisplayName").toString(), QString("second"));
    QCOMPARE(QSettings(ours.filePath(), QSettings::IniFormat).value("UninstallString").toString(), value);

    platform::RegistryKey theirs(root + "Theirs");
    QVERIFY(QDir().mkpath(QFileInfo(theirs.filePath()).absolutePath()));
    {
        // The inner block ends the life of the QSettings object before our class changes the file,
        // so no pending write of its own can follow later. sync() puts the values on disk and lets
        // status() report a failure.
        QSettings settings(theirs.filePath(), QSettings::IniFormat);
        settings.setValue("UninstallString", value);
        settings.setValue("Sub/Name", "in a section");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QCOMPARE(theirs.value("UninstallString").toString(), value);
    // A value written over it keeps the rest of the file.
    QVERIFY(theirs.setValue("DisplayVersion", "1"));
    QCOMPARE(theirs.value("UninstallString").toString(), value);
    QCOMPARE(theirs.value("Sub/Name").toString(), QString("in a section"));
    // The three are UninstallString and Sub/Name from QSettings, and the DisplayVersion added
    // here. Names inside a section are listed with the section in front.
    QCOMPARE(theirs.allKeys().size(), 3);
}

void TestInstallerCore::registryRefusesInvalidGuid_data()
{
    QTest::addColumn<QByteArray>("guid");
    QTest::newRow("empty") << QByteArray();
    // A dot is an allowed character, as the valid GUID at the end of the test shows, so a name of
    // dots alone needs a rule of its own. As a folder name, ".." would lead to the parent folder.
    QTest::newRow("dots alone") << QByteArray("..");
    // A backslash separates keys, so this GUID would name a key b inside a key a and not one
    // product's entry.
    QTest::newRow("separator") << QByteArray("a\\b");
    QTest::newRow("slash") << QByteArray("../x");
    QTest::newRow("space") << QByteArray("{a b}");
}

void TestInstallerCore::registryRefusesInvalidGuid()
{
    // Another product's entry in the shared root, which an empty GUID would otherwise name.
    const QString root =
        QString("HKEY_CURRENT_USER\\") + QString::fromStdString(RegistryHelper::GetUninstallRoot());
    platform::RegistryKey other(root + "{OTHER}");
    QVERIFY(other.setValue("DisplayName", "Other"));

    QFETCH(QByteArray, guid);
    // Replaces the config behind the RegistryHelper, which takes the GUID from there. With an
    // invalid one each reading call must answer as if nothing were installed, and each changing
    // call must fail without touching a file. init() restores kGuid for the next row.
    setGuid(guid);
    QVERIFY(!IsValidGuid(guid.toStdString()));
    RegistryHelper* registry = RegistryHelper::GetInstance();
    QVERIFY(!registry->IsInstalled());
    QVERIFY(!registry->SetDisplayVersion("1"));
    // The most harmful case to let through: with an empty GUID the key would be the shared root
    // itself, and clearing it would delete the entries of all products. The checks on the other
    // entry below prove it is still whole.
    QVERIFY(!registry->ClearKey());
    QCOMPARE(registry->GetDisplayVersion(), std::string());
    QCOMPARE(other.value("DisplayName").toString(), QString("Other"));
    QCOMPARE(other.allKeys(), QStringList{"DisplayName"});
    QVERIFY(IsValidGuid("{6A0C2E51-TEST_4B1D.9E2F}"));
}

void TestInstallerCore::registryRefusesControlCharacters_data()
{
    QTest::addColumn<QString>("part");
    // Assembled from pieces because a string literal would end at the NUL when converted, leaving
    // just "a", which is a valid name.
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b";
    QTest::newRow("NUL alone") << QString(QChar(0));
    QTest::newRow("newline") << QString("a\nb");
    QTest::newRow("escape") << QString("a\x1b");
    QTest::newRow("delete") << QString("a\x7f");
}

void TestInstallerCore::registryRefusesControlCharacters()
{
    // Such a part names no folder of its own: a key holding it must be refused like one with '/', and
    // listing it must end.
    QFETCH(QString, part);
    const QString root = QString("HKEY_CURRENT_USER\\") + QString::fromStdString(RegistryHelper::GetUninstallRoot());
    platform::RegistryKey other(root + "{OTHER}");
    QVERIFY(other.setValue("DisplayName", "Other"));
    platform::RegistryKey key(root + part);
    // The key object can be made from any text. Validity is a property to ask for, and the calls
    // on an invalid key give an empty list or false.
    QVERIFY(!key.isValid());
    QCOMPARE(key.allKeys(), QStringList());
    QVERIFY(!key.setValue("x", "1"));
    QVERIFY(!key.clear());
    // The forbidden part stands in the middle here, between two valid ones. The whole path has to
    // be checked, not just its last part.
    QVERIFY(!platform::RegistryKey(root + "{A}\\" + part + "\\B").isValid());
    QCOMPARE(other.value("DisplayName").toString(), QString("Other"));
    QVERIFY(platform::RegistryKey(root + "{A}").isValid());
}

void TestInstallerCore::processChecks()
{
    // A program of a name no one else uses, started by the test.
    QTemporaryDir dir;
    // The process id makes the name unique among test runs on the same machine, so a sleeper from
    // another run cannot satisfy or spoil the checks. QFile::copy also copies the permissions,
    // which keeps the copy executable.
    const QString name = QString("kvSleeper%1").arg(QCoreApplication::applicationPid());
    const QString program = dir.path() + "/" + name;
    QVERIFY(QFile::copy("/bin/sleep", program));
    QVERIFY(!IsProcessRunning(program));
    // Zero means that no process of that name was found.
    QCOMPARE(GetParentProcessId(name), qint64(0));

    QProcess sleeper;
    sleeper.start(program, {"30"});
    QVERIFY(sleeper.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(program), 30000);
    QVERIFY(IsProcessRunning(name));
    // Process names are compared with regard to case, as file names on Linux are.
    QVERIFY(!IsProcessRunning(name.toLower()));
    // A Windows-style spelling of the same path is not translated, so it matches nothing.
    QVERIFY(!IsProcessRunning(dir.path().replace('/', '\\') + "\\" + name));
    // The sleeper is the only process of this name, so excluding its id leaves none. Excluding id
    // 1, which belongs to another program, leaves the sleeper to be found.
    QVERIFY(!IsProcessRunningExcept(name, sleeper.processId()));
    QVERIFY(IsProcessRunningExcept(name, 1));
    QCOMPARE(GetParentProcessId(name), qint64(QCoreApplication::applicationPid()));

    // This process is not excluded by IsProcessRunningExcept, and is by IsProcessRunning.
    const QString self = platform::CurrentExeName();
    QVERIFY(IsProcessRunningExcept(self, sleeper.processId()));
    sleeper.kill();
    // A killed child stays in the process list as a zombie until its parent collects it. Waiting
    // here does that, so the check below does not keep seeing an ended process.
    sleeper.waitForFinished(30000);
    QTRY_VERIFY_WITH_TIMEOUT(!IsProcessRunning(name), 30000);
}

void TestInstallerCore::processCheckByPathSeesOnlyThatFile()
{
    // The same program in two folders: a full path counts only the copy started from that very file.
    QTemporaryDir dir;
    const QString name = QString("kvPath%1").arg(QCoreApplication::applicationPid());
    const QString installed = dir.path() + "/installed/" + name;
    const QString elsewhere = dir.path() + "/elsewhere/" + name;
    QVERIFY(QDir().mkpath(QFileInfo(installed).path()) && QDir().mkpath(QFileInfo(elsewhere).path()));
    QVERIFY(QFile::copy("/bin/sleep", installed));
    QVERIFY(QFile::copy("/bin/sleep", elsewhere));

    QProcess other;
    other.start(elsewhere, {"30"});
    QVERIFY(other.waitForStarted(30000));
    // The bare name matches a process from any folder, so it serves to wait until the other copy
    // is visible. Only then does the negative answer for the installed path mean something.
    QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(name), 30000);
    QVERIFY(IsProcessRunning(elsewhere));
    QVERIFY(!IsProcessRunning(installed));
    QVERIFY(!IsProcessRunningExcept(installed, 1));

    QProcess client;
    client.start(installed, {"30"});
    QVERIFY(client.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(installed), 30000);
    // Through a link to its folder, the same file.
    QVERIFY(QFile::link(QFileInfo(installed).path(), dir.path() + "/linked"));
    // The path goes through the link, so its text differs from the one the process was started
    // with. The comparison has to be made on the file behind the path.
    QVERIFY(IsProcessRunning(dir.path() + "/linked/" + name));
    // With both copies running, excluding the installed one leaves only the copy elsewhere, which
    // a full path must not count.
    QVERIFY(!IsProcessRunningExcept(installed, client.processId()));
    for (QProcess* process : {&other, &client}) {
        process->kill();
        process->waitForFinished(30000);
    }
}

void TestInstallerCore::parentIsOwnParent()
{
    // A second instance of this program, whose own parent is this test. This test has the same program
    // name and comes earlier in the process list, so "the first process with that name" would be wrong.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--print-parent"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    // The child prints GetParentProcessId() for its own program name. Had it taken the first
    // match, which is this test, it would have printed the id of whatever started the test.
    QCOMPARE(child.readAllStandardOutput().trimmed().toLongLong(),
             qint64(QCoreApplication::applicationPid()));
}

// In each row, read is what ReadLanguage() returns for the original content, and write is the
// value then written. An empty expected column also means that WriteLanguage() has to return
// false.
void TestInstallerCore::xmlSettingFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("write");
    QTest::addColumn<QByteArray>("expected"); // empty: untouched
    QTest::newRow("value 1, write 0")
        << "s.xml" << QByteArray("<S><Translator><Value>1</Value></Translator></S>") << 1 << 0
        << QByteArray("<Value>0</Value>");
    // An element beside Value means this Translator is not the expected setting, so it reads as 0
    // although the Value holds 1, and it is not written to. Plain text beside Value does no harm,
    // as the next row shows.
    QTest::newRow("a second element")
        << "s.xml" << QByteArray("<S><Translator><Value>1</Value><X/></Translator></S>") << 0 << 1
        << QByteArray();
    QTest::newRow("text before Value")
        << "s.xml" << QByteArray("<S><Translator>t<Value>1</Value></Translator></S>") << 1 << 0
        << QByteArray("<Value>0</Value>");
    QTest::newRow("empty Value") << "s.xml" << QByteArray("<S><Translator><Value/></Translator></S>") << 0
                                 << 1 << QByteArray("<Value>1</Value>");
    // The suffix is compared with regard to case. The content would be valid, but "s.XML" is not
    // taken for an XML setting file, so it reads as 0 and stays untouched.
    QTest::newRow("suffix in capitals")
        << "s.XML" << QByteArray("<S><Translator><Value>1</Value></Translator></S>") << 0 << 0
        << QByteArray();
    QTest::newRow("not XML") << "s.xml" << QByteArray("{ nope") << 0 << 1 << QByteArray();
    // Without a Translator element the Language element is used in its place.
    QTest::newRow("the program's setup file: Language")
        << "setup.xml"
        << QByteArray("<Setup><Language><Value>0</Value></Language><VersionType><Value>0</Value></VersionType></Setup>")
        << 0 << 1 << QByteArray("<Value>1</Value>");
    // Both elements are present and Language comes first in the file with 1. The 0 that is read
    // shows that Translator takes precedence regardless of position.
    QTest::newRow("Translator comes before Language")
        << "s.xml" << QByteArray("<S><Language><Value>1</Value></Language><Translator><Value>0</Value></Translator></S>")
        << 0 << 1 << QByteArray("<Value>1</Value>");
}

void TestInstallerCore::xmlSettingFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + fileName;
    QVERIFY(writeFile(path, content));
    const XmlSettingFile* xml = XmlSettingFile::GetInstance();
    QFETCH(int, read);
    QCOMPARE(xml->ReadLanguage(path), read);
    QFETCH(int, write);
    QCOMPARE(xml->WriteLanguage(path, write), !expected.isEmpty());
    if (expected.isEmpty())
        QCOMPARE(readFile(path), content);
    else
        QVERIFY2(readFile(path).contains(expected), readFile(path).constData());
    QCOMPARE(xml->ReadLanguage(dir.path() + "/missing.xml"), 0);
}

void TestInstallerCore::jsonSettingFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/setting.json";
    const JsonSettingFile* json = JsonSettingFile::GetInstance();

    // Missing file: a new record, and writing creates the file with the six keys.
    JsonSettingData data = json->Read(path);
    QCOMPARE(data.appLanguage, 0);
    QVERIFY(data.upgradeServer.empty());
    data.appLanguage = 1;
    QVERIFY(json->Write(path, data));
    QJsonObject written = QJsonDocument::fromJson(readFile(path)).object();
    // QJsonObject lists its keys in alphabetical order, so this compares the set of keys and not
    // the order in the file.
    QCOMPARE(written.keys(), (QStringList{"appLanguage", "appSkin", "appType", "appVersion", "ignoreVersion",
                                          "upgradeServer"}));
    QCOMPARE(written.value("appLanguage").toInt(), 1);
    QCOMPARE(written.value("appVersion").toString(), QString());

    // Extra keys are dropped, known ones and the server pairs kept in order.
    QVERIFY(writeFile(path, "{\"appVersion\":\"3.0\",\"appSkin\":2,\"extra\":true,\"ignoreVersion\":\"2.9\","
                            "\"upgradeServer\":[{\"appLanguage\":0,\"url\":\"http://a\"},"
                            "{\"appLanguage\":1,\"url\":\"http://b\"}]}"));
    data = json->Read(path);
    QCOMPARE(data.appVersion, QString("3.0"));
    QCOMPARE(data.appSkin, 2);
    QCOMPARE(int(data.upgradeServer.size()), 2);
    QCOMPARE(data.upgradeServer[1], (std::pair<int, QString>(1, "http://b")));
    // Write() builds the file from the record alone, so whatever the record has no field for is
    // lost. WriteLanguage(), tested further down, changes the existing file and keeps such keys.
    QVERIFY(json->Write(path, data));
    written = QJsonDocument::fromJson(readFile(path)).object();
    QVERIFY(!written.contains("extra"));
    QCOMPARE(json->Read(path).upgradeServer, data.upgradeServer);
    QCOMPARE(json->Read(path).ignoreVersion, QString("2.9"));

    // Invalid JSON reads as a new record.
    QVERIFY(writeFile(path, "{\"appSkin\": 3,"));
    // The text breaks off after appSkin. Nothing is salvaged from the readable part: the value is
    // the default 0 and not 3.
    QCOMPARE(json->Read(path).appSkin, 0);
}

void TestInstallerCore::jsonLanguageKeepsEveryOtherKey()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/setting.json";
    const JsonSettingFile* json = JsonSettingFile::GetInstance();

    // Only the language changes: keys of the program's own stay as they were.
    const QByteArray text = "{\"appLanguage\":0,\"appSkin\":2,\"windowGeometry\":[1,2,3],"
                            "\"recent\":{\"folder\":\"/data\"},\"upgradeServer\":[{\"appLanguage\":1,\"url\":\"u\"}]}";
    QVERIFY(writeFile(path, text));
    QVERIFY(json->WriteLanguage(path, 1));
    // Objects are compared instead of text, since saving may change spacing and key order without
    // changing the content.
    QJsonObject expected = QJsonDocument::fromJson(text).object();
    expected.insert("appLanguage", 1);
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).object(), expected);

    // A file that does not parse, or holds no object, is not the installer's to replace.
    for (const QByteArray& broken : {QByteArray("{\"appSkin\": 3,"), QByteArray("[1, 2]")}) {
        QVERIFY(writeFile(path, broken));
        // Leaving such a file alone counts as success: the call returns true and the content stays
        // byte for byte the same. A caller cannot tell from the result that the language was
        // written.
        QVERIFY(json->WriteLanguage(path, 1));
        QCOMPARE(readFile(path), broken);
    }

    // A missing file is made with the six keys.
    QFile::remove(path);
    QVERIFY(json->WriteLanguage(path, 1));
    const QJsonObject made = QJsonDocument::fromJson(readFile(path)).object();
    QCOMPARE(made.keys().size(), 6);
    QCOMPARE(made.value("appLanguage").toInt(), 1);
}

void TestInstallerCore::filesReplacedAtomically()
{
    // A rewrite goes to a new file renamed over the old one: a reader holding the old file (or a crash
    // mid-write) still sees it whole.
    QTemporaryDir dir;
    const QString json = dir.path() + "/s.json";
    const QString xml = dir.path() + "/s.xml";
    QVERIFY(writeFile(json, "{\"appLanguage\":0}"));
    QVERIFY(writeFile(xml, "<S><Translator><Value>0</Value></Translator></S>"));
    // The key file has to exist before its inode can be noted, so a first value is written here
    // and a second one below replaces the file.
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("1"));
    const QString reg =
        platform::RegistryKey(QString("HKEY_CURRENT_USER\\") +
                              QString::fromStdString(RegistryHelper::GetUninstallRoot()) + kGuid)
            .filePath();
    const qint64 before[] = {inodeOf(json), inodeOf(xml), inodeOf(reg)};
    QVERIFY(JsonSettingFile::GetInstance()->Write(json, JsonSettingData()));
    QVERIFY(XmlSettingFile::GetInstance()->WriteLanguage(xml, 1));
    QVERIFY(RegistryHelper::GetInstance()->SetDisplayVersion("2"));
    QVERIFY(before[0] != inodeOf(json));
    QVERIFY(before[1] != inodeOf(xml));
    QVERIFY(before[2] != inodeOf(reg));
}

void TestInstallerCore::xmlNode()
{
    QTemporaryDir dir;
    XmlNode node;
    QVERIFY(!node.LoadFile(QString()));
    QVERIFY(!node.LoadFile(dir.path() + "/missing.xml"));
    QVERIFY(writeFile(dir.path() + "/junk.xml", "not xml at all"));
    // The result of LoadFile() tells only whether the file could be read. Content that is not XML
    // still gives true and leaves a null node, so callers have to check IsNull() too. On a null
    // node, searching and counting give null and 0.
    QVERIFY(node.LoadFile(dir.path() + "/junk.xml"));
    QVERIFY(node.IsNull());
    QVERIFY(node.FirstChild("GUID").IsNull());
    QCOMPARE(node.ChildCount(), 0);

    QVERIFY(writeFile(dir.path() + "/a.xml", "<R><E/><A><B><C><T>deep</T></C></B></A><T>near</T>"
                                             "<M>first<X/>second</M><O><X/></O></R>"));
    QVERIFY(node.LoadFile(dir.path() + "/a.xml"));
    QVERIFY(node.FirstChild("E").FirstChild("E").IsNull()); // no children: null even for its own tag
    // FirstChild() searches all descendants in document order. It enters A, B and C before
    // reaching the T directly below the root, so it finds "deep" and not "near".
    QCOMPARE(node.FirstChild("T").GetText(), QString("deep"));
    // The five are E, A, T, M and O. Child() and ChildCount() look at direct children only, with
    // indexes from 0 to 4, and an index past the end gives a null node.
    QCOMPARE(node.ChildCount(), 5);
    QVERIFY(node.Child(node.ChildCount()).IsNull());
    QCOMPARE(node.Child(4).NodeName(), QString("O"));
    QCOMPARE(node.FirstChild("O").GetText(), QString()); // only a child element
    XmlNode mixed = node.FirstChild("M");
    // M holds text, an element and text again. Only the first text is replaced, so "first" becomes
    // "one" and both X and "second" stay. In E, which has no text, a new one is added.
    QVERIFY(mixed.SetText("one"));
    XmlNode empty = node.FirstChild("E");
    QVERIFY(empty.SetText("new"));
    QVERIFY(!XmlNode().SetText("x"));
    // The changes were made through separate node objects taken from the root. They show up in
    // what the root saves because all of them refer to the same document.
    QVERIFY(node.Save(dir.path() + "/b.xml"));
    const QByteArray saved = readFile(dir.path() + "/b.xml");
    QVERIFY2(saved.contains("<M>one<X/>second</M>"), saved.constData());
    QVERIFY(saved.contains("<E>new</E>"));
}

void TestInstallerCore::xmlSaveKeepsEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GB2312") << QByteArray("GB2312");
}

void TestInstallerCore::xmlSaveKeepsEncoding()
{
    QFETCH(QByteArray, encoding);
    QTextCodec* codec = QTextCodec::codecForName(encoding);
    QVERIFY(codec);
    const QString name = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f");
    QTemporaryDir dir;
    const QString path = dir.path() + "/s.xml";
    // The name is written in the bytes of the declared encoding. After the language is changed,
    // the same bytes must be found again. Text saved as UTF-8 under a GB2312 declaration would
    // read back as other characters.
    QVERIFY(writeFile(path, "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<S><Name>" +
                                codec->fromUnicode(name) +
                                "</Name><Translator><Value>0</Value></Translator></S>"));
    QVERIFY(XmlSettingFile::GetInstance()->WriteLanguage(path, 1));
    const QByteArray saved = readFile(path);
    QVERIFY2(saved.contains("<Name>" + codec->fromUnicode(name) + "</Name>"), saved.constData());
    QCOMPARE(XmlSettingFile::GetInstance()->ReadLanguage(path), 1);
}

void TestInstallerCore::xmlSaveReadsBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("encoding"); // what the saved file must be written in and announce
    const QByteArray body = "<S><Name>\xe5\xbd\x95</Name><Translator><Value>0</Value></Translator></S>";
    // The declared encoding ends with a stray quote, so it names no known encoding. The saved file
    // has to announce plain UTF-8.
    QTest::newRow("quote inside the declared encoding")
        << "<?xml version=\"1.0\" encoding=\"UTF-8'\"?>\n" + body << QByteArray("UTF-8");
    QTest::newRow("single quotes") << "<?xml version='1.0' encoding='UTF-8'?>\n" + body << QByteArray("UTF-8");
    // This instruction also begins with "<?xml" and carries an encoding, but it is not a
    // declaration. Its GB2312 must be ignored, and since no real declaration exists the file is
    // UTF-8.
    QTest::newRow("no declaration, leading xml-named instruction")
        << "<?xml-stylesheet type=\"text/xsl\" encoding=\"GB2312\" href=\"s.xsl\"?>\n" + body
        << QByteArray("UTF-8");
    QTest::newRow("standalone") << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body
                                << QByteArray("UTF-8");
}

void TestInstallerCore::xmlSaveReadsBack()
{
    // After a save the file reads back as the same document, in the encoding it announces.
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, encoding);
    QTemporaryDir dir;
    const QString path = dir.path() + "/s.xml";
    QVERIFY(writeFile(path, content));
    QDomDocument original;
    QVERIFY(original.setContent(content));
    if (!XmlSettingFile::GetInstance()->WriteLanguage(path, 1))
        QFAIL("the language was not written");
    const QByteArray saved = readFile(path);
    QDomDocument reread;
    QString error;
    QVERIFY2(reread.setContent(saved, &error), qPrintable(error + ": " + QString::fromUtf8(saved)));
    QCOMPARE(XmlSettingFile::GetInstance()->ReadLanguage(path), 1);
    // The declaration is written in one fixed form: double quotes, and nothing after the encoding.
    // Single quotes are therefore changed, and a standalone attribute is not carried over.
    QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>"), saved.constData());
    const QString name = original.documentElement().firstChildElement("Name").text();
    QCOMPARE(reread.documentElement().firstChildElement("Name").text(), name);
    // Decodes the raw bytes with the announced encoding, independently of the XML parser, to show
    // that declaration and content agree.
    QVERIFY(QTextCodec::codecForName(encoding)->toUnicode(saved).contains("<Name>" + name + "</Name>"));
    // Instructions other than the declaration are kept.
    if (content.contains("xml-stylesheet"))
        QVERIFY(saved.contains("<?xml-stylesheet"));
}

void TestInstallerCore::xmlSaveKeepsTheFileWhenTheTextWouldNotReadBack()
{
    // A character the declared encoding cannot hold would come back as another: the old file stays.
    QTemporaryDir dir;
    const QString path = dir.path() + "/s.xml";
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<S><Name>n</Name></S>";
    QVERIFY(writeFile(path, content));
    XmlNode root;
    QVERIFY(root.LoadFile(path));
    XmlNode name = root.FirstChild("Name");
    // Setting the text succeeds, because in memory any character can be held. Whether the declared
    // encoding can express it is found out only in Save().
    QVERIFY(name.SetText(QString::fromUtf8("\xf0\x9f\x98\x80")));
    QVERIFY(!root.Save(path));
    QCOMPARE(readFile(path), content);
    // Hidden files are listed as well, since a temporary file left over from the refused save
    // might have a name starting with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.xml"});
}

void TestInstallerCore::extractionTellsDiskFromArchiveFailures()
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/big.zip";
    // Half a megabyte, eight times the 64 KiB limit below, so the extraction must fail partway
    // through this one file.
    QByteArray data(512 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((unsigned(i) * 7919u) >> 3);
    QVERIFY(installertest::writeZip(zip, {{"big.bin", data, 0100644}}));

    // A full disk: writes beyond a file-size limit fail (the signal that would end the process is
    // ignored meanwhile).
    {
        // Going beyond the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with an error instead, as on a full disk.
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit limit = {}, saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const platform::ExtractResult full = platform::ExtractZip(zip, dir.path() + "/full");
        // Limit and signal handling are restored before the first check. A failing check returns
        // from the function at once and would otherwise leave the limit in force for the tests
        // that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
        QVERIFY(!full.ok);
        QCOMPARE(int(full.failure), int(platform::ExtractResult::WriteFailure));
        QVERIFY2(!full.error.contains("damaged"), qPrintable(full.error));
        QVERIFY(!QFileInfo::exists(dir.path() + "/full/big.bin"));
    }

    // A damaged archive: the stored data no longer matches its checksum.
    QByteArray bytes = readFile(zip);
    // The first occurrence of the name is in the entry's header, in front of the data. Skipping
    // its 7 characters and 1000 bytes more lands well inside the data. The XOR with a nonzero
    // value is certain to change the byte there.
    const int at = bytes.indexOf("big.bin") + 7 + 1000;
    bytes[at] = char(bytes[at] ^ 0x55);
    const QString damaged = dir.path() + "/damaged.zip";
    QVERIFY(writeFile(damaged, bytes));
    const platform::ExtractResult bad = platform::ExtractZip(damaged, dir.path() + "/bad");
    QVERIFY(!bad.ok);
    QCOMPARE(int(bad.failure), int(platform::ExtractResult::ArchiveFailure));

    const platform::ExtractResult good = platform::ExtractZip(zip, dir.path() + "/good");
    QVERIFY(good.ok);
    QCOMPARE(int(good.failure), int(platform::ExtractResult::NoFailure));
}

void TestInstallerCore::writersKeepTheOldFileOnAFullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("zip entry") << "zip";
    QTest::newRow("XML language") << "xml";
    QTest::newRow("JSON language") << "json language";
    QTest::newRow("JSON record") << "json record";
    QTest::newRow("desktop link") << "link";
    QTest::newRow("registry value") << "registry";
}

void TestInstallerCore::writersKeepTheOldFileOnAFullDisk()
{
    QFETCH(QString, writer);
    QTemporaryDir dir;
    // The old file is larger than the limit, so any rewrite of it runs into the "full disk".
    const QByteArray padding(3000, 'p');
    // Each branch sets the path to be rewritten and its old content, written just below. The
    // target has to be the only file in its folder, because the folder is listed at the end to
    // find leftovers.
    QByteArray old;
    QString path;
    if (writer == "zip") {
        path = dir.path() + "/target/lib.bin";
        old = "old library " + padding;
    } else if (writer == "xml") {
        path = dir.path() + "/setup.xml";
        old =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setup><Language><Value>0</Value></Language><Pad>" +
            padding + "</Pad></Setup>\n";
    } else if (writer.startsWith("json")) {
        path = dir.path() + "/setting.json";
        old = "{\"appLanguage\": 0, \"pad\": \"" + padding + "\"}";
    } else if (writer == "registry") {
        path = platform::RegistryKey(QString("HKEY_CURRENT_USER\\Test\\") + kGuid).filePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        old = "[General]\nDisplayName=" + padding + "\n";
    } else {
        path = dir.path() + "/Korvane.desktop";
        old = "[Desktop Entry]\nName=" + padding + "\n";
    }
    QVERIFY(writeFile(path, old));
    // The archive lies in a subfolder of its own so that it does not appear in that listing, which
    // takes in files but not folders.
    const QString zip = dir.path() + "/package/c.zip";
    QVERIFY(installertest::writeZip(zip, {{"lib.bin", QByteArray(8000, 'n'), 0100644}}));

    // Starts as true so that a writer name missing from the branches below makes the test fail
    // instead of passing without a write.
    bool ok = true;
    QString failure;
    {
        // The limit of 1024 bytes applies to this block only, so that the checks after it and the
        // test's own output are not hindered by it.
        const testsupport::FileSizeLimit full(1024);
        if (writer == "zip") {
            const platform::ExtractResult result = platform::ExtractZip(zip, dir.path() + "/target");
            ok = result.ok;
            failure = result.error;
            QCOMPARE(int(result.failure), int(platform::ExtractResult::WriteFailure));
        } else if (writer == "xml") {
            ok = XmlSettingFile::GetInstance()->WriteLanguage(path, 1, &failure);
        } else if (writer == "json language") {
            ok = JsonSettingFile::GetInstance()->WriteLanguage(path, 1, &failure);
        } else if (writer == "json record") {
            JsonSettingData data;
            // A record is written without regard to the old content, so the 3000 bytes of padding
            // do not count here. The long value takes the new file past the limit, as the
            // 2000-character program name does for the link.
            data.appVersion = QString(2000, 'v');
            ok = JsonSettingFile::GetInstance()->Write(path, data, &failure);
        } else if (writer == "registry") {
            ok = platform::RegistryKey(QString("HKEY_CURRENT_USER\\Test\\") + kGuid)
                     .setValue("DisplayVersion", "3.0.2.5");
        } else {
            ok =
                platform::CreateLink(QStringLiteral("/opt/") + QString(2000, 'k'), path, QString(), &failure);
        }
    }
    QVERIFY(!ok);
    QCOMPARE(readFile(path), old);
    // Nothing written aside is left, and the reason is the system's, in words.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
    if (writer == "registry")
        return; // a key says why in the log
    QVERIFY2(failure.contains(path) && failure.contains(QString::fromLocal8Bit(strerror(EFBIG))),
             qPrintable(failure));
}

void TestInstallerCore::extractionKeepsNamedFilesThatExist()
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/c.zip";
    QVERIFY(installertest::writeZip(zip, {{"Settings.xml", "<Settings>new</Settings>", 0100644},
                                          {"conf/Upgrade.xml", "<Upgrade>new</Upgrade>", 0100644},
                                          {"program", "new program", 0100755}}));
    const QString target = dir.path() + "/target";
    QVERIFY(writeFile(target + "/Settings.xml", "<Settings>mine</Settings>"));
    QVERIFY(writeFile(target + "/program", "old program"));
    // Names are relative to the target and compared in full. "program-not" begins like "program"
    // but must not protect it, so the old program is replaced.
    const platform::ExtractResult result =
        platform::ExtractZip(zip, target, {"Settings.xml", "conf/Upgrade.xml", "program-not"});
    QVERIFY(result.ok);
    QCOMPARE(readFile(target + "/Settings.xml"), QByteArray("<Settings>mine</Settings>"));
    // Kept only where a file lies; the rest is written as always.
    QCOMPARE(readFile(target + "/conf/Upgrade.xml"), QByteArray("<Upgrade>new</Upgrade>"));
    QCOMPARE(readFile(target + "/program"), QByteArray("new program"));
    // Only files really left in place are reported, with their full path. The path is the
    // canonical one, with links in the temporary folder's own path resolved, so the expected value
    // has to be built the same way.
    QCOMPARE(result.kept, QStringList{QFileInfo(target).canonicalFilePath() + "/Settings.xml"});
    QByteArray data;
    QString error;
    QVERIFY(platform::ReadZipEntry(zip, "conf/Upgrade.xml", &data, &error));
    QCOMPARE(data, QByteArray("<Upgrade>new</Upgrade>"));
    // A missing entry is an error that names the entry, not a success with empty data.
    QVERIFY(!platform::ReadZipEntry(zip, "none.xml", &data, &error));
    QVERIFY(error.contains("none.xml"));
}

void TestInstallerCore::oneInstallerAtATime()
{
    const QString guid = QString::fromLatin1(kGuid);
    {
        platform::ProductLock first;
        QCOMPARE(first.take(guid), platform::ProductLock::Taken);
        QVERIFY(first.held());
        // Another process (a child started while the lock is held) is refused as well.
        platform::ProductLock second;
        // The lock is refused even within the same process, to a second object. It belongs to the
        // object that took it and not to the process.
        QCOMPARE(second.take(guid), platform::ProductLock::HeldElsewhere);
        QVERIFY(!second.held());
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--take-lock", guid});
        QVERIFY(child.waitForFinished(30000));
        // main() hands the result of take() back as the exit code. The child inherits this test's
        // temporary home and therefore looks at the same lock file.
        QCOMPARE(child.exitCode(), int(platform::ProductLock::HeldElsewhere));
        // Another product has a lock of its own.
        platform::ProductLock other;
        QCOMPARE(other.take(QStringLiteral("{OTHER}")), platform::ProductLock::Taken);
    }
    // Let go with its holder, which leaves no file behind.
    QVERIFY(!QFileInfo::exists(platform::ProductLock::path(guid)));
    {
        platform::ProductLock again;
        QCOMPARE(again.take(guid), platform::ProductLock::Taken);
        QVERIFY(QFileInfo::exists(platform::ProductLock::path(guid)));
    }

    // A config folder that cannot hold the lock file: no run, and the reason in words.
    const QString folder = QFileInfo(platform::ProductLock::path(guid)).absolutePath();
    // Removes the parent of the lock's folder and puts a plain file in its place, so the folder
    // cannot be created. The file is removed at the end of the test, since later tests need the
    // place as a folder again.
    QDir(QFileInfo(folder).absolutePath()).removeRecursively();
    QVERIFY(writeFile(QFileInfo(folder).absolutePath(), "a file where the folder goes"));
    QString why;
    platform::ProductLock blocked;
    QCOMPARE(blocked.take(QStringLiteral("{BLOCKED}"), &why), platform::ProductLock::Unavailable);
    QVERIFY2(!why.isEmpty(), qPrintable(why));
    QVERIFY(QFile::remove(QFileInfo(folder).absolutePath()));
}

void TestInstallerCore::stringConversions()
{
    std::string out;
    // The forms with an output pointer report a null input or a null output by returning false and
    // do not touch the pointer.
    QVERIFY(!AnsiToUtf8(nullptr, 1, &out));
    QVERIFY(!Utf8ToAnsi("a", 1, nullptr));
    QCOMPARE(AnsiToUtf8(std::string("Korvane 3.0")), std::string("Korvane 3.0"));
    QCOMPARE(Utf8ToAnsi(std::string()), std::string());

    // With a GB2312 local encoding, a Chinese name converts to UTF-8 and back.
    QTextCodec* saved = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GB2312"));
    const QString name = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f");
    const QByteArray gb = name.toLocal8Bit();
    const std::string utf8 = AnsiToUtf8(gb.toStdString());
    const std::string back = Utf8ToAnsi(utf8);
    // The codec is a process-wide setting. It is put back before the comparisons, because a
    // failing one leaves the function at once.
    QTextCodec::setCodecForLocale(saved);
    QCOMPARE(QByteArray::fromStdString(utf8), name.toUtf8());
    QCOMPARE(QByteArray::fromStdString(back), gb);
    // Makes sure the GB2312 bytes differ from the UTF-8 ones. If they were equal, a conversion
    // that does nothing would pass the two checks above.
    QVERIFY(gb != name.toUtf8());
}

void TestInstallerCore::freeSpace()
{
    ULARGE_INTEGER total{}, free{};
    const QByteArray home = QFile::encodeName(QDir::homePath());
    // The function returns 0 on success and -1 on failure. The sizes are handed back through the
    // two pointers.
    QCOMPARE(GetDiskFreeSpaceMB(home.constData(), &total, &free), 0);
    QVERIFY(total.QuadPart > 0);
    QVERIFY(free.QuadPart <= total.QuadPart);

    // A folder still to be made is measured where it will be made.
    ULARGE_INTEGER total2{}, free2{};
    QCOMPARE(GetDiskFreeSpaceMB((home + "/not/yet/made").constData(), &total2, &free2), 0);
    // Equal totals show that the nearest existing parent was measured. Free space is not compared,
    // as other programs may change it between the two calls.
    QCOMPARE(total2.QuadPart, total.QuadPart);

    // An empty or relative path, a missing path and a missing output pointer are all refused,
    // rather than measured against the working folder.
    QCOMPARE(GetDiskFreeSpaceMB("", &total, &free), -1);
    QCOMPARE(GetDiskFreeSpaceMB("relative/folder", &total, &free), -1);
    QCOMPARE(GetDiskFreeSpaceMB(home.constData(), nullptr, &free), -1);
    QCOMPARE(GetDiskFreeSpaceMB(nullptr, &total, &free), -1);
}

// Two layers of escaping apply. Inside the quotes, a quote, backtick, dollar sign or backslash
// gets a backslash in front, and the desktop file then doubles each backslash. A quote so ends up
// behind two backslashes, and one backslash becomes four. The C++ literals double them once more.
void TestInstallerCore::desktopExec_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/k/korvane"
                           << "/opt/k/korvane";
    QTest::newRow("space") << "/opt/my k/korvane"
                           << "\"/opt/my k/korvane\"";
    QTest::newRow("quote") << "/opt/a\"b/k"
                           << "\"/opt/a\\\\\"b/k\"";
    QTest::newRow("dollar") << "/opt/$HOME/k"
                            << "\"/opt/\\\\$HOME/k\"";
    QTest::newRow("backslash") << "/opt/a\\b/k"
                               << "\"/opt/a\\\\\\\\b/k\"";
    // A percent sign introduces a field code in an Exec line, so a literal one is doubled. That
    // alone does not call for quotes around the path.
    QTest::newRow("percent") << "/opt/100%/k"
                             << "/opt/100%%/k";
    QTest::newRow("backtick and percent") << "/opt/`x` 5%/k"
                                          << "\"/opt/\\\\`x\\\\` 5%%/k\"";
}

void TestInstallerCore::desktopExec()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    const QString value = platform::DesktopExecValue(program);
    QCOMPARE(value, exec);
    // Reads the value back the way a launcher would and expects the original path. This ties the
    // expected texts in the table to their effect, so a wrong row cannot pass by matching a wrong
    // result.
    QCOMPARE(installertest::execProgram(value), program);
}

// The two helper modes are handled before makeTemporaryHome(). The child must keep the home it
// inherited: with a fresh one, --take-lock would find no lock and take its own, and
// oneInstallerAtATime would fail.
int main(int argc, char** argv)
{
    // Asked by parentIsOwnParent: answer this process's parent as the start check finds it.
    if (argc > 1 && qstrcmp(argv[1], "--print-parent") == 0) {
        QCoreApplication app(argc, argv);
        printf("%lld\n", static_cast<long long>(GetParentProcessId(platform::CurrentExeName())));
        return 0;
    }
    // Asked by oneInstallerAtATime: try the product's lock from another process (in the same home).
    if (argc > 2 && qstrcmp(argv[1], "--take-lock") == 0) {
        QCoreApplication app(argc, argv);
        platform::ProductLock lock;
        return int(lock.take(QString::fromLocal8Bit(argv[2])));
    }
    // Comes before the application object and the tests, so that whatever looks up the home folder
    // from here on finds the temporary one and the user's own files are left alone.
    installertest::makeTemporaryHome();
    QCoreApplication app(argc, argv);
    TestInstallerCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installer_core.moc"
