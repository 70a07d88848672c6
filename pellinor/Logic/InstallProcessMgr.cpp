#include "Logic/InstallProcessMgr.h"

#include "Logic/AppConfig.h"
#include "Logic/RegistryHelper.h"
#include "Logic/RunTimeDll.h"
#include "Logic/SettingFile.h"
#include "Platform/DesktopLink.h"
#include "Platform/PlatformNames.h"
#include "Platform/SafeZip.h"
#include "Utils/StringConversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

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

QString stepText(const char* key)
{
    return QCoreApplication::translate("QObject", key);
}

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
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// "Uninstall" in Chinese (U+5378 U+8F7D).
const QString& chineseUninstall()
{
    static const QString text = QString::fromUtf8("\xe5\x8d\xb8\xe8\xbd\xbd");
    return text;
}

// The client's Chinese name in an older release, whose desktop link an uninstall still removes.
const QString& olderChineseName()
{
    static const QString text = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f\xe5\x9b\x9e\xe6\x94\xbe");
    return text;
}

bool isSameOrAncestor(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    return clean == folder ||
           clean.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QString SequenceStepName(SequenceStep step)
{
    switch (step) {
    case SequenceStep::None:
        return QStringLiteral("none");
    case SequenceStep::CheckGuid:
        return QStringLiteral("check the product GUID");
    case SequenceStep::CreateInstallDir:
        return QStringLiteral("create the install folder");
    case SequenceStep::WriteRegistry:
        return QStringLiteral("write the registry entry");
    case SequenceStep::ExtractComponents:
        return QStringLiteral("extract the components");
    case SequenceStep::InstallRunTimes:
        return QStringLiteral("install the runtimes");
    case SequenceStep::DeployUninstaller:
        return QStringLiteral("deploy the uninstaller");
    case SequenceStep::WriteLanguageSetting:
        return QStringLiteral("write the language setting");
    case SequenceStep::CreateShortcuts:
        return QStringLiteral("create the shortcuts");
    case SequenceStep::ReadInstallPath:
        return QStringLiteral("read the install folder");
    case SequenceStep::RemoveInstallDir:
        return QStringLiteral("remove the install folder");
    case SequenceStep::RemoveShortcuts:
        return QStringLiteral("remove the shortcuts");
    case SequenceStep::ClearRegistry:
        return QStringLiteral("clear the registry entry");
    }
    return QString();
}

InstallProcessMgr::InstallProcessMgr() = default;

QString InstallProcessMgr::InstallMarkerName()
{
    return QStringLiteral(".pellinor-install");
}

void InstallProcessMgr::Begin()
{
    m_failedSteps.clear();
    m_lastResult = SequenceStep::None;
}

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
    m_uninstallerPath.clear();
    if (!IsValidGuid(config()->GetGuid())) {
        Fail(SequenceStep::CheckGuid);
        return m_lastResult;
    }
    const bool wasInstalled = registry()->IsInstalled();
    DoInstall();
    // A failed first install is not recorded as installed, so the next run starts afresh.
    if (m_lastResult != SequenceStep::None && !wasInstalled)
        registry()->ClearKey();
    return m_lastResult;
}

bool InstallProcessMgr::DoInstall()
{
    const QString folder = local(m_installDir);
    bool made = !folder.isEmpty() && QDir::isAbsolutePath(folder) && QDir().mkpath(folder);
    if (made) {
        // Lets the uninstall know this folder is ours to remove.
        QSaveFile marker(folder + QLatin1Char('/') + InstallMarkerName());
        made = marker.open(QIODevice::WriteOnly) &&
               marker.write(QByteArray::fromStdString(config()->GetGuid()) + '\n') > 0 && marker.commit();
    }
    if (!made)
        Fail(SequenceStep::CreateInstallDir);

    emit signalProcess(0, stepText("WritingTheRegistryQAbhbSHtLc"));
    if (!WriteRegistry())
        Fail(SequenceStep::WriteRegistry);
    emit signalProcess(25, stepText("WriteRegistryCompletyybNhJYd"));
    emit signalProcess(25, stepText("InstallingComponentsqpVUotjv"));
    if (!ExtractComponents())
        Fail(SequenceStep::ExtractComponents);
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    if (!InstallRunTimes())
        Fail(SequenceStep::InstallRunTimes);
    emit signalProcess(75, stepText("InstallingComponentsqpVUotjv"));
    if (!DeployUninstaller())
        Fail(SequenceStep::DeployUninstaller);
    if (!WriteLanguageSetting())
        Fail(SequenceStep::WriteLanguageSetting);
    emit signalProcess(75, stepText("CreateAMenulzLNyDH"));
    if (!CreateShortcuts())
        Fail(SequenceStep::CreateShortcuts);
    emit signalProcess(100, stepText("CreateAMenulzLNyDH") + stepText("End"));
    return m_lastResult == SequenceStep::None;
}

bool InstallProcessMgr::WriteRegistry()
{
    RegistryHelper* reg = registry();
    bool ok = reg->SetDisplayVersion(config()->GetVersion());
    ok = reg->SetInstallPath(AnsiToUtf8(m_installDir)) && ok;
    ok = reg->SetLanguageType(std::to_string(config()->GetTranslator())) && ok;
    ok = reg->SetProductGuid() && ok;
    ok = reg->SetDisplayName(AnsiToUtf8(config()->GetSoftwareName())) && ok;
    ok = reg->SetPublisher(config()->GetCompanyName()) && ok;
    return ok;
}

bool InstallProcessMgr::ExtractComponents()
{
    const QString target = local(m_installDir);
    bool ok = true;
    for (const ComponentStruct& component : config()->GetComponents()) {
        // Packages name their zips Windows-style; the package folder is read the local way.
        QString relative = component.FilePath;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString zip = platform::PackageDir() + QLatin1Char('/') + relative;
        const platform::ExtractResult result = platform::ExtractZip(zip, target);
        if (!result.ok) {
            qWarning("Component %s not installed: %s", qPrintable(component.Name), qPrintable(result.error));
            ok = false;
        }
    }
    return ok;
}

bool InstallProcessMgr::InstallRunTimes()
{
    const bool is64 = Is64BitSystem();
    bool ok = true;
    for (const auto& entry : RunTimeInstallers) {
        if (entry.first.second != X86 && !is64)
            continue;
        const RunTimeDll runtime(entry.first.first, entry.first.second);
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
    if (!QDir().mkpath(makers))
        return false;
    const QString folder = makers + QLatin1Char('/') + QString::fromStdString(config()->GetGuid());
    const platform::ExtractResult result = platform::ExtractZip(zip, folder);
    if (!result.ok)
        qWarning("Uninstaller not deployed: %s", qPrintable(result.error));
    const QString uninstaller = folder + QLatin1Char('/') + platform::Names().uninstallerFile;
    // Nothing may point at an uninstaller that is not there.
    if (!QFileInfo(uninstaller).isFile())
        return false;
    const QByteArray path = uninstaller.toLocal8Bit();
    m_uninstallerPath.assign(path.constData(), static_cast<std::size_t>(path.size()));
    return registry()->SetUninstallString(AnsiToUtf8(m_uninstallerPath)) && result.ok;
}

bool InstallProcessMgr::WriteLanguageSetting()
{
    const QString folder = local(config()->GetInstallPath());
    const QString file = folder + sep() + QString::fromStdString(config()->GetSettingFile());
    const QString suffix = QFileInfo(file).suffix();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("json"))
        return true;
    // Never a file relative to whatever the working folder is.
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return false;
    if (suffix == QLatin1String("xml")) {
        const XmlSettingFile* xml = Base::CSingleton<XmlSettingFile>::GetInstance();
        // A file without the language element is left as it is, which is no failure.
        return !xml->HasLanguage(file) || xml->WriteLanguage(file, config()->GetTranslator());
    }
    if (suffix == QLatin1String("json")) {
        const JsonSettingFile* json = Base::CSingleton<JsonSettingFile>::GetInstance();
        JsonSettingData data = json->Read(file);
        data.appLanguage = config()->GetTranslator();
        return json->Write(file, data);
    }
    return true;
}

bool InstallProcessMgr::CreateShortcuts()
{
    const QString name = local(config()->GetSoftwareName());
    if (!isSingleComponent(name)) {
        qWarning("No shortcuts: the display name \"%s\" is no single file name", qPrintable(name));
        return false;
    }
    const QString suffix = platform::Names().linkSuffix;
    const QString folder = platform::ApplicationsFolder() + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder))
        return false;
    const QString program = local(m_installDir) + sep() + QString::fromStdString(config()->GetProgramName());
    bool ok = platform::CreateLink(program, folder + QLatin1Char('/') + name + suffix, name);

    QString uninstallName;
    if (config()->GetTranslator() == 0)
        uninstallName = QStringLiteral("Uninstall ") + local(config()->GetSoftwareNameEN());
    else if (config()->GetTranslator() == 1)
        uninstallName = chineseUninstall() + QLatin1Char(' ') + local(config()->GetSoftwareNameCH());
    const QString uninstaller = local(m_uninstallerPath);
    if (!uninstallName.isEmpty() && !uninstaller.isEmpty() && QFileInfo(uninstaller).isFile()) {
        if (isSingleComponent(uninstallName))
            ok = platform::CreateLink(uninstaller, folder + QLatin1Char('/') + uninstallName + suffix,
                                      uninstallName) &&
                 ok;
        else
            ok = false;
    }
    return ok;
}

bool InstallProcessMgr::CanRemoveInstallDir(const QString& folder, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return refuse(QStringLiteral("not an absolute folder"));
    const QFileInfo info(folder);
    if (info.isSymLink())
        return refuse(QStringLiteral("a link, not a folder"));
    if (!info.isDir())
        return refuse(QStringLiteral("no such folder"));
    const QString path = info.canonicalFilePath();
    if (path.isEmpty() || path == QLatin1String("/") || QStorageInfo(path).rootPath() == path)
        return refuse(QStringLiteral("the root of a file system"));

    QStringList kept{QDir::homePath(), platform::PackageDir(), QCoreApplication::applicationDirPath(),
                     platform::MakersFolder()};
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::MusicLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::HomeLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation,
          QStandardPaths::ApplicationsLocation, QStandardPaths::FontsLocation, QStandardPaths::TempLocation})
        kept << QStandardPaths::writableLocation(location);
    for (const QString& place : kept) {
        if (!place.isEmpty() && isSameOrAncestor(path, canonicalOrClean(place)))
            return refuse(QStringLiteral("holds or is ") + place);
    }

    QFile marker(path + QLatin1Char('/') + InstallMarkerName());
    const std::string guid = Base::CSingleton<AppConfig>::GetInstance()->GetGuid();
    if (marker.open(QIODevice::ReadOnly) && marker.read(4096).trimmed() == QByteArray::fromStdString(guid))
        return true;
    const QString program =
        QString::fromStdString(Base::CSingleton<AppConfig>::GetInstance()->GetProgramName());
    if (isSingleComponent(program) && QFileInfo(path + QLatin1Char('/') + program).isFile())
        return true;
    return refuse(QStringLiteral("not marked as this product's install folder"));
}

bool InstallProcessMgr::RemoveInstallDir(const std::string& folder)
{
    const QString path = QString::fromUtf8(folder.c_str(), static_cast<int>(folder.size()));
    QString why;
    if (!CanRemoveInstallDir(path, &why)) {
        qWarning("Install folder \"%s\" left in place: %s", qPrintable(path), qPrintable(why));
        return false;
    }
    return QDir(QFileInfo(path).canonicalFilePath()).removeRecursively();
}

bool InstallProcessMgr::RemoveShortcuts()
{
    const QString suffix = platform::Names().linkSuffix;
    const QString desktop = platform::DesktopFolder() + QLatin1Char('/');
    const QString programs = platform::ApplicationsFolder();
    const QString nameEN = local(config()->GetSoftwareNameEN());
    const QString nameCH = local(config()->GetSoftwareNameCH());
    bool ok = true;
    const auto removeFile = [&ok](const QString& path) {
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            ok = QFile::remove(path) && ok;
    };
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
    for (const QString& name : {nameEN, nameCH}) {
        if (!isSingleComponent(name) || programs.isEmpty())
            continue;
        const QString folder = programs + QLatin1Char('/') + name;
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
            ok = QDir(folder).removeRecursively() && ok;
        else
            removeFile(folder);
    }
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
    const std::string folder = registry()->GetInstallPath();
    emit signalProcess(0, stepText("BeganToUnloadWkJrSaJaAq"));
    if (folder.empty())
        Fail(SequenceStep::ReadInstallPath);
    else if (!RemoveInstallDir(folder))
        Fail(SequenceStep::RemoveInstallDir);
    emit signalProcess(30, stepText("DeleteShortcutULXVgdVTs"));
    if (!RemoveShortcuts())
        Fail(SequenceStep::RemoveShortcuts);
    emit signalProcess(60, stepText("ClearTheRegistryeuyqTkYHjj"));
    if (!ClearRegistry())
        Fail(SequenceStep::ClearRegistry);
    emit signalProcess(100, stepText("Uninstalled"));
    return m_lastResult;
}

InstallThread::InstallThread(QObject* parent)
    : QThread(parent)
{
}

void InstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->Install();
}

UnInstallThread::UnInstallThread(QObject* parent)
    : QThread(parent)
{
}

void UnInstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->UnInstall();
}

} // namespace pellinor
