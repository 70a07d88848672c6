#include "Settings.h"

#include "Diagnostics.h"
#include "kvsystem/AtomicFile.h"
#include "kvsystem/Paths.h"
#include "qrt.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// One lock for the list and every item's texts; recursive so that list operations can read items.
QRT_Mutex& settingsLock()
{
    static QRT_Mutex mutex;
    return mutex;
}

const char* const kKeys[CSettingsManager::KeyCount] = {
    "CaptureSaveType", "CaptureSavePath",     "ClipPackageSize",
    "ClipSavePath",    "DownloadPackageSize", "DownloadSavePath",
};

} // namespace

QString CSettings::GetKey() const
{
    QRT_MutexLocker lock(settingsLock());
    return m_key;
}

QString CSettings::GetValue() const
{
    QRT_MutexLocker lock(settingsLock());
    return m_value;
}

void CSettings::SetKey(QString key)
{
    QRT_MutexLocker lock(settingsLock());
    m_key = std::move(key);
}

void CSettings::SetValue(QString value)
{
    QRT_MutexLocker lock(settingsLock());
    m_value = std::move(value);
}

CSettingsManager* CSettingsManager::instance()
{
    // Made once on first use (the language guards the creation), destroyed at exit.
    static CSettingsManager manager;
    return &manager;
}

CSettingsManager::~CSettingsManager() = default;

QString CSettingsManager::KeyName(int index)
{
    if (index < 0 || index >= KeyCount)
        return QString();
    return QLatin1String(kKeys[index]);
}

std::int64_t CSettingsManager::PackageSizeBytes(const QString& code)
{
    static const std::int64_t MiB = 1024 * 1024;
    static const std::int64_t sizes[] = {32 * MiB,   128 * MiB,  256 * MiB,  512 * MiB,
                                         1024 * MiB, 2048 * MiB, 3072 * MiB, 4096 * MiB};
    if (code.size() == 1 && code[0] >= QLatin1Char('0') && code[0] <= QLatin1Char('7'))
        return sizes[code[0].unicode() - '0'];
    return 1024 * MiB;
}

void CSettingsManager::Adopt(CSettings* item)
{
    if (m_ownedSet.insert(item).second)
        m_owned.emplace_back(item);
}

CSettings* CSettingsManager::GetSetting(int index)
{
    const QString key = KeyName(index);
    if (key.isEmpty())
        return nullptr;
    QRT_MutexLocker lock(settingsLock());
    for (CSettings* item : m_items) {
        if (item->GetKey() == key)
            return item;
    }
    return nullptr;
}

void CSettingsManager::CopyTo(QVector<CSettings*>& items)
{
    QRT_MutexLocker lock(settingsLock());
    items.clear();
    for (int i = 0; i < KeyCount; ++i)
        items.append(GetSetting(i));
}

void CSettingsManager::SetItems(QVector<CSettings*> items)
{
    QRT_MutexLocker lock(settingsLock());
    m_items.clear();
    for (CSettings* item : items) {
        // A missing key comes back as null from CopyTo; it is simply not listed.
        if (!item)
            continue;
        Adopt(item);
        m_items.append(item);
    }
}

bool CSettingsManager::Load(QString path)
{
    QRT_MutexLocker lock(settingsLock());
    m_loadDamaged = false;
    QFile file(kvsys::nativeFilePath(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcDiagnostics) << "No file to read...";
        return false;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() == QLatin1String("Settings"))
            continue;
        // Every element is one item, known key or not: its value is the text of its own Value child
        // (the last one when there are several; empty without one), and everything inside it is
        // consumed here. So a save writes back exactly what was loaded, and an unknown element's
        // children never become items of their own, which would multiply them on every save.
        auto item = std::make_unique<CSettings>();
        item->SetKey(reader.name().toString());
        int depth = 1;
        while (depth > 0 && !reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (depth == 1 && reader.name() == QLatin1String("Value"))
                    item->SetValue(reader.readElementText(QXmlStreamReader::IncludeChildElements));
                else
                    ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        // An item the document ends inside (a cut file) has lost its value: dropped, so the
        // page's default applies instead of an empty text.
        if (reader.hasError())
            break;
        // A new item is owned by nobody yet: no ownership search, so loading stays linear.
        m_items.append(item.get());
        m_ownedSet.insert(item.get());
        m_owned.push_back(std::move(item));
    }
    if (reader.hasError() || file.error() != QFileDevice::NoError) {
        qCDebug(lcDiagnostics) << "Settings file damaged:" << reader.errorString();
        m_loadDamaged = true;
        return false;
    }
    return true;
}

bool CSettingsManager::LoadDamaged() const
{
    QRT_MutexLocker lock(settingsLock());
    return m_loadDamaged;
}

bool CSettingsManager::Save(QString path)
{
    QRT_MutexLocker lock(settingsLock());
    return Save(path, m_items);
}

bool CSettingsManager::Save(QString path, const QVector<CSettings*>& items, QString* failure)
{
    QRT_MutexLocker lock(settingsLock());
    // Written aside and put in place in one step: a full disk leaves the old file as it was.
    kvsys::AtomicFile file(kvsys::nativeFilePath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCDebug(lcDiagnostics) << "Error: cannot write file" << file.failure();
        if (failure)
            *failure = file.failure();
        return false;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Settings"));
    for (const CSettings* item : items) {
        if (!item)
            continue;
        writer.writeStartElement(item->GetKey());
        writer.writeTextElement(QStringLiteral("Value"), item->GetValue());
        writer.writeEndElement();
    }
    // No writeEndDocument: the file ends at the closing root tag, without a line break.
    writer.writeEndElement();
    // commit() also refuses when any write failed, which the stream writer may have swallowed.
    if (writer.hasError() || !file.commit()) {
        qCDebug(lcDiagnostics) << "Error: cannot write file" << file.failure();
        if (failure)
            *failure = file.failure();
        return false;
    }
    return true;
}
