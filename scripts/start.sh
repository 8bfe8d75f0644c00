#!/usr/bin/env bash
# Builds the program and starts it with the bundled demo clip in the list and the demo project
# open (installs what is missing first). Arguments are passed on to the program.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/demo"

"$ROOT/scripts/deps.sh"

cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DSW_TESTS=OFF -DSW_BENCH=OFF >/dev/null
ninja -C "$BUILD" -j2 stampwise demo_media oldfilm_clip manual

BIN="$BUILD/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here: scripts/demo.sh runs the same job without windows." >&2
  exit 1
fi
exec "$BIN/stampwise" "$BIN/demo/sample.mp4" "$BIN/demo/demo.stampwise" "$@"
