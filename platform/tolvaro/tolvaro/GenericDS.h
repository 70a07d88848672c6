// A small XML document over QDom: load a file, walk to child elements by name, read and change
// their text, save. A child that does not exist gives a null document, on which every call is a
// harmless no-op.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

namespace zemui {

class GenericDS
{
public:
    GenericDS();
    ~GenericDS();
    GenericDS(const GenericDS& other);
    GenericDS& operator=(const GenericDS& other);

    // Reads the file; false (and an empty document) when it cannot be read or is no well-formed XML.
    [[nodiscard]] bool loadXML(const QString& path);
    [[nodiscard]] bool loadXMLText(const QString& text);
    // The first child element of that name, or a null document.
    GenericDS GetChildByName(const QString& name) const;
    bool isNull() const;
    QString name() const;
    // The element's text; empty for a null document.
    QString GetValue() const;
    // Replaces the element's text; false (and nothing changed) on a null document.
    [[nodiscard]] bool SetValue(const QString& text);
    // Writes the whole document to the file in UTF-8 under a declaration of its own, replacing the
    // file in one step, so a failed write never leaves a half-written file. False (and the file
    // untouched) when nothing could be written or the bytes would not read back as a document;
    // *failure (when given) then says why.
    [[nodiscard]] bool SaveXML(const QString& path, QString* failure = nullptr) const;
    QString toString() const;

private:
    // Takes the document (null after a failed load) and its root; true for a document.
    bool adopt(std::shared_ptr<QDomDocument> document);

    std::shared_ptr<QDomDocument> m_document; // shared by a document and its children
    QDomElement m_element;                    // the root for a loaded document
};

} // namespace zemui
