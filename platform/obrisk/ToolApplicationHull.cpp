#include "obrisk/ToolApplicationHull.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTranslator>
#include <QWidget>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace zem {

namespace {

// Reads <Root><Name><Value>text</Value></Name></Root>; an empty string when missing.
QString childValue(const QDomElement& root, const char* name)
{
    return root.firstChildElement(QLatin1String(name)).firstChildElement(QStringLiteral("Value")).text().trimmed();
}

int systemLanguage()
{
    return QLocale::system().language() == QLocale::Chinese ? 1 : 0;
}

// The language the set-up file names, -1 when it names none (or cannot be read).
int namedLanguage(const QDomDocument& document)
{
    bool ok = false;
    const int lang = childValue(document.documentElement(), "Language").toInt(&ok);
    return ok && (lang == 0 || lang == 1) ? lang : -1;
}

// Whether the environment gives Qt a system locale of a language other than English.
bool environmentLocaleForeign()
{
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES",
                             "LC_MEASUREMENT", "LC_COLLATE", "LANG", "LANGUAGE"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        const QString code = value.section(QRegularExpression(QStringLiteral("[_.@:]")), 0, 0).toLower();
        if (!code.isEmpty() && code != QLatin1String("c") && code != QLatin1String("posix") &&
            code != QLatin1String("en"))
            return true;
    }
    return false;
}

// Qt takes its system locale from the environment once, as the application is made, and its own
// file dialog lists sizes and dates in it: an English run names the neutral locale for every
// category but the character set, which keeps the user's (file names depend on it).
void useNeutralSystemLocale()
{
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LC_CTYPE", all);
        qunsetenv("LC_ALL");
    }
    for (const char* name :
         {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_MEASUREMENT", "LC_COLLATE"})
        qputenv(name, "C.UTF-8");
    qunsetenv("LANGUAGE");
}

int g_quitPipe[2] = {-1, -1};
bool g_quitRequested = false;

void onQuitSignal(int)
{
    const char byte = 1;
    // Only an async-signal-safe write here; the event loop does the rest.
    if (g_quitPipe[1] >= 0)
        (void)!::write(g_quitPipe[1], &byte, 1);
}

// A termination request (logout, kill) ends the event loop like a quit, so the program's windows
// and players are torn down in order instead of the process dying mid-write.
void quitOnTermination(QApplication* application)
{
    if (g_quitPipe[0] >= 0 || ::pipe(g_quitPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char byte = 0;
        (void)!::read(g_quitPipe[0], &byte, 1);
        ToolApplicationHull::requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

struct ToolApplicationHull::Private
{
    std::unique_ptr<QApplication> ownApplication;
    QApplication* application = nullptr;
    QString appName;
    QString setupPath;
    int language = 0;
    int versionType = 0;
    bool started = false;
    bool anotherCopyRuns = false;
    bool initialized = false;
    std::unique_ptr<QLockFile> lock;
    std::vector<std::unique_ptr<QTranslator>> translators;
    // Loaded once and kept: the resources must outlive every widget that names them.
    QPluginLoader* resources = nullptr;
    QPluginLoader* style = nullptr;

    QStringList folders() const
    {
        QStringList list;
        const QString appDir = QCoreApplication::applicationDirPath();
        list << appDir << appDir + QStringLiteral("/plugins");
#ifdef KV_OBRISK_PLUGIN_DIRS
        for (const QString& dir : QStringLiteral(KV_OBRISK_PLUGIN_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            list << dir;
#endif
        return list;
    }

    // The plug-in file whose name holds base (libquorind.so, quorind.so, ...), first folder first.
    QString findPlugin(const QString& base) const
    {
        for (const QString& folder : folders()) {
            const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*%1*.so").arg(base)}, QDir::Files);
            for (const QFileInfo& file : files)
                if (QLibrary::isLibrary(file.fileName()))
                    return file.absoluteFilePath();
        }
        return QString();
    }

    // The program's folder, also before the application exists.
    static QString programDir()
    {
        if (QCoreApplication::instance())
            return QCoreApplication::applicationDirPath();
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }

    QString resolveSetup(const QString& name) const
    {
        if (QFileInfo(name).isAbsolute())
            return name;
        const QString beside = QDir(programDir()).filePath(name);
        if (QFileInfo::exists(beside))
            return beside;
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString user = QDir(config).filePath(appName + QLatin1Char('/') + name);
        return QFileInfo::exists(user) ? user : beside;
    }

    // Whether the set-up file names English, or Chinese without the program's Chinese translation.
    bool namesEnglish(const QString& setup) const
    {
        QFile file(setup);
        QDomDocument document;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            return false;
        const QString name = appName.toLower() + QStringLiteral("_zh_CN.qm");
        switch (namedLanguage(document)) {
        case 0:
            return true;
        case 1:
            return !QFileInfo::exists(programDir() + QStringLiteral("/translations/") + name) &&
                   !QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                                      QLatin1Char('/') + name);
        default:
            return false;
        }
    }

    void installTranslators()
    {
        const QStringList dirs = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
        translators = ToolApplicationHull::installTranslators(appName, language, dirs);
    }

    void loadResources()
    {
        const QString path = findPlugin(QStringLiteral("quorind"));
        if (path.isEmpty()) {
            qDebug() << "--obrisk-- resource plug-in not found in" << folders();
            return;
        }
        resources = new QPluginLoader(path);
        if (!resources->load())
            qDebug() << "--obrisk-- resource plug-in load failed" << resources->errorString();
        else
            qDebug().noquote() << "--obrisk-- resources from" << path;
    }

    void loadStyle()
    {
        const QString path = findPlugin(QStringLiteral("brastel"));
        if (path.isEmpty())
            return;
        style = new QPluginLoader(path);
        QObject* factory = style->instance();
        QStyle* created = nullptr;
        if (!factory
            || !QMetaObject::invokeMethod(factory, "create", Q_RETURN_ARG(QStyle*, created),
                                          Q_ARG(QString, QStringLiteral("Brastel")))
            || !created) {
            qDebug() << "--obrisk-- style plug-in failed" << style->errorString();
            return;
        }
        QApplication::setStyle(created);
        qDebug().noquote() << "--obrisk-- style from" << path;
    }

    void applySkin()
    {
        QString sheet;
        const QStringList sheets = {QStringLiteral(":/Tolvaro/Qss/Tolvaro"), QStringLiteral(":/AppSkin/Qss/Korvane")};
        for (const QString& folder : sheets) {
            const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name);
            for (const QFileInfo& info : files) {
                QFile file(info.filePath());
                if (file.open(QIODevice::ReadOnly))
                    sheet += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
            }
        }
        if (!sheet.isEmpty())
            application->setStyleSheet(sheet);
    }
};

std::vector<std::unique_ptr<QTranslator>>
ToolApplicationHull::installTranslators(const QString& appName, int language, const QStringList& folders)
{
    const QStringList dirs = QStringList(folders) << QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const auto load = [&dirs](const QString& name) -> std::unique_ptr<QTranslator> {
        for (const QString& dir : dirs) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(name, dir)) {
                qDebug().noquote() << "--obrisk-- translation from" << translator->filePath();
                return translator;
            }
        }
        return nullptr;
    };
    std::vector<std::unique_ptr<QTranslator>> installed;
    const QString locale = language == 1 ? QStringLiteral("zh_CN") : QStringLiteral("en");
    std::unique_ptr<QTranslator> own = load(appName.toLower() + QLatin1Char('_') + locale);
    // Without the program's own Chinese texts, Qt's Chinese dialogs would stand among English ones.
    const bool chinese = language == 1 && own;
    if (own)
        installed.push_back(std::move(own));
    if (std::unique_ptr<QTranslator> qt =
            load(QStringLiteral("qtbase_") + (chinese ? locale : QStringLiteral("en"))))
        installed.push_back(std::move(qt));
    for (const auto& translator : installed)
        QCoreApplication::installTranslator(translator.get());

    // Dates, month and day names and sizes follow the chosen language too; a system locale of that
    // language keeps its own conventions.
    const QLocale system = QLocale::system();
    if (chinese)
        QLocale::setDefault(
            system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China));
    else
        QLocale::setDefault(system.language() == QLocale::English || system.language() == QLocale::C
                                ? system
                                : QLocale(QLocale::English, QLocale::UnitedStates));
    return installed;
}

void ToolApplicationHull::readSetup(const QString& path, int* language, int* versionType)
{
    *language = systemLanguage();
    *versionType = 0;
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return;
    if (namedLanguage(document) >= 0)
        *language = namedLanguage(document);
    bool ok = false;
    const int type = childValue(document.documentElement(), "VersionType").toInt(&ok);
    if (ok)
        *versionType = type;
}

ToolApplicationHull::ToolApplicationHull()
    : d(std::make_unique<Private>())
{
}

ToolApplicationHull::~ToolApplicationHull()
{
    // The hull lives until the process exits, after Qt's own global objects have gone: destroying
    // the application then crashes. The process is ending; its memory goes with it.
    (void)d->ownApplication.release();
}

ToolApplicationHull* ToolApplicationHull::instance()
{
    static ToolApplicationHull hull;
    return &hull;
}

void ToolApplicationHull::initialize(int& argc, char** argv, const QString& setupFile, const QString& appName,
                                     bool singleInstance)
{
    if (d->initialized)
        return;
    d->initialized = true;
    d->appName = appName;
    d->application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!d->application) {
        if (environmentLocaleForeign() && d->namesEnglish(d->resolveSetup(setupFile)))
            useNeutralSystemLocale();
        d->ownApplication = std::make_unique<QApplication>(argc, argv);
        d->application = d->ownApplication.get();
        quitOnTermination(d->application);
    }
    QCoreApplication::setApplicationName(appName);
    d->setupPath = d->resolveSetup(setupFile);
    readSetup(d->setupPath, &d->language, &d->versionType);

    d->started = true;
    if (singleInstance) {
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            runtime = QDir::tempPath();
        d->lock = std::make_unique<QLockFile>(QDir(runtime).filePath(appName + QStringLiteral(".lock")));
        switch (lockRunningCopy(d->lock.get())) {
        case RunningCopyLock::Taken:
            break;
        case RunningCopyLock::HeldByAnother:
            d->started = false;
            d->anotherCopyRuns = true;
            break;
        case RunningCopyLock::Unavailable:
            // A full or read-only runtime folder says nothing about other copies: run unguarded.
            qWarning("Cannot make the running-copy lock in %s; starting without it", qPrintable(runtime));
            d->lock.reset();
            break;
        }
    }
    d->installTranslators();
    qDebug().noquote() << "--obrisk-- system locale" << QLocale::system().name() << "shown as"
                       << QLocale().name();
    d->loadResources();
    d->loadStyle();
    d->applySkin();
}

void ToolApplicationHull::setAppName(const QString& name)
{
    if (d->application)
        QApplication::setApplicationDisplayName(name);
}

bool ToolApplicationHull::startApp() const
{
    return d->started;
}

bool ToolApplicationHull::anotherCopyRuns() const
{
    return d->anotherCopyRuns;
}

ToolApplicationHull::RunningCopyLock ToolApplicationHull::lockRunningCopy(QLockFile* lock)
{
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return RunningCopyLock::Taken;
    return lock->error() == QLockFile::LockFailedError ? RunningCopyLock::HeldByAnother : RunningCopyLock::Unavailable;
}

void ToolApplicationHull::requestQuit()
{
    g_quitRequested = true;
    // A modal dialog runs a loop of its own: close it (as its close box would), or it stays on
    // screen after the loops end.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!modal->close())
            break;
    }
    QCoreApplication::quit();
}

bool ToolApplicationHull::quitRequested()
{
    return g_quitRequested;
}

int ToolApplicationHull::language() const
{
    return d->language;
}

int ToolApplicationHull::versionType() const
{
    return d->versionType;
}

QApplication* ToolApplicationHull::application() const
{
    return d->application;
}

void ToolApplicationHull::distory()
{
    for (auto& translator : d->translators)
        QCoreApplication::removeTranslator(translator.get());
    d->translators.clear();
    d->lock.reset();
    d->started = false;
}

QString ToolApplicationHull::setupPath() const
{
    return d->setupPath;
}

bool ToolApplicationHull::resourcesLoaded() const
{
    return d->resources && d->resources->isLoaded();
}

bool ToolApplicationHull::styleLoaded() const
{
    return d->style && d->style->isLoaded();
}

QStringList ToolApplicationHull::pluginFolders() const
{
    return d->folders();
}

} // namespace zem
