// The application shell: makes the application object, reads setup.xml, installs translators,
// loads the resource and style plug-ins, applies the skin and keeps a second copy of the program
// from running.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QApplication;
class QLockFile;
class QTranslator;

namespace zem {

class ToolApplicationHull
{
public:
    static ToolApplicationHull* instance();

    // Makes the QApplication (or adopts the one that exists), reads the set-up file (a name
    // beside the program, or in the user's configuration folder, or an absolute path), installs
    // the translators of its language, loads the plug-ins and applies the skin. With
    // singleInstance, a second running copy of appName makes startApp() false.
    void initialize(int& argc, char** argv, const QString& setupFile, const QString& appName, bool singleInstance);
    void setAppName(const QString& name);

    // False when the program must not start: another copy runs (anotherCopyRuns). A lock that
    // cannot be made at all (full or read-only runtime folder) does not stop the start.
    [[nodiscard]] bool startApp() const;
    bool anotherCopyRuns() const;

    enum class RunningCopyLock
    {
        Taken,
        HeldByAnother, // another live process holds it
        Unavailable,   // the lock file cannot be made
    };
    static RunningCopyLock lockRunningCopy(QLockFile* lock);

    // What a termination request (SIGTERM, SIGINT) does: closes the open modal dialogs and quits
    // the event loop. From then on quitRequested() is true, so a caller that is not yet in its
    // event loop knows not to enter it.
    static void requestQuit();
    static bool quitRequested();

    int language() const;    // 0 English, 1 Chinese
    int versionType() const; // 0 enables update checks
    QApplication* application() const;

    // Releases what the shell set up (the running-copy lock, translators). The application
    // object and the loaded resources stay until the process ends.
    void distory();

    // What initialize found, for diagnostics and tests.
    QString setupPath() const;
    bool resourcesLoaded() const;
    bool styleLoaded() const;
    QStringList pluginFolders() const;

    // The language and version type a set-up file gives; what it lacks comes from the system
    // locale (language) and 0 (version type).
    static void readSetup(const QString& path, int* language, int* versionType);

    // Installs the translators of language (1 Chinese, else English): <appname>_zh_CN or _en from the
    // first of folders (then Qt's translation folder) that has it, and Qt's own qtbase_ of the same
    // language. Chinese needs the program's own translation: without it everything stays English.
    // Sets the default locale to the language used. The translators stay installed while the
    // returned objects live.
    static std::vector<std::unique_ptr<QTranslator>> installTranslators(const QString& appName, int language,
                                                                        const QStringList& folders);

    ~ToolApplicationHull();

private:
    ToolApplicationHull();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zem
