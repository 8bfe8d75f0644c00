#!/usr/bin/env bash
# Make the Debian package from a build folder and check what it holds.
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]    (defaults: build/normal, BUILD_DIR/package)
# Builds nothing: run it after a build (scripts/test.sh or cmake --build). Prints the package's
# fields and contents; exits non-zero when a file the installed program needs is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build="$(realpath "${1:-build/normal}")"
out="${2:-$build/package}"
app_id=org.stampwise.Stampwise

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
debs=("$out"/stampwise_*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: no .deb in $out" >&2; exit 1; }
deb="${debs[0]}"

echo "== $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Recommends
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$out/contents.txt"
echo "== $(wc -l <"$out/contents.txt") files"
sed 's/^/  /' "$out/contents.txt" | grep -v '/Example/' || true
echo "  ... and $(grep -c '/Example/' "$out/contents.txt") pictures under /usr/share/stampwise/Example/"

missing=0
need() {
  if ! grep -qx "$1" "$out/contents.txt"; then
    echo "package.sh: missing $1" >&2
    missing=1
  fi
}
need /usr/bin/stampwise-cli
need /usr/share/stampwise/Data/oldfilm.dat
need /usr/share/stampwise/Complete.wav
need /usr/share/stampwise/Example/Protection/sample-stamp.png
need /usr/share/stampwise/Example/Animated/rec-blink.gif
need /usr/share/applications/$app_id.desktop
need /usr/share/metainfo/$app_id.metainfo.xml
need /usr/share/mime/packages/$app_id.xml
need /usr/share/icons/hicolor/scalable/apps/$app_id.svg
need /usr/share/icons/hicolor/48x48/apps/$app_id.png
if grep -q '/Example/User' "$out/contents.txt"; then
  echo "package.sh: the user's category must not be packaged" >&2
  missing=1
fi
# The libraries the program links come from the system's packages.
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libavcodec libavformat libavfilter libqt6gui6; do
  if [[ "$depends" != *"$lib"* ]]; then
    echo "package.sh: Depends lacks $lib" >&2
    missing=1
  fi
done
# Installed binaries are stripped.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb --extract "$deb" "$tmp"
if file "$tmp/usr/bin/stampwise-cli" | grep -q 'not stripped'; then
  echo "package.sh: /usr/bin/stampwise-cli is not stripped" >&2
  missing=1
fi
exit $missing
