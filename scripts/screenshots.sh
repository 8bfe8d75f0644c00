#!/usr/bin/env bash
# Renders every window in its known state (the demo clip listed, the demo project open) into
# docs/screenshots/, which the README and the manual show. Run it after changing a window.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build/normal}"

"$ROOT/scripts/deps.sh"
cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$BUILD" -j2 app_ui_test_screenshots editors_ui_test_screenshots effects_ui_test_screenshots

RUNTIME="$(mktemp -d)"
trap 'rm -rf "$RUNTIME"' EXIT
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$RUNTIME" \
  SW_SCREENSHOT_DIR="$ROOT/docs/screenshots" "$BUILD/bin/app_ui_test_screenshots"
# The editors' and the effect dialog's pictures (their tests write into the source tree when asked).
for shots in editors_ui_test_screenshots effects_ui_test_screenshots; do
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$RUNTIME" SW_SCREENSHOTS=1 \
    "$BUILD/bin/$shots"
done
echo "Pictures written to $ROOT/docs/screenshots"
