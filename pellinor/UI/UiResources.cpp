/*
 * Keeps the picture folder as one string shared by the whole process and registers the compiled-in
 * resources.
 */
#include "UiResources.h"

// Q_INIT_RESOURCE must stand outside any namespace.
static void registerPellinorResources()
{
    Q_INIT_RESOURCE(Pellinor);
}

namespace pellinor {
namespace {
QString& folderStore()
{
    static QString folder = QStringLiteral(":/Pellinor/Appearance/Images/");
    return folder;
}
} // namespace

QString imageFolder()
{
    return folderStore();
}

void setImageFolder(const QString& folder)
{
    // "a/b" is stored as "a/b/" and "a/b/" unchanged, so callers can append a file name directly.
    folderStore() = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void initResources()
{
    // A static initialiser runs once, so later calls skip the registration; the comma expression
    // gives the void call a value.
    static const bool registered = (registerPellinorResources(), true);
    Q_UNUSED(registered);
}

} // namespace pellinor
