// A DOM element together with the document it belongs to: the few reading and writing steps that the
// configuration and setting files need.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace pellinor {

class XmlNode
{
public:
    XmlNode() = default;
    XmlNode(const QDomElement& element, const QDomDocument& document);

    // False for a null path or a file that cannot be opened; true otherwise, also when parsing failed
    // (the node is then null).
    [[nodiscard]] bool LoadFile(const QString& path);
    bool IsNull() const { return m_element.isNull(); }

    // Child elements only; 0 for a null node.
    int ChildCount() const;
    // The n-th child element (from 0), null when there is none.
    XmlNode Child(int n) const;
    // The first descendant element with that tag in document order, null when none.
    XmlNode FirstChild(const QString& tag) const;
    QString NodeName() const;
    // Data of the first child text node, empty when none.
    QString GetText() const;
    // Replaces the first child text node's data, or appends a text node; false for a null node.
    [[nodiscard]] bool SetText(const QString& text);
    // Writes the whole document in the encoding its XML declaration names (UTF-8 when none), replacing
    // the file atomically; false (the old file kept, *failure saying why) when it cannot be written.
    [[nodiscard]] bool Save(const QString& path, QString* failure = nullptr) const;

    const QDomElement& Element() const { return m_element; }
    const QDomDocument& Document() const { return m_document; }

private:
    QDomElement m_element;
    QDomDocument m_document;
};

} // namespace pellinor
