/*
 * Turns mapping tables into a flat list of rows, checking each line as it is read. Every line is
 * split at the bars, its path and size are checked, and its kind, arguments and options are
 * separated at blanks. The first mistake ends the whole read with an empty list and a message
 * naming file and line. Kinds and option names are not judged here; that is left to whoever uses
 * the rows.
 */
#include "Table.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

// A single number means a square: "24" gives 24x24, "32x16" gives 32x16. okH starts true because
// the height is not parsed in the short form. On failure *size is left untouched.
bool parseSize(const QString& text, QSize* size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false;
    bool okH = true;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.size() > 1 ? parts.value(1).toInt(&okH) : w;
    if (!okW || !okH || parts.size() > 2 || w <= 0 || h <= 0 || w > 1024 || h > 1024)
        return false;
    *size = QSize(w, h);
    return true;
}

} // namespace

QVector<Row> readTables(const QStringList& files, QString* error)
{
    QVector<Row> rows;
    QSet<QString> seen;
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *error = QStringLiteral("cannot read %1").arg(name);
            // An empty list is also what tables without rows give, so callers must look at the
            // error text to tell the two apart.
            return {};
        }
        QTextStream in(&file);
        in.setCodec("UTF-8");
        int number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++number;
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char('|'));
            auto bad = [&](const QString& why) {
                *error = QStringLiteral("%1:%2: %3").arg(name).arg(number).arg(why);
                return QVector<Row>();
            };
            if (fields.size() < 3 || fields.size() > 4)
                return bad(QStringLiteral("want path | size | kind [args] | [options]"));
            Row row;
            row.file = name;
            row.line = number;
            // Paths may hold blanks inside (a picture name the program spells so); only the ends are trimmed.
            row.path = fields[0].trimmed();
            if (!row.path.startsWith(QLatin1String(":/")) || row.path.endsWith(QLatin1Char('/')))
                return bad(QStringLiteral("path must start with :/ and name a file"));
            if (!row.path.endsWith(QLatin1String(".png")) && !row.path.endsWith(QLatin1String(".gif")))
                return bad(QStringLiteral("only .png and .gif pictures are made"));
            // The set outlives the file loop, so a path repeated in a later table is caught as
            // well.
            if (seen.contains(row.path))
                return bad(QStringLiteral("%1 is listed twice").arg(row.path));
            seen.insert(row.path);
            if (!parseSize(fields[1].trimmed(), &row.size))
                return bad(QStringLiteral("size must be W or WxH, 1..1024"));
            QStringList words =
                fields[2].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (words.isEmpty())
                return bad(QStringLiteral("no kind"));
            row.kind = words.takeFirst();
            row.args = words;
            if (fields.size() == 4) {
                const QStringList options =
                    fields[3].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
                for (const QString& option : options) {
                    const int eq = option.indexOf(QLatin1Char('='));
                    // Rejects both a missing '=' (-1) and an empty key (0). The split is at the
                    // first '=', so "text=a=b" has the value "a=b".
                    if (eq <= 0)
                        return bad(QStringLiteral("option %1 is not key=value").arg(option));
                    // A key repeated in one row keeps its last value, since insert replaces.
                    row.options.insert(option.left(eq), option.mid(eq + 1));
                }
            }
            rows << row;
        }
    }
    return rows;
}
