#!/usr/bin/env bash
# Refreshes Korvane's translation sources from the code: every tr() text of the program and of the
# layers whose texts it shows, with their contexts. Texts no longer in the code are kept (marked
# vanished), never dropped. Then fill in the new entries, e.g. with linguist, and rebuild.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
for ts in korvane/translations/korvane_zh_CN.ts; do
  lupdate -recursive -locations relative -extensions cpp,h,ui,inc \
    korvane platform/tolvaro platform/obrisk platform/upgrade -ts "$ts"
done
