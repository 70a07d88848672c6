/*
 * Looks up the texts for the log's type codes and formats its times. The minor names and the
 * offered codes both start from tableOf, which picks one of four static tables by major code; an
 * unknown major code gives null there and an empty result in the callers. The class keeps no state
 * between calls.
 */
#include "LogTrans.h"

#include <QObject>

#include <algorithm>
#include <iterator>

namespace {

struct LogTypeName
{
    int minor;
    const char* text;
};

#include "LogTypeTables.inc"

struct MajorTable
{
    const LogTypeName* begin;
    const LogTypeName* end;
    const int* offeredBegin;
    const int* offeredEnd;
};

const MajorTable* tableOf(int major)
{
    static const MajorTable tables[] = {
        {std::begin(kAlarmNames), std::end(kAlarmNames), std::begin(kAlarmOffered), std::end(kAlarmOffered)},
        {std::begin(kExceptionNames), std::end(kExceptionNames), std::begin(kExceptionOffered),
         std::end(kExceptionOffered)},
        {std::begin(kOperationNames), std::end(kOperationNames), std::begin(kOperationOffered),
         std::end(kOperationOffered)},
        {std::begin(kInformationNames), std::end(kInformationNames), std::begin(kInformationOffered),
         std::end(kInformationOffered)},
    };
    // Major codes count from 1 and the array from 0: code 4 takes tables[3], while 0 and 5 give
    // null.
    return major >= 1 && major <= 4 ? &tables[major - 1] : nullptr;
}

} // namespace

QString CLogTrans::majorName(int major) const
{
    switch (major) {
    case 1:
        return QObject::tr("Alarm");
    case 2:
        return QObject::tr("Exception");
    case 3:
        return QObject::tr("Operation");
    case 4:
        return QObject::tr("Information");
    default:
        return QString();
    }
}

QString CLogTrans::minorName(int major, int minor) const
{
    const MajorTable* table = tableOf(major);
    if (!table)
        return QString();
    // The binary search needs each name table in ascending order of minor. It stops at the first
    // code not below the one asked for, so an unknown code shows as a different entry or the end.
    const LogTypeName* found = std::lower_bound(
        table->begin, table->end, minor, [](const LogTypeName& name, int code) { return name.minor < code; });
    if (found == table->end || found->minor != minor)
        return QStringLiteral("");
    return QObject::tr(found->text);
}

QString CLogTrans::timeText(const char* time) const
{
    if (!time)
        return QString();
    QString text = QString::asprintf("%s", time);
    // Each position counts the separators already inserted: the month ends at 6 in the bare
    // digits, but at 7 once the first dash is in. The order of these lines therefore matters.
    text.insert(4, QLatin1Char('-'));
    text.insert(7, QLatin1Char('-'));
    text.insert(10, QLatin1Char(' '));
    text.insert(13, QLatin1Char(':'));
    text.insert(16, QLatin1Char(':'));
    return text;
}

QVector<int> CLogTrans::offeredMinors(int major)
{
    const MajorTable* table = tableOf(major);
    if (!table)
        return {};
    return QVector<int>(table->offeredBegin, table->offeredEnd);
}
