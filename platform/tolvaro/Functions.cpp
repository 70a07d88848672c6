#include "tolvaro/Functions.h"
#include "tolvaro/GenericDS.h"
#include "tolvaro/TestSeam.h"

#include "kvsystem/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QTextStream>
#include <QWidget>
#include <QXmlStreamReader>

namespace zemui {

bool CanWriteInto(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kv-write-probe-XXXXXX")));
    return probe.open();
}

namespace {

// True when the bytes are well-formed XML (a strict reader, which refuses characters XML cannot
// carry) and load as a document with that root.
bool readsBack(const QByteArray& bytes, const QString& rootName)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return false;
    QDomDocument document;
    return document.setContent(bytes) && document.documentElement().tagName() == rootName;
}

} // namespace

QString GetTargetFolder()
{
    const QString programFolder = tolvaro::TestSeam::programFolder();
    if (!tolvaro::TestSeam::isProgramFolderReadOnly() && CanWriteInto(programFolder))
        return QDir(programFolder).absolutePath() + QLatin1Char('/');
    // An installed program's folder is not the user's to write: one per-user folder instead.
    QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (userFolder.isEmpty())
        userFolder = QDir::homePath() + QStringLiteral("/.config/Korvane");
    QDir().mkpath(userFolder);
    return QDir(userFolder).absolutePath() + QLatin1Char('/');
}

QString GetTargetPathFile(const QString& fileName)
{
    const QString path = GetTargetFolder() + fileName;
    // In the per-user folder, a file the program ships (Upgrade.xml, a first Settings.xml) is
    // copied over on first use, so reading and writing both go to that one copy.
    const QString shipped = QDir(tolvaro::TestSeam::programFolder()).absoluteFilePath(fileName);
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(shipped).absoluteFilePath() &&
        !QFileInfo::exists(path) && QFileInfo(shipped).isFile()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (QFile::copy(shipped, path))
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                            QFileDevice::WriteOwner);
    }
    return path;
}

QString ConvertToUnicode(const char* text, QTextCodec* codec)
{
    if (!text)
        return QString();
    if (!codec)
        codec = QTextCodec::codecForLocale();
    return codec ? codec->toUnicode(text) : QString::fromLocal8Bit(text);
}

QWidget* GetIndependentWindow(QWidget* widget, QWidget* stopAt)
{
    QWidget* current = widget;
    while (current && !current->isWindow() && current != stopAt && current->parentWidget())
        current = current->parentWidget();
    return current;
}

// ---- GenericDS

GenericDS::GenericDS() = default;
GenericDS::~GenericDS() = default;
GenericDS::GenericDS(const GenericDS& other) = default;
GenericDS& GenericDS::operator=(const GenericDS& other) = default;

bool GenericDS::loadXML(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return adopt(nullptr);
    auto document = std::make_shared<QDomDocument>();
    return adopt(document->setContent(&file) ? document : nullptr);
}

bool GenericDS::loadXMLText(const QString& text)
{
    auto document = std::make_shared<QDomDocument>();
    return adopt(document->setContent(text) ? document : nullptr);
}

bool GenericDS::adopt(std::shared_ptr<QDomDocument> document)
{
    m_document = std::move(document);
    m_element = m_document ? m_document->documentElement() : QDomElement();
    return m_document != nullptr;
}

GenericDS GenericDS::GetChildByName(const QString& name) const
{
    GenericDS child;
    if (isNull())
        return child;
    const QDomElement element = m_element.firstChildElement(name);
    if (element.isNull())
        return child;
    child.m_document = m_document;
    child.m_element = element;
    return child;
}

bool GenericDS::isNull() const
{
    return !m_document || m_element.isNull();
}

QString GenericDS::name() const
{
    return isNull() ? QString() : m_element.tagName();
}

QString GenericDS::GetValue() const
{
    return isNull() ? QString() : m_element.text();
}

bool GenericDS::SetValue(const QString& text)
{
    if (isNull())
        return false;
    // The element's text nodes give way to one new text; child elements stay.
    QDomNode node = m_element.firstChild();
    while (!node.isNull()) {
        QDomNode next = node.nextSibling();
        if (node.isText() || node.isCDATASection())
            m_element.removeChild(node);
        node = next;
    }
    m_element.insertBefore(m_document->createTextNode(text), m_element.firstChild());
    return true;
}

bool GenericDS::SaveXML(const QString& path, QString* failure) const
{
    const auto fail = [&](const QString& why) {
        if (failure)
            *failure = path + QStringLiteral(": ") + why;
        return false;
    };
    if (!m_document || m_document->isNull())
        return fail(QStringLiteral("no document to write"));
    // Our own declaration, in the encoding really written: the document's first "xml" instruction is
    // left out, whatever it announced or however its values are quoted.
    QByteArray bytes;
    {
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        stream.setCodec("UTF-8");
        m_document->save(stream, 4, QDomNode::EncodingFromTextStream);
    }
    // What could not be read back (a text with characters XML cannot carry, a stray instruction)
    // is never put in place of a good file.
    if (!readsBack(bytes, m_document->documentElement().tagName()))
        return fail(QStringLiteral("the document would not read back as written"));
    return kvsys::writeFileAtomically(path, bytes, failure);
}

QString GenericDS::toString() const
{
    return m_document ? m_document->toString(4) : QString();
}

} // namespace zemui
