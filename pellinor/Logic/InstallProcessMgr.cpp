/*
 * Runs an install or an uninstall as a fixed chain of steps, normally on one of the two worker
 * threads at the end. Each step answers true or false; the callers turn a false into a
 * SequenceStep through Fail and report progress with signalProcess. An install stops at its first
 * failed step, while an uninstall goes on once the install folder is dealt with. File names go
 * onto m_listedFiles and to disk before the files are written, so a run that is cut short can
 * still be undone. Order matters: DeployUninstaller sets the m_uninstallerPath that
 * CreateShortcuts links to.
 */
#include "Logic/InstallProcessMgr.h"

#include "Logic/AppConfig.h"
#include "Logic/InstallFolder.h"
#include "Logic/RegistryHelper.h"
#include "Logic/RunTimeDll.h"
#include "Logic/SettingFile.h"
#include "Platform/DesktopLink.h"
#include "Platform/Folders.h"
#include "Platform/PlatformNames.h"
#include "Platform/SafeZip.h"
#include "Utils/FailureText.h"
#include "Utils/StringConversions.h"

#include <kvsystem/AtomicFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pellinor {
namespace {

AppConfig* config()
{
    return Base::CSingleton<AppConfig>::GetInstance();
}

RegistryHelper* registry()
{
    return Base::CSingleton<RegistryHelper>::GetInstance();
}

// Looks the key up in the "QObject" translation context; a key without a translation comes back as
// it is, so callers always have some text.
QString stepText(const char* key)
{
    return QCoreApplication::translate("QObject", key);
}

// Decodes text held in the system's local 8-bit encoding, such as m_installDir. What is read back
// from the entry is UTF-8 and must not pass through here.
QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str(), static_cast<int>(text.size()));
}

QString sep()
{
    return platform::Names().separator;
}

// A name used as one part of a path: no separator, not "." or "..".
bool isSingleComponent(const QString& name)
{
    // The backslash is refused on every platform, also where it is legal in a file name, so "a\b"
    // and "a/b" are both rejected.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// "Uninstall" in Chinese (U+5378 U+8F7D).
const QString& chineseUninstall()
{
    // Written as escaped UTF-8 bytes, the text does not depend on the encoding a compiler assumes
    // for this source file.
    static const QString text = QString::fromUtf8("\xe5\x8d\xb8\xe8\xbd\xbd");
    return text;
}

// The client's Chinese name in an older release, whose desktop link an uninstall still removes.
const QString& olderChineseName()
{
    static const QString text = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f\xe5\x9b\x9e\xe6\x94\xbe");
    return text;
}

} // namespace

using namespace installfolder;

QString SequenceStepName(SequenceStep step)
{
    switch (step) {
    case SequenceStep::None:
        return stepText("StepNoneQwHxRb");
    case SequenceStep::CheckGuid:
        return stepText("StepCheckGuidTfLmPw");
    case SequenceStep::CreateInstallDir:
        return stepText("StepCreateInstallDirVkRsNd");
    case SequenceStep::WriteRegistry:
        return stepText("StepWriteRegistryJpQzXc");
    case SequenceStep::ExtractComponents:
        return stepText("StepExtractComponentsMwTbGh");
    case SequenceStep::InstallRunTimes:
        return stepText("StepInstallRunTimesZsYdKf");
    case SequenceStep::DeployUninstaller:
        return stepText("StepDeployUninstallerNqVeLa");
    case SequenceStep::WriteLanguageSetting:
        return stepText("StepWriteLanguageSettingRbXpWu");
    case SequenceStep::CreateShortcuts:
        return stepText("StepCreateShortcutsHgMcQt");
    case SequenceStep::ReadInstallPath:
        return stepText("StepReadInstallPathDkWzNs");
    case SequenceStep::RemoveInstallDir:
        return stepText("StepRemoveInstallDirPfJvYe");
    case SequenceStep::RemoveShortcuts:
        return stepText("StepRemoveShortcutsCtBrKm");
    case SequenceStep::ClearRegistry:
        return stepText("StepClearRegistryLxGqSv");
    case SequenceStep::Cancelled:
        return stepText("StepCancelledHwTzRk");
    case SequenceStep::WriteInstallList:
        return stepText("StepWriteInstallListMqTdVr");
    }
    // Reached only for a value outside the cases above. Without a default label a compiler can
    // warn when a new step has no text here.
    return QString();
}

InstallProcessMgr::InstallProcessMgr() = default;

// Both sequences run on the same singleton, so what the last run left must go first. This also
// drops a cancel requested before the run began.
void InstallProcessMgr::Begin()
{
    m_failedSteps.clear();
    m_lastResult = SequenceStep::None;
    m_failure.clear();
    m_cancel = false;
    m_folderOutcome = FolderOutcome::Removed;
    m_wroteFiles = false;
}

// Only raises a flag. DoInstall looks at it before the first step and after each one, and
// ExtractComponents after each component; UnInstall does not look at it.
void InstallProcessMgr::RequestCancel()
{
    m_cancel = true;
}

// Collects each failure but keeps the first one as the result. If an uninstall fails at
// RemoveShortcuts and then at ClearRegistry, both are listed and m_lastResult stays
// RemoveShortcuts.
void InstallProcessMgr::Fail(SequenceStep step)
{
    m_failedSteps.push_back(step);
    if (m_lastResult == SequenceStep::None)
        m_lastResult = step;
}

SequenceStep InstallProcessMgr::Install()
{
    Begin();
    m_installDir = config()->GetInstallPath();
    // These members describe a single install run. Entries left from an earlier run would make
    // this one claim links, folders and files that it did not create.
    m_uninstallerPath.clear();
    m_listedFiles.clear();
    m_madeFolders.clear();
    m_runLinks.clear();
    m_runLinkFolders.clear();
    m_runUninstallerFiles.clear();
    m_runUninstallerFolders.clear();
    // Checked before anything is touched: the GUID names the uninstaller's folder and is what the
    // marker file holds.
    if (!IsValidGuid(config()->GetGuid())) {
        Fail(SequenceStep::CheckGuid);
        return m_lastResult;
    }
    // Both must be read before DoInstall, because WriteRegistry overwrites the entry they come
    // from.
    const bool wasInstalled = registry()->IsInstalled();
    const Recorded before = ReadRecorded();
    // A failed or cancelled first install leaves nothing behind that nothing could remove; a failed
    // or cancelled repair or update keeps its entry and list, so the uninstall still finds what to
    // clean up, and the version and language it had.
    if (!DoInstall()) {
        if (wasInstalled)
            PutBack(before);
        else
            RollBack();
    }
    return m_lastResult;
}

// Logs each reason but keeps only the first in m_failure, which matches Fail keeping the first
// failed step.
void InstallProcessMgr::Explain(const QString& why)
{
    qWarning("%s", qPrintable(why));
    if (m_failure.isEmpty())
        m_failure = why;
}

// Changes the list in memory only; SaveInstallList puts it on disk. Cleaning the path first lets
// "data/./a.txt" and "data/a.txt" count as one file, so repairs do not lengthen the list.
void InstallProcessMgr::Record(const QString& relativeFile)
{
    const QString name = QDir::cleanPath(relativeFile);
    if (!m_listedFiles.contains(name))
        m_listedFiles << name;
}

bool InstallProcessMgr::DoInstall()
{
    // A cancel asked for while a step runs takes effect once that step has ended.
    const auto step = [this](bool ok, SequenceStep which) {
        // A failed step is reported as itself even when a cancel is pending; Cancelled is recorded
        // only after a step that worked.
        if (!ok)
            Fail(which);
        else if (m_cancel)
            Fail(SequenceStep::Cancelled);
        return ok && !m_cancel;
    };
    if (m_cancel) {
        Fail(SequenceStep::Cancelled);
        return false;
    }
    // The preparation names its own failure, either CreateInstallDir or WriteInstallList. None
    // means success and is never passed to Fail, since a cancel at this point records Cancelled
    // instead.
    const SequenceStep prepared = PrepareInstallDir();
    if (!step(prepared == SequenceStep::None, prepared))
        return false;
    emit signalProcess(0, stepText("WritingTheRegistryQAbhbSHtLc"));
    if (!step(WriteRegistry(), SequenceStep::WriteRegistry))
        return false;
    emit signalProcess(25, stepText("WriteRegistryCompletyybNhJYd"));
    emit signalProcess(25, stepText("InstallingComponentsqpVUotjv"));
    if (!step(ExtractComponents(), SequenceStep::ExtractComponents))
        return false;
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    if (!step(InstallRunTimes(), SequenceStep::InstallRunTimes))
        return false;
    emit signalProcess(75, stepText("InstallingComponentsqpVUotjv"));
    if (!step(DeployUninstaller(), SequenceStep::DeployUninstaller))
        return false;
    // Has to follow the extraction, which could otherwise overwrite the settings file after the
    // language was put into it.
    if (!step(WriteLanguageSetting(), SequenceStep::WriteLanguageSetting))
        return false;
    emit signalProcess(75, stepText("CreateAMenulzLNyDH"));
    if (!step(CreateShortcuts(), SequenceStep::CreateShortcuts))
        return false;
    // Only a run whose every step worked says which version and language are installed.
    if (!RecordVersion()) {
        Fail(SequenceStep::WriteRegistry);
        return false;
    }
    emit signalProcess(100, stepText("CreateAMenulzLNyDH") + stepText("End"));
    return true;
}

bool InstallProcessMgr::WriteRegistry()
{
    // The version and language follow once every step worked (RecordVersion): a failed update must
    // not claim the new version, or the working older package would be refused as older.
    RegistryHelper* reg = registry();
    // The entry holds UTF-8, while m_installDir is in the local encoding. UnInstall reads the path
    // back as UTF-8, so both sides have to agree.
    bool ok = reg->SetInstallPath(AnsiToUtf8(m_installDir));
    platform::StopPoint(QStringLiteral("registry"));
    // Each call stands to the left of "&& ok" so that it runs even after an earlier one failed.
    // The other way round, the first failure would skip the remaining values.
    ok = reg->SetProductGuid() && ok;
    ok = reg->SetDisplayName(AnsiToUtf8(config()->GetSoftwareName())) && ok;
    ok = reg->SetPublisher(config()->GetCompanyName()) && ok;
    ok = RecordMadeFolders() && ok;
    if (!ok)
        Explain(Translated("FailureEntryNotWrittenBvHsLq"));
    return ok;
}

bool InstallProcessMgr::ExtractComponents()
{
    const QString target = local(m_installDir);
    for (const ComponentStruct& component : config()->GetComponents()) {
        // Packages name their zips Windows-style; the package folder is read the local way.
        QString relative = component.FilePath;
        // For example "Client\data.zip" becomes "Client/data.zip" below the package folder.
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString zip = platform::PackageDir() + QLatin1Char('/') + relative;
        // What is about to be written goes on the list first, so even a run cut short can be undone.
        QStringList names;
        QString error;
        // Reads the names without unpacking. An unreadable zip therefore fails before its
        // component changes the list or the install folder.
        if (!platform::ZipFileNames(zip, &names, &error)) {
            Explain(Translated("FailureComponentNotInstalledTzPfMa").arg(component.Name, error));
            return false;
        }
        for (const QString& name : names)
            Record(name);
        // Saved once per component: if the second zip fails, the list on disk already names the
        // files of both. Names that never got written do no harm, as the removal skips files that
        // do not exist.
        if (!SaveInstallList())
            return false;
        // Set before unpacking, because an extraction that fails may already have written some of
        // its files.
        m_wroteFiles = true;
        // UserFilesToKeep is evaluated before ExtractZip starts, so it judges the files as the
        // user left them. Kept files are on the list all the same, and an uninstall removes them.
        const platform::ExtractResult result = platform::ExtractZip(zip, target, UserFilesToKeep(zip, names));
        if (!result.ok) {
            Explain(Translated("FailureComponentNotInstalledTzPfMa").arg(component.Name, result.error));
            return false;
        }
        if (m_cancel)
            return true; // the step ends here; DoInstall stops the run
    }
    return true;
}

// Each name here has to be an XML document: UserFilesToKeep parses it as one, and a file in
// another format would be replaced at every update.
QStringList InstallProcessMgr::KeptUserFiles()
{
    return {QStringLiteral("Settings.xml"), QStringLiteral("Upgrade.xml")};
}

QStringList InstallProcessMgr::UserFilesToKeep(const QString& zip, const QStringList& names) const
{
    QStringList keep;
    for (const QString& name : KeptUserFiles()) {
        // Only an entry at the top of the zip matches; "sub/Settings.xml" is not compared with the
        // user's file.
        if (!names.contains(name))
            continue;
        const QString path = local(m_installDir) + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // A missing file, a folder or a link is nothing to keep, so the name stays off the list.
        if (!info.isFile() || info.isSymLink())
            continue;
        // Damaged: not a document of the same kind as the package's own copy, which then replaces it.
        QByteArray packaged;
        QString error;
        QDomDocument own;
        QDomDocument fresh;
        QFile file(path);
        // The order of the tests matters: the packaged copy is read before it is parsed, and the
        // user's file is opened before it is parsed. Only the root element's name is compared, so
        // a file with other settings under the same root is kept, while one cut off in the middle
        // fails to parse and is replaced. A packaged copy that cannot be read or parsed also leads
        // to no keeping.
        if (!platform::ReadZipEntry(zip, name, &packaged, &error) || !fresh.setContent(packaged) ||
            !file.open(QIODevice::ReadOnly) || !own.setContent(&file) ||
            own.documentElement().tagName() != fresh.documentElement().tagName()) {
            qWarning("%s replaced by the package's copy: it does not read as the program's settings",
                     qPrintable(path));
            continue;
        }
        keep << name;
    }
    return keep;
}

bool InstallProcessMgr::InstallRunTimes()
{
    const bool is64 = Is64BitSystem();
    bool ok = true;
    for (const auto& entry : RunTimeInstallers) {
        // A 32-bit system gets the X86 entries only; a 64-bit system goes through all of them.
        if (entry.first.second != X86 && !is64)
            continue;
        const RunTimeDll runtime(entry.first.first, entry.first.second);
        // Runtimes already present are skipped, which makes a repeated run cheap. One failed
        // installer does not stop the others, but the step then fails as a whole.
        if (!runtime.IsInstalled())
            ok = runtime.Install() && ok;
    }
    return ok;
}

bool InstallProcessMgr::DeployUninstaller()
{
    m_uninstallerPath.clear();
    const QString zip = platform::PackageDir() + QStringLiteral("/Uninstall/Uninstall.zip");
    const QString makers = platform::MakersFolder();
    const QString folder = makers + QLatin1Char('/') + QString::fromStdString(config()->GetGuid());
    // A first install that fails takes back only the uninstaller files that were not there before.
    QStringList names;
    QString error;
    // A failure here is not reported: names then gives nothing to compare or clean, and the
    // extraction below answers for the zip.
    if (platform::ZipFileNames(zip, &names, &error)) {
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!existsOrLink(path))
                m_runUninstallerFiles << path;
        }
    }
    // Must be asked before MakePath, after which nothing would be missing. If only "a" of "a/b/c"
    // exists, this adds "a/b" and "a/b/c".
    m_runUninstallerFolders << missingFolders(folder);
    QString failedFolder;
    int failedError = 0;
    if (!platform::MakePath(folder, &failedFolder, &failedError)) {
        Explain(CannotMakeFolderText(failedFolder, failedError));
        return false;
    }
    // A run killed while it unpacked the uninstaller left its temporaries beside these files.
    for (const QString& name : names) {
        // The name is tested first, so that an entry with a ".." part cannot lead the clean-up out
        // of this folder.
        if (isPlainRelative(name) && !kvsys::removeLeftoverTemporaries(folder + QLatin1Char('/') + name))
            qWarning("Temporary files of an earlier run stay beside %s", qPrintable(name));
    }
    const platform::ExtractResult result = platform::ExtractZip(zip, folder);
    // No return yet: an uninstaller from an earlier run may still be in place, and then the entry
    // should point to it. The step fails all the same through the last line.
    if (!result.ok)
        Explain(Translated("FailureUninstallerNotDeployedXcRnJw").arg(result.error));
    const QString uninstaller = folder + QLatin1Char('/') + platform::Names().uninstallerFile;
    // Nothing may point at an uninstaller that is not there.
    if (!QFileInfo(uninstaller).isFile())
        return false;
    // Kept in the local encoding like m_installDir, since local() and AnsiToUtf8 both read it that
    // way later.
    const QByteArray path = uninstaller.toLocal8Bit();
    m_uninstallerPath.assign(path.constData(), static_cast<std::size_t>(path.size()));
    if (!registry()->SetUninstallString(AnsiToUtf8(m_uninstallerPath))) {
        Explain(Translated("FailureEntryNotWrittenBvHsLq"));
        return false;
    }
    return result.ok;
}

bool InstallProcessMgr::WriteLanguageSetting()
{
    const QString folder = local(config()->GetInstallPath());
    const QString name = QString::fromStdString(config()->GetSettingFile());
    const QString file = folder + sep() + name;
    const QString suffix = QFileInfo(file).suffix();
    // The format is chosen by the suffix, compared case-sensitively. For a name such as
    // "config.ini" there is nothing to write, and the step counts as done.
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("json"))
        return true;
    // Never a file relative to whatever the working folder is.
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return false;
    QString why;
    if (suffix == QLatin1String("xml")) {
        const XmlSettingFile* xml = Base::CSingleton<XmlSettingFile>::GetInstance();
        // A file without the language element is left as it is, which is no failure.
        if (!xml->HasLanguage(file) || xml->WriteLanguage(file, config()->GetTranslator(), &why))
            return true;
        Explain(CannotWriteText(why));
        return false;
    }
    // WriteLanguage may be about to create this file, so it is listed first like the unpacked
    // ones. A file already there is not added, and neither is a name that the removal would skip
    // as not plainly relative.
    if (!QFileInfo::exists(file) && isPlainRelative(name)) {
        Record(name);
        if (!SaveInstallList())
            return false;
    }
    if (Base::CSingleton<JsonSettingFile>::GetInstance()->WriteLanguage(file, config()->GetTranslator(),
                                                                        &why))
        return true;
    Explain(CannotWriteText(why));
    return false;
}

bool InstallProcessMgr::CreateShortcuts()
{
    const QString name = local(config()->GetSoftwareName());
    // The name becomes both a menu folder and a link file, so a separator or ".." in it would put
    // them somewhere else.
    if (!isSingleComponent(name)) {
        qWarning("No shortcuts: the display name \"%s\" is no single file name", qPrintable(name));
        return false;
    }
    const QString suffix = platform::Names().linkSuffix;
    const QString folder = platform::ApplicationsFolder() + QLatin1Char('/') + name;
    // Taken before MakePath creates them, so it holds just the folders this run adds.
    m_runLinkFolders << missingFolders(folder);
    QString failedFolder;
    int failedError = 0;
    if (!platform::MakePath(folder, &failedFolder, &failedError)) {
        Explain(CannotMakeFolderText(failedFolder, failedError));
        return false;
    }
    const QString program = local(m_installDir) + sep() + QString::fromStdString(config()->GetProgramName());
    const QString clientLink = folder + QLatin1Char('/') + name + suffix;
    // Only a link that was not there before belongs to this run; one that is merely rewritten by a
    // repair is not noted.
    if (!existsOrLink(clientLink))
        m_runLinks << clientLink;
    QString why;
    bool ok = platform::CreateLink(program, clientLink, name, &why);
    // The uninstall link is still tried after this failure, and the step's answer stays false.
    if (!ok)
        Explain(CannotWriteText(why));
    platform::StopPoint(QStringLiteral("shortcuts"));

    QString uninstallName;
    // Translator 0 gives "Uninstall " and the English name, 1 the Chinese word and the Chinese
    // name. Any other value leaves the text empty, which means no uninstall link but no failure
    // either.
    if (config()->GetTranslator() == 0)
        uninstallName = QStringLiteral("Uninstall ") + local(config()->GetSoftwareNameEN());
    else if (config()->GetTranslator() == 1)
        uninstallName = chineseUninstall() + QLatin1Char(' ') + local(config()->GetSoftwareNameCH());
    const QString uninstaller = local(m_uninstallerPath);
    if (!uninstallName.isEmpty() && !uninstaller.isEmpty() && QFileInfo(uninstaller).isFile()) {
        if (isSingleComponent(uninstallName)) {
            const QString link = folder + QLatin1Char('/') + uninstallName + suffix;
            if (!existsOrLink(link))
                m_runLinks << link;
            if (!platform::CreateLink(uninstaller, link, uninstallName, &why)) {
                Explain(CannotWriteText(why));
                ok = false;
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

bool InstallProcessMgr::RemoveShortcuts()
{
    const QString suffix = platform::Names().linkSuffix;
    const QString desktop = platform::DesktopFolder() + QLatin1Char('/');
    const QString programs = platform::ApplicationsFolder();
    const QString nameEN = local(config()->GetSoftwareNameEN());
    const QString nameCH = local(config()->GetSoftwareNameCH());
    bool ok = true;
    // A link, and what a run killed while it wrote the link left beside it.
    const auto removeFile = [&ok](const QString& path) {
        // exists() follows a link and says no when its target is gone, so isSymLink is asked as
        // well. Without it, links to a program just removed would stay. A path with nothing there
        // counts as success.
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            ok = QFile::remove(path) && ok;
        ok = kvsys::removeLeftoverTemporaries(path) && ok;
    };
    // Both language names are tried, whichever one the install used.
    for (const QString& name : {nameEN, nameCH}) {
        if (name.isEmpty())
            continue;
        if (!isSingleComponent(name)) {
            qWarning("Shortcuts of \"%s\" left: no single file name", qPrintable(name));
            ok = false;
            continue;
        }
        removeFile(desktop + name + suffix);
    }
    // The menu folder loses only the links an install writes there; what the user put beside them
    // stays, and with it the folder.
    QStringList links{nameEN + suffix, nameCH + suffix};
    if (!nameEN.isEmpty())
        links << QStringLiteral("Uninstall ") + nameEN + suffix;
    if (!nameCH.isEmpty())
        links << chineseUninstall() + QLatin1Char(' ') + nameCH + suffix;
    // Every link name is tried in both folders, because the folder's name and the uninstall link's
    // language come from different settings.
    for (const QString& name : {nameEN, nameCH}) {
        if (!isSingleComponent(name) || programs.isEmpty())
            continue;
        const QString folder = programs + QLatin1Char('/') + name;
        // When a link stands in the folder's place, the link itself is removed and what it points
        // to is not entered.
        if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) {
            removeFile(folder);
            continue;
        }
        for (const QString& link : links) {
            // An empty product name leaves just the suffix as a link name; that is no link of ours
            // and is passed over.
            if (isSingleComponent(link) && link != suffix)
                removeFile(folder + QLatin1Char('/') + link);
        }
        removeEmptyFolders({folder});
    }
    // These two desktop links go under fixed names, whatever names the configuration holds now.
    removeFile(desktop + QString::fromLatin1(DefaultSoftwareNameEN) + suffix);
    removeFile(desktop + olderChineseName() + suffix);
    return ok;
}

bool InstallProcessMgr::ClearRegistry()
{
    return registry()->ClearKey();
}

SequenceStep InstallProcessMgr::UnInstall()
{
    Begin();
    if (!IsValidGuid(config()->GetGuid())) {
        Fail(SequenceStep::CheckGuid);
        return m_lastResult;
    }
    // Read before ClearRegistry can remove the entry, which is the only source of the folder used
    // here.
    const std::string folder = registry()->GetInstallPath();
    emit signalProcess(0, stepText("BeganToUnloadWkJrSaJaAq"));
    // The failure is recorded, yet the run goes on. ReadInstallPath stays the result even if a
    // later step fails too.
    if (folder.empty()) {
        // An entry without a folder can be neither repaired nor removed otherwise: the rest goes.
        Fail(SequenceStep::ReadInstallPath);
    } else if (!RemoveInstallDir(folder)) {
        // The links and the entry stay while the install does, so the uninstall can be run again.
        Fail(SequenceStep::RemoveInstallDir);
        return m_lastResult;
    }
    emit signalProcess(30, stepText("DeleteShortcutULXVgdVTs"));
    // From here on a failure no longer ends the run: the entry is cleared even when a shortcut
    // could not be removed.
    if (!RemoveShortcuts())
        Fail(SequenceStep::RemoveShortcuts);
    emit signalProcess(60, stepText("ClearTheRegistryeuyqTkYHjj"));
    if (!ClearRegistry())
        Fail(SequenceStep::ClearRegistry);
    // The uninstaller's folder stays, but not what a run killed while it unpacked there left.
    removeLeftoversBelow(platform::MakersFolder() + QLatin1Char('/') +
                         QString::fromStdString(config()->GetGuid()));
    // The 100 marks the end of the run, not its success; the returned step tells whether something
    // failed.
    emit signalProcess(100, stepText("Uninstalled"));
    return m_lastResult;
}

InstallThread::InstallThread(QObject* parent)
    : QThread(parent)
{
}

// The sequence runs, and emits signalProcess, on this thread; receivers living in another thread
// need a queued or automatic connection. m_result is set last, so it is valid only once the thread
// has finished.
void InstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->Install();
}

UnInstallThread::UnInstallThread(QObject* parent)
    : QThread(parent)
{
}

// Works on the same InstallProcessMgr object as InstallThread, so the two must not run at the same
// time: each starts by resetting the shared state.
void UnInstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->UnInstall();
}

} // namespace pellinor
