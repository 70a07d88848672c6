// The install folder's guards and its list: which folder an install may go into or an uninstall may
// remove from, what the installs wrote there, and what a killed run left beside it. Shared by the
// sequences; not for the windows (they ask InstallProcessMgr).
#pragma once

#include "Logic/InstallProcessMgr.h"

#include <QString>
#include <QStringList>

namespace pellinor {
namespace installfolder {

bool isSameOrAncestor(const QString& folder, const QString& path);
bool existsOrLink(const QString& path);
// The folders from the outermost missing ancestor of path down to path itself, outermost first.
QStringList missingFolders(const QString& path);
// A listed file: relative, and no empty, "." or ".." part.
bool isPlainRelative(const QString& name);
// Removes each empty folder, deepest first; a folder holding anything is kept.
void removeEmptyFolders(QStringList folders);

bool hasOurMarker(const QString& folder);
// The list beside the marker: the files written (relative) and the folders an install made (absolute).
bool readInstallList(const QString& folder, QStringList* files, QStringList* made);
[[nodiscard]] bool writeInstallList(const QString& folder, const QStringList& files, const QStringList& made,
                                    QString* failure);
// Nothing in it at all: its disk is not mounted now (an empty mount point), or it was emptied.
bool isEmptyFolder(const QString& folder);

FolderRefusal installRefusal(const QString& folder, QString* why);
FolderRefusal removalRefusal(const QString& folder, QString* why);

// Removes the writer's temporaries that a killed run left beside the listed files, the list and the
// marker of the install folder root; false when one stays.
[[nodiscard]] bool removeLeftovers(const QString& root, const QStringList& files);
// Removes the writer's temporaries that a killed run left anywhere below folder, which holds only
// what the installs wrote (the uninstaller's folder).
void removeLeftoversBelow(const QString& folder);
// Removes the listed files, then the folders that are empty after it; false when a listed file stays.
[[nodiscard]] bool removeListedFiles(const QString& root, const QStringList& files);
// Of the folders an install made, those that hold the install folder or are it, once empty.
void removeMadeFolders(const QString& installFolder, const QStringList& made);

} // namespace installfolder
} // namespace pellinor
