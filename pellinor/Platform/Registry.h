// The registry as one INI file per key under the user's config folder. A key is named by its
// Windows path ("HKEY_CURRENT_USER\\SOFTWARE\\...\\Uninstall\\{GUID}"); its sub-keys live in a folder
// beside its file. Files are replaced through the atomic writer: a failed write keeps the old one.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace pellinor {
namespace platform {

// The folder holding every key's file.
QString RegistryRoot();

class RegistryKey
{
public:
    explicit RegistryKey(const QString& windowsPath);

    // False for a path with an empty, "." or ".." part or a part with '/' or a control character
    // (NUL included): such a key is never read, written or cleared.
    bool isValid() const { return m_valid; }
    QString filePath() const { return m_file; }

    // Every value of the key and its sub-keys (sub-key values as "Sub/Name").
    QStringList allKeys() const;
    QVariant value(const QString& name) const;
    [[nodiscard]] bool setValue(const QString& name, const QString& value);
    // Removes every value and sub-key.
    [[nodiscard]] bool clear();

private:
    bool m_valid = false;
    QString m_file;   // <root>/<parts...>.ini
    QString m_folder; // <root>/<parts...>/ (sub-keys)
};

} // namespace platform
} // namespace pellinor
