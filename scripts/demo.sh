#!/usr/bin/env bash
# The main job on the bundled demo: installs what is missing, builds the command-line tool and the
# demo media (a short clip made by our own encoder, a logo drawn in code), then watermarks the clip
# with the demo project (a moving text, a blended logo, a shape) and prints where the output went.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/demo"

"$ROOT/scripts/deps.sh"

cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DSW_TESTS=OFF -DSW_BENCH=OFF >/dev/null
ninja -C "$BUILD" -j2 stampwise-cli demo_media oldfilm_clip

BIN="$BUILD/bin"
DEMO="$BIN/demo"
OUT="$BUILD/demo-output"
mkdir -p "$OUT"

export QT_QPA_PLATFORM=offscreen
"$BIN/stampwise-cli" run --project "$DEMO/demo.stampwise" --format mp4 \
  --to-folder "$OUT" "$DEMO/sample.mp4" >"$OUT/run.json"

OUTPUT="$(sed -n 's/.*"output":"\([^"]*\)".*/\1/p' "$OUT/run.json" | tail -n 1)"
echo
echo "Watermarked video: $OUTPUT"
echo "Input clip:        $DEMO/sample.mp4"
echo "Demo project:      $DEMO/demo.stampwise"
