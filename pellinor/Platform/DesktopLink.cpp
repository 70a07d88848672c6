/*
 * Builds the text of a desktop entry and puts it in place as an executable file. The program path
 * passes two layers, first the quoting of an Exec argument and then the escapes of a string value,
 * while the name and the working folder need only the second. CreateLink makes the folder,
 * replaces the file and then sets the execute bits, stopping at the first step that fails.
 */
#include "Platform/DesktopLink.h"

#include <kvsystem/AtomicFile.h>

#include <QDir>
#include <QFileInfo>

namespace pellinor {
namespace platform {
namespace {

// The escapes of a string value: backslash first, then the control characters.
QString escapeStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Each character is looked at once, so an added backslash is not escaped again. A bare newline
    // would end the entry's line and let the rest of the text pass as another key.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

QString DesktopExecValue(const QString& program)
{
    // Reserved characters of an Exec argument; an argument holding any of them is quoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty program is quoted too, so the value still holds one argument, "".
    bool needsQuotes = program.isEmpty();
    for (const QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString arg;
    for (const QChar c : program) {
        // '%' starts a field code in an Exec value, quoted or not, so it is doubled in both cases.
        if (c == QLatin1Char('%')) {
            arg += QLatin1String("%%");
        } else if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                                   c == QLatin1Char('\\'))) {
            arg += QLatin1Char('\\');
            arg += c;
        } else {
            arg += c;
        }
    }
    if (needsQuotes)
        arg = QLatin1Char('"') + arg + QLatin1Char('"');
    // Comes last because a reader undoes the string escapes before the quoting: /opt/a$b becomes
    // "/opt/a\$b" above and "/opt/a\\$b" here.
    return escapeStringValue(arg);
}

bool CreateLink(const QString& target, const QString& linkPath, const QString& name, QString* failure)
{
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (target.isEmpty() || linkPath.isEmpty())
        return fail(QStringLiteral("no program or no link path"));
    const QFileInfo link(linkPath);
    // Only the last suffix is dropped: "Tool 1.2.desktop" shows as "Tool 1.2".
    const QString shown = name.isEmpty() ? link.completeBaseName() : name;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeStringValue(shown) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExecValue(target) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeStringValue(QFileInfo(target).absolutePath()) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");

    // The folder must exist before the file is written into it; mkpath also succeeds when it is
    // already there.
    if (!QDir().mkpath(link.absolutePath()))
        return fail(link.absolutePath() + QStringLiteral(": the folder cannot be made"));
    QString why;
    if (!kvsys::writeFileAtomically(linkPath, text.toUtf8(), &why, kvsys::AtomicFile::WriteProtected::Replace))
        return fail(why);
    // Done after the write, which puts a new file in place; the execute bits are added to the
    // permissions that file has.
    if (!QFile::setPermissions(linkPath,
                               QFile::permissions(linkPath) | QFileDevice::ExeOwner | QFileDevice::ExeUser))
        return fail(linkPath + QStringLiteral(": cannot be made executable"));
    return true;
}

} // namespace platform
} // namespace pellinor
