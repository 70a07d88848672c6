// Starts the installed client program without a shell. Tests replace the starter to see the call.
#pragma once

#include <QString>

#include <functional>

namespace pellinor {

// Starts `program` detached, in its own folder, with no arguments. False when it did not start.
[[nodiscard]] bool StartClient(const QString& program);

// Replaces the starter (an empty function restores the real one).
using ClientStarter = std::function<bool(const QString& program)>;
void setClientStarter(ClientStarter starter);

} // namespace pellinor
