#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite;
# then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite once more.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh"
BUILD_DIR="$top/build" bash "$top/scripts/build.sh"
(cd "$top/build" && ctest --output-on-failure --parallel "$(nproc)")
if [ "${KORVANE_SKIP_SANITIZE:-0}" != 1 ]; then
  BUILD_DIR="$top/build-asan" bash "$top/scripts/build.sh" -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  (cd "$top/build-asan" && ctest --output-on-failure --parallel "$(nproc)")
fi
