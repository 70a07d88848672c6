// Device-log fixtures: kvgen disk images with log records, reached through a volume table.
#pragma once

#include "RunKvgen.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardItem>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace logfixture {

// Translates the texts it holds, as a translation file of the program would.
class MapTranslator : public QTranslator
{
public:
    QMap<QByteArray, QString> texts; // "context|source" -> text
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return texts.value(QByteArray(context) + '|' + source);
    }
};

// Writes a disk image with the given log options (--log, --logs, --log-mix ...). False when kvgen failed.
inline bool writeLogDisk(const QString& image, const QStringList& logOptions, QByteArray* manifest = nullptr)
{
    return testsupport::runKvgen(QStringList{"disk", "--out", image} + logOptions, manifest);
}

// Makes a volume table with the images as disks 0, 1, ... and puts it in force.
inline bool useDisks(const QString& tablePath, const QStringList& images)
{
    QFile file(tablePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int i = 0; i < images.size(); ++i)
        file.write(QStringLiteral("disk %1 \"%2\"\n").arg(i).arg(images[i]).toLocal8Bit());
    file.close();
    qputenv("KORVANE_VOLUMES", QFile::encodeName(tablePath));
    return true;
}

// The texts of rows of items, one QStringList per row.
inline QList<QStringList> texts(const QList<QList<QStandardItem*>>& rows)
{
    QList<QStringList> out;
    for (const QList<QStandardItem*>& row : rows) {
        QStringList line;
        for (const QStandardItem* item : row)
            line << item->text();
        out << line;
    }
    return out;
}

inline void release(QList<QList<QStandardItem*>>& rows)
{
    for (QList<QStandardItem*>& row : rows)
        qDeleteAll(row);
    rows.clear();
}

} // namespace logfixture
