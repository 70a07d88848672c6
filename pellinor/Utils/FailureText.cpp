#include "Utils/FailureText.h"

#include <QCoreApplication>
#include <QHash>

#include <cerrno>
#include <cstring>

namespace pellinor {

namespace {

struct Reason
{
    int error;
    const char* key;
};

// EPERM is what a file system says for a write it refuses by its flags: the user hears "permission".
const Reason kReasons[] = {
    {ENOSPC, "ReasonNoSpaceLeftQsWdNv"},       {EROFS, "ReasonReadOnlyFileSystemHtKcPe"},
    {EACCES, "ReasonPermissionDeniedZmRwYb"},  {EPERM, "ReasonPermissionDeniedZmRwYb"},
    {EDQUOT, "ReasonDiskQuotaExceededLvGnXs"}, {ENAMETOOLONG, "ReasonNameTooLongBcJtRq"},
};

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The common reason that the system words so; empty when it is none of them.
QString knownReason(const QString& words)
{
    for (const Reason& reason : kReasons) {
        if (words == systemWords(reason.error))
            return Translated(reason.key);
    }
    return QString();
}

} // namespace

QString Translated(const char* key)
{
    // Without the translation files beside the program the English words stand, so a failure never
    // loses its path and reason to a bare key.
    static const QHash<QByteArray, const char*> english{
        {"ReasonNoSpaceLeftQsWdNv", "the disk is full"},
        {"ReasonReadOnlyFileSystemHtKcPe", "the disk is read-only"},
        {"ReasonPermissionDeniedZmRwYb", "permission denied"},
        {"ReasonDiskQuotaExceededLvGnXs", "your disk quota is used up"},
        {"ReasonNameTooLongBcJtRq", "a name is too long"},
        {"FailureCannotWriteHqZpVd", "\"%1\" cannot be written: %2."},
        {"FailureCannotWriteNoReasonGsTwLc", "\"%1\" cannot be written."},
        {"FailureFolderCannotBeMadeRnKsWa", "The folder \"%1\" cannot be made: %2."},
        {"FailureVersionNotRecordedTkWsQm",
         "The version and language cannot be written into the uninstall entry."},
        {"FailureEntryNotWrittenBvHsLq", "The uninstall entry cannot be written."},
        {"FailureComponentNotInstalledTzPfMa", "Component %1 was not installed. %2"},
        {"FailureUninstallerNotDeployedXcRnJw", "The uninstaller was not put in place. %1"},
        {"FailureZipEntryRefusedDfPwKs", "The archive holds an entry that may not be unpacked: \"%1\"."},
        {"FailureZipDamagedGhRtWn", "The archive \"%1\" is damaged."},
        {"FailureZipCannotOpenNcVqLs", "The archive \"%1\" cannot be opened."},
        {"FailureZipDamagedEntryKmXbTe", "The entry \"%1\" of the archive is damaged."},
        {"FailureZipTargetSvLmQa", "The folder \"%1\" cannot be unpacked into."},
        {"FailureZipFolderInTheWayHwPcRz", "A folder stands where the file \"%1\" goes."},
    };
    const QString text = QCoreApplication::translate("QObject", key);
    if (text != QLatin1String(key))
        return text;
    const auto found = english.constFind(QByteArray(key));
    return found == english.constEnd() ? text : QString::fromUtf8(found.value());
}

QString SystemReason(int error)
{
    for (const Reason& reason : kReasons) {
        if (reason.error == error)
            return Translated(reason.key);
    }
    return systemWords(error);
}

QString CannotWriteText(const QString& failure)
{
    // The reason follows the last ": " (a path may hold one itself, a system reason does not).
    const int split = failure.lastIndexOf(QStringLiteral(": "));
    if (split < 0)
        return Translated("FailureCannotWriteNoReasonGsTwLc").arg(failure);
    const QString path = failure.left(split);
    const QString words = failure.mid(split + 2);
    const QString reason = knownReason(words);
    return Translated("FailureCannotWriteHqZpVd").arg(path, reason.isEmpty() ? words : reason);
}

QString CannotMakeFolderText(const QString& folder, int error)
{
    return Translated("FailureFolderCannotBeMadeRnKsWa").arg(folder, SystemReason(error));
}

} // namespace pellinor
