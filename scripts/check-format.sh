#!/usr/bin/env bash
# Checks that every C/C++ file of the repository is laid out as .clang-format says.
#   scripts/check-format.sh         lists the files clang-format would change; status 1 if any
#   scripts/check-format.sh --fix   formats them in place
# The files are the ones git tracks (every .c, .cpp and .h file outside a git checkout).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

if ! command -v clang-format >/dev/null; then
  echo "$0: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find . -path ./build -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
fi

if [ "$fix" = 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

# One clang-format run over every file; each change it would make is reported as
# "file:line:col: error: code should be clang-formatted".
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null) || true
mapfile -t unformatted < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$report" ] && [ ${#unformatted[@]} -eq 0 ]; then
  echo "$report" >&2
  exit 2
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "Formatting: ${#files[@]} files as .clang-format says."
