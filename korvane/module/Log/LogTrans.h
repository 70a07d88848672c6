// Names of the device log's type codes and the log time as shown in the log table.
#pragma once

#include <QString>
#include <QVector>

class CLogTrans
{
public:
    CLogTrans() = default;
    virtual ~CLogTrans() = default;

    // "Alarm", "Exception", "Operation", "Information" for 1 to 4 (translated); empty otherwise.
    QString majorName(int major) const;
    // The translated name of a minor code under its major code; empty when it has none.
    QString minorName(int major, int minor) const;
    // "YYYYMMDDhhmmss" as "YYYY-MM-DD hh:mm:ss"; a null pointer gives an empty text. Shorter texts
    // are padded with blanks up to each insert position.
    QString timeText(const char* time) const;

    // The minor codes that the log page offers under a major code (1 to 4), in the page's order;
    // empty for any other major code.
    static QVector<int> offeredMinors(int major);
};
