// The whole program as a function: main calls it; the demo and the end-to-end test call it with a
// hook that drives the window once it is shown.
#pragma once

#include <functional>

class Korvane;

// Runs Korvane to the end of its event loop and returns the loop's result (0 when another copy
// runs). ready, when given, is called once the window is shown and sized, before the loop starts.
int runKorvane(int& argc, char** argv, const std::function<void(Korvane*)>& ready = {});
