// kvgen: writes test and demo fixtures (recordings, backup trees, disk images, volume tables).
#include "Command.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace kvgen {
namespace {

// Commands enter a table by name while their registrar objects are constructed, before main
// starts. main looks up its first argument there and passes the remaining ones to the function
// found, whose result becomes the exit code.
struct Command
{
    const char* summary;
    CommandFunction function;
};

std::map<std::string, Command>& commands()
{
    // Being local, the table is built on first use, so registrars in different source files may
    // run in any order.
    static std::map<std::string, Command> table;
    return table;
}

} // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* summary, CommandFunction function)
{
    // A second registration under the same name replaces the first.
    commands()[name] = Command{summary, function};
}

} // namespace kvgen

static void usage()
{
    std::fprintf(stderr, "usage: kvgen <command> [options]   (kvgen <command> --help for its options)\n");
    for (const auto& entry : kvgen::commands())
        std::fprintf(stderr, "  %-10s %s\n", entry.first.c_str(), entry.second.summary);
}

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage();
        return argc < 2 ? 2 : 0;
    }
    auto it = kvgen::commands().find(argv[1]);
    if (it == kvgen::commands().end()) {
        std::fprintf(stderr, "kvgen: unknown command '%s'\n", argv[1]);
        usage();
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return it->second.function(args);
}
