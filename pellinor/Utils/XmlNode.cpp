#include "Utils/XmlNode.h"

#include <QDomNodeList>
#include <QFile>
#include <QSaveFile>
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
        if (index++ == n)
            return XmlNode(child, m_document);
    }
    return XmlNode();
}

XmlNode XmlNode::FirstChild(const QString& tag) const
{
    if (m_element.isNull() || !m_element.hasChildNodes())
        return XmlNode();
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
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText()) {
            child.toText().setData(text);
            return true;
        }
    }
    m_element.appendChild(m_document.createTextNode(text));
    return true;
}

bool XmlNode::Save(const QString& path) const
{
    // Written beside and renamed over the file, so a crash mid-write leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("GB2312"));
    // EncodingFromDocument switches the stream to the declaration's encoding (UTF-8 when none).
    m_document.save(stream, 0, QDomNode::EncodingFromDocument);
    stream.flush();
    return stream.status() == QTextStream::Ok && file.commit();
}

} // namespace pellinor
