// Shared by the package tests: a home of the test's own (a temporary folder) for each install, a user
// file in the folder chosen for the install, another copy of the program running elsewhere, and a list
// of what lies in the home.
#pragma once

#include "../installer/InstallerFixture.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace packagetest {

// A fresh home: HOME and the XDG folders point into a new temporary folder, so every run (also a
// repeated one) starts from nothing and leaves nothing behind.
class Home
{
public:
    Home()
        : m_dir(QDir::tempPath() + QStringLiteral("/kv-package-XXXXXX"))
    {
        installertest::useHomeIn(m_dir.path());
    }
    bool isValid() const { return m_dir.isValid(); }
    QString userHome() const { return m_dir.path() + QStringLiteral("/home"); }
    // The folder chosen for the install, which already holds a file of the user's.
    QString programs() const { return userHome() + QStringLiteral("/Programs"); }
    QString userFile() const { return programs() + QStringLiteral("/notes.txt"); }
    QString installDir() const { return programs() + QStringLiteral("/Korvane"); }

    // Every file and link under the home, relative to it, sorted.
    QStringList files() const
    {
        QStringList files;
        QDirIterator it(userHome(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(userHome()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

private:
    QTemporaryDir m_dir;
};

inline bool writeUserFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readUserFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program named like the client (a copy of sleep) running from another folder for as long as this
// lives: it is not the installed client, and must not stop an install or uninstall.
class OtherCopy
{
public:
    explicit OtherCopy(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        const QString program = folder + QLatin1Char('/') + name;
        QFile::remove(program);
        if (QFile::copy(QStringLiteral("/bin/sleep"), program)) {
            m_process.start(program, {QStringLiteral("300")});
            m_process.waitForStarted(30000);
        }
    }
    ~OtherCopy()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

} // namespace packagetest
