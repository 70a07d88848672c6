// Failures in the user's language: sentence frames that take the path and the system's reason.
#pragma once

#include <QString>

namespace pellinor {

// The system's reason for errno: the common ones (full disk, read-only file system, permission,
// quota, too long a name) in the user's language, any other as the system words it.
QString SystemReason(int error);

// A failure in the writer's form "<path>: <system reason>" as a sentence: "<path> cannot be written:
// <reason>", the reason in the user's language where it is a common one.
QString CannotWriteText(const QString& failure);
// "The folder <folder> cannot be made: <reason>".
QString CannotMakeFolderText(const QString& folder, int error);

// The text translated in the installer's shared context.
QString Translated(const char* key);

} // namespace pellinor
