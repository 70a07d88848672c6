#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane on demo recordings made by kvgen.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh"
BUILD_DIR="$top/build" bash "$top/scripts/build.sh"
if [ ! -x "$top/build/korvane/korvane" ]; then
  echo "Korvane's window is not built yet. Built so far:"
  find "$top/build" -maxdepth 3 -type f -executable \( -name 'kv*' -o -name 'bench_*' \) -printf '  %P\n' | sort
  exit 0
fi
exec "$top/build/korvane/korvane" "$@"
