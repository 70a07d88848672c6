// kvgen subcommands register themselves here, one source file each.
#pragma once

#include <string>
#include <vector>

namespace kvgen {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CommandRegistrar
{
    CommandRegistrar(const char* name, const char* summary, CommandFunction function);
};

} // namespace kvgen
