/*
 * Reads and changes the language number kept in a setting file, in an XML and a JSON form. The XML
 * methods all find their element through one shape check, so reading, testing and writing agree on
 * which files count. The JSON side either turns the file into a record and back, or changes a
 * single key in the parsed object. Nothing is kept between calls: each one opens the path anew,
 * and the writers report a reason through failWith or the save call.
 */
#include "Logic/SettingFile.h"

#include "Utils/XmlNode.h"

#include <kvsystem/AtomicFile.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellinor {
namespace {

// The Value element of the first Translator, null unless Translator holds exactly that one element.
XmlNode languageNode(XmlNode& root, const QString& path)
{
    // The comparison minds letter case: "setup.xml" passes, "setup.XML" does not. Only the text
    // after the last dot counts.
    if (QFileInfo(path).suffix() != QLatin1String("xml"))
        return XmlNode();
    if (!root.LoadFile(path))
        return XmlNode();
    XmlNode translator = root.FirstChild(QStringLiteral("Translator"));
    // Language is tried only when there is no Translator at all; a Translator of the wrong shape
    // is not made good by a Language beside it.
    if (translator.IsNull())
        translator = root.FirstChild(QStringLiteral("Language"));
    if (translator.ChildCount() != 1 || translator.Child(0).NodeName() != QLatin1String("Value"))
        return XmlNode();
    return translator.FirstChild(QStringLiteral("Value"));
}

} // namespace

int XmlSettingFile::ReadLanguage(const QString& path) const
{
    XmlNode root;
    const XmlNode value = languageNode(root, path);
    // Text that is no decimal number also gives 0, so 0 alone does not tell a missing element from
    // a bad one.
    return value.IsNull() ? 0 : value.GetText().toInt(nullptr, 10);
}

bool XmlSettingFile::HasLanguage(const QString& path) const
{
    XmlNode root;
    // Only the shape is tested: a Value holding "abc" is true here while ReadLanguage gives 0 for
    // it.
    return !languageNode(root, path).IsNull();
}

namespace {

// Returns false in every case so that callers can report and leave in one statement; failure may
// be null.
bool failWith(QString* failure, const QString& why)
{
    if (failure)
        *failure = why;
    return false;
}

} // namespace

bool XmlSettingFile::WriteLanguage(const QString& path, int language, QString* failure) const
{
    // languageNode loads the file into this root, and the same root is saved below once the value
    // in it has been changed.
    XmlNode root;
    XmlNode value = languageNode(root, path);
    if (value.IsNull() || !value.SetText(QString::number(language)))
        return failWith(failure, path + QStringLiteral(": no language element to write"));
    return root.Save(path, failure);
}

JsonSettingData JsonSettingFile::Read(const QString& path) const
{
    JsonSettingData data;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return data;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (document.isNull() || error.error != QJsonParseError::NoError)
        return data;
    // A document holding an array gives an empty object here, so each field falls back to 0, empty
    // text or an empty list.
    const QJsonObject object = document.object();
    data.appVersion = object.value(QStringLiteral("appVersion")).toString();
    // toInt does not convert text: "appLanguage": "5" reads as 0, "appLanguage": 5 as 5.
    data.appLanguage = object.value(QStringLiteral("appLanguage")).toInt();
    data.appType = object.value(QStringLiteral("appType")).toInt();
    data.appSkin = object.value(QStringLiteral("appSkin")).toInt();
    data.ignoreVersion = object.value(QStringLiteral("ignoreVersion")).toString();
    // An element that is no object is not skipped; it adds the pair 0 and empty text.
    for (const QJsonValue& server : object.value(QStringLiteral("upgradeServer")).toArray()) {
        const QJsonObject pair = server.toObject();
        data.upgradeServer.emplace_back(pair.value(QStringLiteral("appLanguage")).toInt(),
                                        pair.value(QStringLiteral("url")).toString());
    }
    return data;
}

bool JsonSettingFile::WriteLanguage(const QString& path, int language, QString* failure) const
{
    if (!QFileInfo::exists(path)) {
        JsonSettingData data;
        data.appLanguage = language;
        return Write(path, data, failure);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(failure, path + QStringLiteral(": ") + file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // Checked before the insert: going on with broken text or an array would replace the content
    // with an object holding appLanguage alone.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("Setting file %s left as it is: %s", qPrintable(path), qPrintable(error.errorString()));
        return true;
    }
    // The parsed object is changed, not a JsonSettingData, so keys the record does not know
    // survive: {"appLanguage":1,"x":2} with language 3 becomes {"appLanguage":3,"x":2}.
    QJsonObject object = document.object();
    object.insert(QStringLiteral("appLanguage"), language);
    return kvsys::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), failure,
                                      kvsys::AtomicFile::WriteProtected::Replace);
}

bool JsonSettingFile::Write(const QString& path, const JsonSettingData& data, QString* failure) const
{
    QJsonArray servers;
    for (const auto& server : data.upgradeServer)
        servers.append(QJsonObject{{QStringLiteral("appLanguage"), server.first},
                                   {QStringLiteral("url"), server.second}});
    // Only these six keys are written, so any other key of an existing file is lost. WriteLanguage
    // therefore comes here only when there is no file yet.
    const QJsonObject object{
        {QStringLiteral("appVersion"), data.appVersion},
        {QStringLiteral("appLanguage"), data.appLanguage},
        {QStringLiteral("appType"), data.appType},
        {QStringLiteral("appSkin"), data.appSkin},
        {QStringLiteral("ignoreVersion"), data.ignoreVersion},
        {QStringLiteral("upgradeServer"), servers},
    };
    return kvsys::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), failure,
                                      kvsys::AtomicFile::WriteProtected::Replace);
}

} // namespace pellinor
