// Shared by the two package tests: one home under the build folder that the install test makes and
// the uninstall test (run after it) works in, and a list of what lies in it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace packagetest {

inline QString home()
{
    return QStringLiteral(KV_PACKAGE_HOME);
}

// Points HOME and the XDG folders at home(); `fresh` empties it first. Call before QApplication exists.
inline void useHome(bool fresh)
{
    if (fresh)
        QDir(home()).removeRecursively();
    const auto set = [](const char* name, const char* sub) {
        const QString path = home() + "/" + QString::fromLatin1(sub);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CACHE_HOME", "home/.cache");
}

inline QString userHome()
{
    return home() + QStringLiteral("/home");
}

inline QString installDir()
{
    return userHome() + QStringLiteral("/Programs/Korvane");
}

// Every file and link under the user's home, relative to it, sorted.
inline QStringList homeFiles()
{
    QStringList files;
    QDirIterator it(userHome(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(userHome()).relativeFilePath(it.next());
    files.sort();
    return files;
}

inline QString beforeListPath()
{
    return home() + QStringLiteral("/before-install.txt");
}

inline bool writeList(const QString& path, const QStringList& list)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(list.join(QLatin1Char('\n')).toUtf8()) >= 0;
}

inline QStringList readList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace packagetest
