#!/usr/bin/env bash
# Installs what is missing, builds what the demo runs (Korvane with its plug-ins and the files beside it,
# kvgen and the demo driver; no test program), makes demo recordings with kvgen (a recorder disk image and
# a backup tree, attached through a volume table) and starts Korvane on them. With a display Korvane opens
# as usual. Without one it runs under Xvfb: it searches the recorder disk, plays its four channels and
# writes a screenshot, whose path it prints.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh"

bin="$top/build"
demo="$bin/demo"
kvgen="$bin/tools/kvgen/kvgen"
day=$(date +%Y%m%d)
mkdir -p "$demo"
# Qt warns when it has no runtime folder: set one before anything of ours starts.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

echo "Building Korvane and the demo tools in $bin (log: $demo/build.log) ..."
if ! { cmake -S "$top" -B "$bin" -G Ninja &&
       cmake --build "$bin" --parallel "$(nproc)" --target korvane kvdemo kvgen; } >"$demo/build.log" 2>&1; then
  tail -n 40 "$demo/build.log" >&2
  echo "The build failed; the whole log is $demo/build.log" >&2
  exit 1
fi
if [ ! -f "$demo/volumes.txt" ] || [ "$(cat "$demo/day" 2>/dev/null)" != "$day" ]; then
  echo "Making demo recordings in $demo ..."
  rm -rf "$demo/backup" "$demo/disk1.img"
  # A recorder disk: four channels, two files each with a gap between them, real H.264, and a device log.
  recs=()
  for ch in 0 1 2 3; do
    recs+=(--rec "$ch,${day}100000,${day}100059,1" --rec "$ch,${day}100200,${day}100259,$((ch % 3))")
  done
  "$kvgen" disk --out "$demo/disk1.img" --folder nvr --payload h264 --size 640x360 --fps 25 \
    "${recs[@]}" --log-mix "120,${day}095000" > "$demo/disk1.manifest"
  # A backup tree on drive F: one device, two channels.
  "$kvgen" backup --out "$demo/backup" --payload h264 --size 640x360 --fps 25 \
    --rec "cam,1,1,${day}110000,${day}110059" --rec "cam,1,2,${day}110000,${day}110059" > "$demo/backup.manifest"
  "$kvgen" volumes --out "$demo/volumes.txt" --disk "1=$demo/disk1.img" --letter "F=$demo/backup" \
    --type removable --label Backup
  echo "$day" > "$demo/day"
fi
export KORVANE_VOLUMES="$demo/volumes.txt"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/korvane/main/korvane" "$@"
fi

echo "No display: running Korvane under Xvfb on the demo recordings (KORVANE_VOLUMES=$KORVANE_VOLUMES)"
shot="$demo/korvane-demo.png"
rm -f "$shot"
if ! xvfb-run -a -s "-screen 0 1600x900x24" "$bin/korvane/main/kvdemo" "$shot" "Disk 1" 8 >"$demo/korvane.log" 2>&1; then
  tail -n 20 "$demo/korvane.log" >&2
  echo "The demo run failed; its whole output is $demo/korvane.log" >&2
  exit 1
fi
echo "Screenshot: $shot"
