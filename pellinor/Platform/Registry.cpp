#include "Platform/Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace pellinor {
namespace platform {

QString RegistryRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pellinor/registry");
}

namespace {

// A part that cannot name a folder of its own: a file name cut at a NUL, or one a listing cannot
// walk back to, would make the key another key's folder.
bool isKeyPart(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
        part.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

RegistryKey::RegistryKey(const QString& windowsPath)
{
    const QStringList parts = windowsPath.split(QLatin1Char('\\'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (!isKeyPart(part))
            return;
    }
    m_folder = RegistryRoot() + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    m_file = m_folder + QStringLiteral(".ini");
    m_valid = true;
}

QStringList RegistryKey::allKeys() const
{
    QStringList keys;
    if (!m_valid)
        return keys;
    if (QFileInfo(m_file).isFile())
        keys += QSettings(m_file, QSettings::IniFormat).allKeys();
    QDirIterator it(m_folder, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    const QDir folder(m_folder);
    while (it.hasNext()) {
        const QString file = it.next();
        QString prefix = folder.relativeFilePath(file);
        prefix.chop(4);
        for (const QString& key : QSettings(file, QSettings::IniFormat).allKeys())
            keys += prefix + QLatin1Char('/') + key;
    }
    return keys;
}

QVariant RegistryKey::value(const QString& name) const
{
    if (!m_valid || !QFileInfo(m_file).isFile())
        return QVariant();
    return QSettings(m_file, QSettings::IniFormat).value(name);
}

bool RegistryKey::setValue(const QString& name, const QString& value)
{
    if (!m_valid || name.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return false;
    // QSettings writes the INI file through a temporary file renamed over it.
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(name, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool RegistryKey::clear()
{
    if (!m_valid)
        return false;
    bool ok = true;
    if (QFileInfo::exists(m_file))
        ok = QFile::remove(m_file);
    if (QFileInfo(m_folder).isDir())
        ok = QDir(m_folder).removeRecursively() && ok;
    return ok;
}

} // namespace platform
} // namespace pellinor
