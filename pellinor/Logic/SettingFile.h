// The installed client's own setting file: the installer touches only its language.
#pragma once

#include "Logic/Singleton.h"

#include <QString>

#include <utility>
#include <vector>

namespace pellinor {

struct JsonSettingData
{
    QString appVersion;
    QString ignoreVersion;
    int appLanguage = 0;
    int appSkin = 0;
    int appType = 0;
    std::vector<std::pair<int, QString>> upgradeServer; // language, URL
};

class XmlSettingFile : public Base::CSingleton<XmlSettingFile>
{
public:
    XmlSettingFile() = default;
    // The language of <Translator><Value>n</Value></Translator> (<Language> in a file without
    // <Translator>, as the program's own setup file names it); 0 when it cannot be found.
    int ReadLanguage(const QString& path) const;
    // The file is named "*.xml" and has that shape (so WriteLanguage would write).
    bool HasLanguage(const QString& path) const;
    // Writes the language when the file has that shape; true when written. False (the old file kept,
    // *failure saying why) when it has not that shape or cannot be written.
    [[nodiscard]] bool WriteLanguage(const QString& path, int language, QString* failure = nullptr) const;
};

class JsonSettingFile : public Base::CSingleton<JsonSettingFile>
{
public:
    JsonSettingFile() = default;
    // Defaults where the file, a key or the whole document is missing or unreadable.
    JsonSettingData Read(const QString& path) const;
    // Replaces the file's content with the record (atomically); false (the old file kept, *failure
    // saying why) when it cannot be written.
    [[nodiscard]] bool Write(const QString& path, const JsonSettingData& data,
                             QString* failure = nullptr) const;
    // Sets appLanguage and keeps every other key; a missing file is made from a new record. A file
    // that does not hold a JSON object is left alone (true: nothing of it is the installer's).
    [[nodiscard]] bool WriteLanguage(const QString& path, int language, QString* failure = nullptr) const;
};

} // namespace pellinor
