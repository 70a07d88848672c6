// Reading the record tree and play tasks in tests: rows as indented text, rows by path.
#pragma once

#include "EngineRecords.h"
#include "PlayBackPage/RecordTree.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QVector>

namespace treehelpers {

// Rows as indented lines: kind and text.
inline QStringList outline(const QAbstractItemModel& model, const QModelIndex& parent = {}, int depth = 0)
{
    QStringList lines;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex row = model.index(i, 0, parent);
        lines << QString(depth * 2, ' ') + row.data(RowKindRole).toString() + ' ' + row.data().toString();
        lines << outline(model, row, depth + 1);
    }
    return lines;
}

// The row reached by display texts joined with "/" (the first match on each level).
inline QModelIndex findRow(const QAbstractItemModel& model, const QString& path)
{
    QModelIndex row;
    for (const QString& text : path.split('/')) {
        const QModelIndexList hits =
            model.match(model.index(0, 0, row), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (hits.isEmpty())
            return {};
        row = hits.first();
    }
    return row;
}

// Every row, depth first.
inline QModelIndexList allRows(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QModelIndexList rows;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        rows << model.index(i, 0, parent);
        rows << allRows(model, rows.last());
    }
    return rows;
}

// The last part of a file name, after "\" or "/".
inline QString baseName(const std::string& name)
{
    return QString::fromLocal8Bit(name.c_str()).section(QRegExp("[\\\\/]"), -1);
}

// "disk/device/channel:file,file" per task.
inline QStringList describe(const QVector<SearchCondition*>& tasks)
{
    QStringList lines;
    for (const SearchCondition* t : tasks) {
        QStringList files;
        for (const ZEM_KVN::CSingleFile* f : t->m_files)
            files << baseName(f->m_fileName);
        lines << QStringLiteral("%1/%2/%3:%4")
                     .arg(t->m_diskText, t->m_deviceText)
                     .arg(t->m_channel.m_number)
                     .arg(files.join(','));
    }
    return lines;
}

} // namespace treehelpers
