// Writes the rows of the log table to an XML file on a thread of its own. The file is put in place
// only once it is complete.
#pragma once

#include <QString>
#include <QThread>

class QAbstractItemModel;

class CLogWriteThread : public QThread
{
    Q_OBJECT
public:
    // Result codes of signalSendWriteOver.
    enum Result
    {
        OpenFailed = 0,
        Written = 1,
        WriteFailed = 2
    };

    explicit CLogWriteThread(QObject* parent = nullptr);
    ~CLogWriteThread() override; // waits for the thread

    void setPath(const QString& path) { m_path = path; }
    // The model is read, never changed or owned; nothing else may touch it while the thread runs.
    void setModel(QAbstractItemModel* model) { m_model = model; }

    // The element name of a table column: columns 8 to 11 are translated, and fall back to the
    // English name when a translation is no valid XML name.
    static QString elementName(int column);
    // Text without the characters XML 1.0 does not allow (most controls, lone surrogates,
    // U+FFFE and U+FFFF).
    static QString xmlSafeText(const QString& text);
    static bool isXmlName(const QString& name);

signals:
    // reason: why the file could not be saved, in words; empty when it was written.
    void signalSendWriteOver(int result, const QString& reason);

protected:
    void run() override;

private:
    QString m_path;
    QAbstractItemModel* m_model = nullptr;
};
