// The uninstaller's start: the checks before the window, the confirmation, and the run.
#pragma once

#include <functional>

namespace pellinor {
class MainWindow;
}

namespace uninstaller {

// Everything main does after the application object and its style exist: -1 when the client
// runs, the configuration names no valid product, the product is not installed or the user
// declines; otherwise the window shows, the run starts at once and the event loop's result is
// returned. `shown` is called with the window once the run has started (tests watch it there).
[[nodiscard]] int run(const std::function<void(pellinor::MainWindow&)>& shown = {});

} // namespace uninstaller
