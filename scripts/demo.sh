#!/usr/bin/env bash
# Installs what is missing, builds, makes demo recordings with kvgen (a recorder disk image and a backup
# tree, attached through a volume table) and starts Korvane on them. Until Korvane's window exists, it
# drives the engine with kvtool instead: a record search, then 6 s of playback with a snapshot.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh"
BUILD_DIR="$top/build" bash "$top/scripts/build.sh"

bin="$top/build"
demo="$bin/demo"
kvgen="$bin/tools/kvgen/kvgen"
kvtool="$bin/tools/kvtool/kvtool"
day=$(date +%Y%m%d)
pretty_day=$(date +%Y-%m-%d)
mkdir -p "$demo"
if [ ! -f "$demo/volumes.txt" ]; then
  echo "Making demo recordings in $demo ..."
  rm -rf "$demo/backup" "$demo/disk1.img"
  # A recorder disk: four channels, two files each with a gap between them, real H.264.
  recs=()
  for ch in 1 2 3 4; do
    recs+=(--rec "$ch,${day}100000,${day}100059,1" --rec "$ch,${day}100200,${day}100259,$((ch % 3))")
  done
  "$kvgen" disk --out "$demo/disk1.img" --folder nvr --payload h264 --size 640x360 --fps 25 \
    "${recs[@]}" --logs "20,${day}095900,1,2" > "$demo/disk1.manifest"
  # A backup tree on drive F: one device, two channels.
  "$kvgen" backup --out "$demo/backup" --payload h264 --size 640x360 --fps 25 \
    --rec "cam,1,1,${day}110000,${day}110059" --rec "cam,1,2,${day}110000,${day}110059" > "$demo/backup.manifest"
  "$kvgen" volumes --out "$demo/volumes.txt" --disk "1=$demo/disk1.img" --letter "F=$demo/backup" \
    --type removable --label Backup
fi
export KORVANE_VOLUMES="$demo/volumes.txt"

if [ -x "$bin/korvane/korvane" ]; then
  exec "$bin/korvane/korvane" "$@"
fi

echo
echo "Korvane's window is not built yet; the engine on the demo recordings (KORVANE_VOLUMES=$KORVANE_VOLUMES):"
echo
echo "== kvtool search: the recorder disk and the backup tree =="
"$kvtool" search --from "$pretty_day 00:00:00" --to "$pretty_day 23:59:59" '\\.\PHYSICALDRIVE1' 'F:\'
echo
echo "== kvtool play: channel 1 of the recorder disk, 6 s across the gap between its two files =="
"$kvtool" play --disk '\\.\PHYSICALDRIVE1' --channel 1 --from "$pretty_day 00:00:00" --to "$pretty_day 23:59:59" \
  --at "$pretty_day 10:00:56" --seconds 6 --snapshot "$demo/snapshot.jpg"
echo
echo "Snapshot: $demo/snapshot.jpg"
