// The uninstaller's side of UiResources.h: the shared pages take their pictures from the uninstaller's
// own resources, registered once and released when the program ends.
#include "UiResources.h"

// Q_INIT_RESOURCE must stand outside any namespace.
static void registerUninstallResources()
{
    Q_INIT_RESOURCE(Uninstall);
}

static void releaseUninstallResources()
{
    Q_CLEANUP_RESOURCE(Uninstall);
}

namespace pellinor {
namespace {
QString& folderStore()
{
    static QString folder = QStringLiteral(":/Uninstall/Images/");
    return folder;
}

struct Registration
{
    Registration() { registerUninstallResources(); }
    ~Registration() { releaseUninstallResources(); }
};
} // namespace

QString imageFolder()
{
    return folderStore();
}

void setImageFolder(const QString& folder)
{
    folderStore() = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void initResources()
{
    static Registration registration;
    Q_UNUSED(registration);
}

} // namespace pellinor
