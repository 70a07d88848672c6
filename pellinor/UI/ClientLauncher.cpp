/*
 * Keeps one replaceable starter function for the whole program and falls back to a detached
 * QProcess, run in the program's own folder, when it is empty.
 */
#include "ClientLauncher.h"

#include <QFileInfo>
#include <QProcess>

namespace pellinor {
namespace {
ClientStarter& starterStore()
{
    static ClientStarter starter;
    return starter;
}
} // namespace

void setClientStarter(ClientStarter starter)
{
    starterStore() = std::move(starter);
}

bool StartClient(const QString& program)
{
    if (starterStore())
        return starterStore()(program);
    return QProcess::startDetached(program, QStringList(), QFileInfo(program).absolutePath());
}

} // namespace pellinor
