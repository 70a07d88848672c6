// Start-menu and desktop links as freedesktop .desktop files.
#pragma once

#include <QString>

namespace pellinor {
namespace platform {

// The Exec= value that starts program with no arguments: quoted where the Desktop Entry rules ask,
// with '%' doubled and the string-value escapes applied.
QString DesktopExecValue(const QString& program);

// Writes linkPath (a .desktop file) that starts target; name is the entry's shown name (the link's
// file name without its suffix when empty). Replaced atomically; executable for the owner, as
// desktops want before they trust a launcher. False (the old link kept, *failure saying why) when
// it cannot be written.
[[nodiscard]] bool CreateLink(const QString& target, const QString& linkPath, const QString& name = QString(),
                              QString* failure = nullptr);

} // namespace platform
} // namespace pellinor
