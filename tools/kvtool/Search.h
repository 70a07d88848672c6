// The record search as the subcommands run it: the search panel's SearchThread, waited for.
#pragma once

#include "EngineRecords.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

namespace kvtool {

// Local times on the command line and in the output.
constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Searches the disks over the range (mode -1 detects each disk, 0 backup tree, 1 recorder disk) and
// returns every result in order; the caller frees them with freeResults.
QVector<SearchCondition*> runSearch(const QStringList& disks, int mode, const QDateTime& from, const QDateTime& to);
void freeResults(const QVector<SearchCondition*>& results);

} // namespace kvtool
