#!/usr/bin/env bash
# Set up a fresh machine, check the layout of the C/C++ files (scripts/check-format.sh), build
# Stampwise and run every test. The status is 0 only when the layout and every test pass.
#   scripts/test.sh          normal build (warnings are errors when CI is set)
#   scripts/test.sh --asan   AddressSanitizer + UndefinedBehaviorSanitizer build
#   scripts/test.sh --tsan   ThreadSanitizer build (reports in the libraries' own threads are
#                            suppressed by tests/tsan.supp)
#   scripts/test.sh --fuzz [SECONDS]   (or --fuzz=SECONDS)
#                            builds the fuzz drivers of tests/fuzz (clang, libFuzzer,
#                            AddressSanitizer + UndefinedBehaviorSanitizer) and runs each for
#                            SECONDS (default 60); FUZZ_DRIVERS="project settings" picks some.
#                            Inputs that break a driver are kept in build/fuzz/findings/<driver>/.
# Extra arguments after "--" go to ctest (for example: -- -R Settings), with --fuzz to every
# fuzz driver (for example: -- -max_len=4096).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=normal
fuzz_seconds=60
extra_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) mode=asan ;;
    --tsan) mode=tsan ;;
    --fuzz)
      mode=fuzz
      case "${2:-}" in [0-9]*) fuzz_seconds="$2"; shift ;; esac ;;
    --fuzz=*) mode=fuzz; fuzz_seconds="${1#--fuzz=}" ;;
    --) shift; extra_args=("$@"); break ;;
    *) echo "usage: $0 [--asan|--tsan|--fuzz [SECONDS]] [-- ctest or fuzzer args]" >&2; exit 2 ;;
  esac
  shift
done
case "$fuzz_seconds" in
  ''|*[!0-9]*) echo "$0: --fuzz=SECONDS needs a whole number of seconds (--fuzz SECONDS)" >&2; exit 2 ;;
esac

if [ "$mode" = fuzz ]; then scripts/deps.sh --fuzz; else scripts/deps.sh; fi

# Layout first (seconds); the tests run either way, the status says whether both passed.
format_ok=1
if [ "$mode" != fuzz ]; then scripts/check-format.sh || format_ok=0; fi

build="build/$mode"
cmake_args=(-G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_BENCH=OFF)
[ -n "${CI:-}" ] && cmake_args+=(-DSW_WERROR=ON)
case "$mode" in
  asan) cmake_args+=(-DSW_SANITIZE=ON) ;;
  tsan) cmake_args+=(-DSW_TSAN=ON) ;;
  fuzz) cmake_args+=(-DSW_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
esac

cmake "${cmake_args[@]}"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

if [ "$mode" = fuzz ]; then
  # The drivers and the film texture clip the old-film effect paints with; nothing else.
  cmake --build "$build" -j 2 --target sw_fuzzers oldfilm_clip
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
  drivers=()
  if [ -n "${FUZZ_DRIVERS:-}" ]; then
    for d in $FUZZ_DRIVERS; do drivers+=("$d"); done
  else
    for f in tests/fuzz/fuzz_*.cpp; do d="${f##*/fuzz_}"; drivers+=("${d%.cpp}"); done
  fi
  failed=()
  for d in "${drivers[@]}"; do
    corpus="$build/corpus/$d"      # grows between runs; the seeds stay untouched
    findings="$build/findings/$d"
    log="$build/findings/$d.log"
    mkdir -p "$corpus" "$findings"
    echo "== fuzz_$d: $fuzz_seconds s (log: $log)"
    # -timeout: one input taking longer is a finding (a hang; a picture of 17 million pixels that
    # a few bytes declare, read and painted a few times over, takes some 20 s with the
    # sanitizers); -rss_limit_mb: so is a memory hog.
    if "$build/bin/fuzz_$d" -max_total_time="$fuzz_seconds" -timeout=60 -rss_limit_mb=2560 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" \
        "${extra_args[@]}" "$corpus" "tests/fuzz/corpus/$d" >"$log" 2>&1; then
      grep -E '^stat::number_of_executed_units|^Done|cov:' "$log" | tail -n 2 || true
    else
      failed+=("$d")
      grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -n 8 || true
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz drivers that found a fault: ${failed[*]} (inputs in $build/findings/)" >&2
    exit 1
  fi
  echo "Every fuzz driver ran $fuzz_seconds s without a finding."
  exit 0
fi

cmake --build "$build" -j 2

case "$mode" in
  asan)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" ;;
  tsan)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" ;;
esac
# A test taking longer than this counts as hung. Pixel loops run 10 to 20 times slower under the
# thread sanitizer (a picture layer bounded to 8192 x 8192 pixels takes minutes there).
timeout=300
if [ "$mode" = tsan ]; then timeout=900; fi
tests_ok=1
ctest --test-dir "$build" --output-on-failure -j 2 --timeout "$timeout" "${extra_args[@]}" || tests_ok=0

if [ "$format_ok" = 0 ]; then
  echo "Some files are not formatted as .clang-format says (listed above; scripts/check-format.sh --fix)." >&2
fi
[ "$format_ok" = 1 ] && [ "$tests_ok" = 1 ]
