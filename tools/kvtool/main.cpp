// kvtool: drives the engine from the command line (record search, and later playback and
// downloads), exactly as the pages do.
#include "Command.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <map>

namespace kvtool {
namespace {

struct Entry
{
    const char* summary = nullptr;
    CommandFunction function = nullptr;
};

std::map<QString, Entry>& registry()
{
    static std::map<QString, Entry> commands;
    return commands;
}

int printUsage(int exitCode)
{
    QTextStream err(stderr);
    err << "usage: kvtool [--verbose] <command> [options]   (kvtool <command> --help for its options)\n"
           "  --verbose   also print the engine's developer diagnostics\n";
    for (const auto& command : registry())
        err << "  " << command.first.leftJustified(10) << ' ' << command.second.summary << '\n';
    return exitCode;
}

// Without --verbose only kvtool's own lines reach the terminal: the engine's developer
// diagnostics (debug and info messages) are dropped, warnings and errors still show.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
}

} // namespace

ToolCommand::ToolCommand(const char* name, const char* summary, CommandFunction function)
{
    registry()[QString::fromLatin1(name)] = Entry{summary, function};
}

} // namespace kvtool

int main(int argc, char** argv)
{
    // kvtool play renders into a video surface, which needs a QApplication; without a display
    // the surface is offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.removeAll(QStringLiteral("--verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.diagnostics.debug=true")); // off by default
    else
        qInstallMessageHandler(kvtool::quietHandler);
    if (args.isEmpty())
        return kvtool::printUsage(2);
    const QString name = args.takeFirst();
    if (name == "--help" || name == "-h")
        return kvtool::printUsage(0);
    auto it = kvtool::registry().find(name);
    if (it == kvtool::registry().end()) {
        QTextStream(stderr) << "kvtool: unknown command '" << name << "'\n";
        return kvtool::printUsage(2);
    }
    return it->second.function(args);
}
