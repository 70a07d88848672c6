// The six user settings, kept as key and value items by one process-wide manager and stored in
// Settings.xml.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

// One item. Its texts are read and written under the process-wide settings lock.
class CSettings
{
public:
    CSettings() = default;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;
    virtual ~CSettings() = default;

    QString GetKey() const;
    QString GetValue() const;
    void SetKey(QString key);
    void SetValue(QString value);

private:
    QString m_key;
    QString m_value;
};

class CSettingsManager
{
public:
    enum Index : int
    {
        CaptureSaveType = 0,
        CaptureSavePath = 1,
        ClipPackageSize = 2,
        ClipSavePath = 3,
        DownloadPackageSize = 4,
        DownloadSavePath = 5,
        KeyCount = 6,
    };

    static CSettingsManager* instance();

    // "CaptureSaveType" .. "DownloadSavePath" for 0..5, else empty.
    static QString KeyName(int index);
    // Bytes of a package-size code: "0".."7" are 32 MiB, 128 MiB, 256 MiB, 512 MiB, 1, 2, 3, 4 GiB;
    // anything else 1 GiB.
    static std::int64_t PackageSizeBytes(const QString& code);

    // The first item whose key is KeyName(index); null when there is none.
    CSettings* GetSetting(int index);
    // Six entries: entry i is the item of key i, or null. The manager's own items, not copies.
    void CopyTo(QVector<CSettings*>& items);
    // The list becomes the given items, in that order. Dropped items stay alive until exit, so a
    // pointer once handed out stays valid.
    void SetItems(QVector<CSettings*> items);
    // Appends the items of a settings file, one per element under the root, each with the text of
    // its Value child. False when it cannot be opened or is damaged (not well-formed, cut short):
    // the items before the damage are kept, the one it cuts is dropped, and LoadDamaged() is true
    // until the next Load.
    [[nodiscard]] bool Load(QString path);
    bool LoadDamaged() const;
    // Writes the list to a settings file, replacing it in one step: false when it cannot be written
    // completely, and the old file then stays as it was.
    [[nodiscard]] bool Save(QString path);
    // The same with the given items (null entries left out) in place of the list, which stays as it
    // is: a page takes its edits over only once they are on disk. *failure (when given) says why not.
    [[nodiscard]] bool Save(QString path, const QVector<CSettings*>& items, QString* failure = nullptr);

    CSettingsManager(const CSettingsManager&) = delete;
    CSettingsManager& operator=(const CSettingsManager&) = delete;
    ~CSettingsManager();

private:
    CSettingsManager() = default;
    void Adopt(CSettings* item);

    QVector<CSettings*> m_items;
    bool m_loadDamaged = false;
    std::vector<std::unique_ptr<CSettings>> m_owned; // every item ever listed
    std::unordered_set<CSettings*> m_ownedSet;      // the same, for a constant-time ownership test
};
