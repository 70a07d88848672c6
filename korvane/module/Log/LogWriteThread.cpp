/*
 * Saves the log table as XML: run() writes a LogTypes root holding Logs, with one Log element per
 * model row and one child per exported column. The path and the model must be set before the
 * thread starts, as it reads both without a lock. A run reports its outcome through
 * signalSendWriteOver, whether opening fails, writing fails or the file is committed. Element
 * names come from elementName and cell texts pass through xmlSafeText, so that neither a
 * translation nor a log text breaks the document.
 */
#include "LogWriteThread.h"

#include "Diagnostics.h"
#include "kvsystem/AtomicFile.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Shared by elementName and run(), which recognises the column by this name and leaves it out of
// the file.
const char* const kParameterType = "ParameterType";

// Tells whether a code point may open an XML name. Digits, '-' and '.' may not; isNameChar adds
// them for the later places.
bool isNameStart(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Why the file could not be saved, without the path the user just chose.
QString failureReason(const kvsys::AtomicFile& file)
{
    // For a path P, "P: disk full" becomes "disk full". A failure text that does not begin with
    // the path is passed on whole.
    const QString prefix = file.path() + QStringLiteral(": ");
    const QString failure = file.failure();
    return failure.startsWith(prefix) ? failure.mid(prefix.size()) : failure;
}

} // namespace

CLogWriteThread::CLogWriteThread(QObject* parent)
    : QThread(parent)
{
}

CLogWriteThread::~CLogWriteThread()
{
    // A QThread must not be destroyed while it runs, and run() still reads this object's path and
    // model.
    wait();
}

bool CLogWriteThread::isXmlName(const QString& name)
{
    if (xmlSafeText(name) != name) // a lone surrogate or a forbidden character
        return false;
    // Tests whole code points instead of UTF-16 units, so a character above U+FFFF counts as one.
    // The empty check comes before front(), which needs at least one element.
    const QVector<uint> code = name.toUcs4();
    return !code.isEmpty() && isNameStart(code.front()) &&
           std::all_of(code.begin() + 1, code.end(), isNameChar);
}

QString CLogWriteThread::elementName(int column)
{
    static const char* const kNames[] = {"ID",
                                         "OperationTime",
                                         "MajorType",
                                         "MinorType",
                                         "LocalOperator",
                                         "RemoteOperator",
                                         "RemoteHostAddress",
                                         kParameterType,
                                         "ChannelNo",
                                         "DiskNo",
                                         "AlarmInput",
                                         "AlarmOutput"};
    if (column < 0 || column >= int(sizeof kNames / sizeof kNames[0]))
        return QString();
    const QString english = QLatin1String(kNames[column]);
    if (column < 8)
        return english;
    QString translated;
    switch (column) {
    case 8:
        translated = tr("ChannelNo");
        break;
    case 9:
        translated = tr("DiskNo");
        break;
    case 10:
        translated = tr("AlarmInput");
        break;
    default:
        translated = tr("AlarmOutput");
        break;
    }
    // A translation such as "Disk No" fails on its blank, so that element keeps the name DiskNo.
    return isXmlName(translated) ? translated : english;
}

QString CLogWriteThread::xmlSafeText(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole, and the index moves past its second half. A lone half
        // matches neither branch and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(c);
            safe.append(text.at(++i));
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            safe.append(c);
        }
    }
    return safe;
}

void CLogWriteThread::run()
{
    // Resolved once before the loop, so every row uses the same names and the translations are not
    // checked again for each cell.
    QString names[12];
    for (int column = 0; column < 12; ++column)
        names[column] = elementName(column);

    // Written aside and put in place only when complete: a failure leaves no cut file, and a file
    // the user chose to replace stays as it was.
    kvsys::AtomicFile file(m_path);
    // The folder test comes first, so open() is not tried on a folder and the user gets a plain
    // reason.
    if (QFileInfo(m_path).isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QString reason = QFileInfo(m_path).isDir() ? tr("It is a folder.") : failureReason(file);
        qCDebug(lcDiagnostics) << "Error: cannot write file" << m_path << reason;
        emit signalSendWriteOver(OpenFailed, reason);
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("LogTypes"));
    writer.writeStartElement(QStringLiteral("Logs"));
    // Without a model both counts are 0, and the file is still written with an empty Logs element.
    const int rows = m_model ? m_model->rowCount() : 0;
    const int columns = m_model ? m_model->columnCount() : 0;
    // A write error ends the loop early, since the file will not be committed after it.
    for (int row = 0; row < rows && !writer.hasError(); ++row) {
        writer.writeStartElement(QStringLiteral("Log"));
        for (int column = 0; column < columns; ++column) {
            const QString name = column < 12 ? names[column] : QString();
            // Columns past the twelfth have no name and are skipped, so a wider model does not
            // read beyond the array.
            if (name.isEmpty() || name == QLatin1String(kParameterType))
                continue;
            const QString text = m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
            writer.writeTextElement(name, xmlSafeText(text));
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    // The writer stops at its first failed write; commit() refuses after any failed write as well.
    if (writer.hasError() || !file.commit()) {
        const QString reason = failureReason(file);
        qCDebug(lcDiagnostics) << "Error: cannot write file" << m_path << reason;
        emit signalSendWriteOver(WriteFailed, reason);
        return;
    }
    emit signalSendWriteOver(Written, QString());
}
