#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Stampwise need.
# Idempotent: when everything is present it returns at once without touching apt.
#   scripts/deps.sh          what the normal build and the tests need
#   scripts/deps.sh --fuzz   also clang with libFuzzer and the symbolizer (scripts/test.sh --fuzz)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-image-formats-plugins libgl-dev qt6-tools-dev qt6-l10n-tools qt6-qpa-plugins
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev
  libswscale-dev libswresample-dev libavdevice-dev
  libsdl2-dev libssl-dev
  fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg bc clang-format
  qt6-svg-dev
  desktop-file-utils appstream shared-mime-info dpkg-dev file
  dbus-daemon
  parallel python3-jsonschema
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
