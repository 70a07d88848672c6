// kvtool subcommands: one source file each, registering itself with a static ToolCommand.
// A subcommand runs inside the QCoreApplication that main() made.
#pragma once

#include <QStringList>

namespace kvtool {

// Returns the process's exit code.
using CommandFunction = int (*)(const QStringList& args);

struct ToolCommand
{
    ToolCommand(const char* name, const char* summary, CommandFunction function);
};

} // namespace kvtool
