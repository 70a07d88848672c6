/*
 * Loads, walks, edits and saves XML through Qt's DOM handles. These handles share one tree, so
 * text set through a node from Child or FirstChild changes the document that LoadFile parsed. A
 * found node also carries that document, and Save on it writes the whole tree, not just its
 * element. A lookup that finds nothing gives a null node, whose reads are empty and whose SetText
 * fails.
 */
#include "Utils/XmlNode.h"

#include <kvsystem/AtomicFile.h>

#include <QDomNodeList>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

namespace pellinor {

XmlNode::XmlNode(const QDomElement& element, const QDomDocument& document)
    : m_element(element)
    , m_document(document)
{
}

bool XmlNode::LoadFile(const QString& path)
{
    if (path.isNull())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QDomDocument document;
    // A parse failure still replaces the old content, with an empty document; a file that cannot
    // be opened leaves it as it was.
    if (!document.setContent(&file))
        document = QDomDocument();
    file.close();
    m_document = document;
    m_element = m_document.documentElement();
    return true;
}

int XmlNode::ChildCount() const
{
    int count = 0;
    for (QDomElement child = m_element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        ++count;
    return count;
}

XmlNode XmlNode::Child(int n) const
{
    if (n < 0)
        return XmlNode();
    int index = 0;
    for (QDomElement child = m_element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Text and comments between elements are not counted: in <a>x<b/><c/></a>, Child(1) passes
        // b at index 0 and returns c.
        if (index++ == n)
            return XmlNode(child, m_document);
    }
    return XmlNode();
}

XmlNode XmlNode::FirstChild(const QString& tag) const
{
    if (m_element.isNull() || !m_element.hasChildNodes())
        return XmlNode();
    // This searches all levels, so a match nested in an earlier child comes before a later direct
    // child.
    const QDomNodeList found = m_element.elementsByTagName(tag);
    if (found.isEmpty())
        return XmlNode();
    return XmlNode(found.item(0).toElement(), m_document);
}

QString XmlNode::NodeName() const
{
    return m_element.tagName();
}

QString XmlNode::GetText() const
{
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return child.toText().data();
    }
    return QString();
}

bool XmlNode::SetText(const QString& text)
{
    if (m_element.isNull())
        return false;
    // Just the first text node changes: setting "z" on <a>x<b/>y</a> gives <a>z<b/>y</a>.
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText()) {
            child.toText().setData(text);
            return true;
        }
    }
    m_element.appendChild(m_document.createTextNode(text));
    return true;
}

namespace {

// The document's XML declaration: a first child that is the processing instruction named exactly
// "xml" (a name that merely starts so, "xml-stylesheet", is an ordinary instruction).
bool isDeclaration(const QDomNode& node)
{
    return node.isProcessingInstruction() && node.toProcessingInstruction().target() == QLatin1String("xml");
}

// The codec the declaration names, UTF-8 when it names none or one that is not known.
QTextCodec* declaredCodec(const QDomDocument& document)
{
    const QDomNode first = document.firstChild();
    if (isDeclaration(first)) {
        static const QRegularExpression encoding(
            QStringLiteral("encoding\\s*=\\s*(?:\"([A-Za-z][A-Za-z0-9._-]*)\"|'([A-Za-z][A-Za-z0-9._-]*)')"));
        const QRegularExpressionMatch match = encoding.match(first.toProcessingInstruction().data());
        if (match.hasMatch()) {
            // Only the group for the quote style in use is filled: encoding='GBK' leaves group 1
            // empty and puts GBK in group 2.
            const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            if (QTextCodec* codec = QTextCodec::codecForName(name.toLatin1()))
                return codec;
        }
    }
    return QTextCodec::codecForName("UTF-8");
}

QString elementText(const QDomElement& element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 0);
    return text;
}

} // namespace

// Builds the whole document in memory, parses it again as a check and only then touches the file,
// so a failure in the first two steps leaves the file alone.
bool XmlNode::Save(const QString& path, QString* failure) const
{
    const auto fail = [failure, &path](const QString& why) {
        if (failure)
            *failure = path + QStringLiteral(": ") + why;
        return false;
    };
    // The saver writes its own declaration, naming the encoding it really writes in: a loaded
    // declaration can carry quotes or names that would not read back once re-quoted.
    QTextCodec* codec = declaredCodec(m_document);
    QByteArray bytes;
    {
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        stream.setCodec(codec);
        stream << "<?xml version=\"1.0\" encoding=\"" << QString::fromLatin1(codec->name()) << "\"?>\n";
        // The document type goes out here, ahead of the other top-level nodes, and the loop skips
        // it so that it is not written twice.
        const QDomDocumentType type = m_document.doctype();
        if (!type.isNull() && !type.name().isEmpty())
            type.save(stream, 0);
        for (QDomNode node = m_document.firstChild(); !node.isNull(); node = node.nextSibling()) {
            // Its replacement is already written, and a second declaration would make the XML
            // malformed.
            if (node == m_document.firstChild() && isDeclaration(node))
                continue;
            if (node.isDocumentType())
                continue;
            node.save(stream, 0);
        }
        // Pushes buffered text into bytes, so that the status covers it and the check below sees
        // all of it.
        stream.flush();
        if (stream.status() != QTextStream::Ok)
            return fail(QStringLiteral("the document cannot be written out"));
    }
    // Bytes that do not read back as the same document are never committed.
    QDomDocument check;
    // Only the root elements are compared; comments and instructions outside them just have to
    // parse.
    if (!check.setContent(bytes) || elementText(check.documentElement()) != elementText(m_document.documentElement()))
        return fail(QStringLiteral("the text would not read back in its declared encoding"));
    return kvsys::writeFileAtomically(path, bytes, failure, kvsys::AtomicFile::WriteProtected::Replace);
}

} // namespace pellinor
