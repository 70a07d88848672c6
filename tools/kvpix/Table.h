// The mapping table of kvpix: one picture per row.
//   <resource path> | <W>[x<H>] | <kind> [args] | [key=value ...]
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

struct Row
{
    QString file;
    int line = 0;
    QString path;
    QSize size;
    QString kind;
    QStringList args;
    QHash<QString, QString> options;

    bool has(const char* key) const { return options.contains(QLatin1String(key)); }
    QString text(const char* key, const QString& fallback = QString()) const
    {
        return options.value(QLatin1String(key), fallback);
    }
    qreal number(const char* key, qreal fallback) const
    {
        bool ok = false;
        const qreal value = text(key).toDouble(&ok);
        return ok ? value : fallback;
    }
    // Colours as #rrggbb or #aarrggbb.
    QColor colour(const char* key, const QColor& fallback = QColor()) const
    {
        const QColor value(text(key));
        return value.isValid() ? value : fallback;
    }
};

// Reads every table in order; a path given twice or a malformed row is an error (message set).
QVector<Row> readTables(const QStringList& files, QString* error);
