#!/usr/bin/env bash
# Set up a fresh machine, check the layout of the C/C++ files (scripts/check-format.sh), build
# Stampwise and run every test. The status is 0 only when the layout and every test pass.
#   scripts/test.sh          normal build (warnings are errors when CI is set)
#   scripts/test.sh --asan   AddressSanitizer + UndefinedBehaviorSanitizer build
#   scripts/test.sh --tsan   ThreadSanitizer build
# Extra arguments after "--" go to ctest (for example: -- -R Settings).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=normal
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) mode=asan ;;
    --tsan) mode=tsan ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [--asan|--tsan] [-- ctest args]" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh

# Layout first (seconds); the tests run either way, the status says whether both passed.
format_ok=1
scripts/check-format.sh || format_ok=0

build="build/$mode"
cmake_args=(-G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_BENCH=OFF)
[ -n "${CI:-}" ] && cmake_args+=(-DSW_WERROR=ON)
case "$mode" in
  asan) cmake_args+=(-DSW_SANITIZE=ON) ;;
  tsan) cmake_args+=(-DSW_TSAN=ON) ;;
esac

cmake "${cmake_args[@]}"
cmake --build "$build" -j 2

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
case "$mode" in
  asan)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" ;;
  tsan) export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ;;
esac
tests_ok=1
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300 "${ctest_args[@]}" || tests_ok=0

if [ "$format_ok" = 0 ]; then
  echo "Some files are not formatted as .clang-format says (listed above; scripts/check-format.sh --fix)." >&2
fi
[ "$format_ok" = 1 ] && [ "$tests_ok" = 1 ]
