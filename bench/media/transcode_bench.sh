#!/bin/bash
# Transcode speed against the ffmpeg program on the same input and settings.
#   bench/media/transcode_bench.sh BUILD_DIR [SECONDS=20] [PAIRS=5]
# Each round runs, in alternating order: (a) ours, (b) ours with a hook reading every pixel,
# (c) ffmpeg, (d) stream copy by both. Prints the median of the per-round ratios
# a/c, b/c and copy(ours)/copy(ffmpeg). Targets: a/c <= 1.05, b/c <= 1.10, copy <= 1.5.
set -euo pipefail
BUILD=${1:?build folder}
SECONDS_IN=${2:-20}
PAIRS=${3:-5}
DRIVER=$BUILD/bin/bench_transcode
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in.mp4

"$DRIVER" make "$IN" "$SECONDS_IN" >/dev/null

wall() {  # prints the wall seconds of the command
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
ours() { wall "$DRIVER" run "$IN" "$WORK/$1.mp4" "$1"; }
theirs() { wall ffmpeg -nostdin -v error -y -i "$IN" -c:v libx264 -b:v 2000k -c:a aac -b:a 128k "$WORK/ff.mp4"; }
theirs_copy() { wall ffmpeg -nostdin -v error -y -i "$IN" -c copy "$WORK/ffcopy.mp4"; }

ra=(); rb=(); rd=()
for ((i = 1; i <= PAIRS; i++)); do
  if ((i % 2)); then
    a=$(ours plain); c=$(theirs); b=$(ours hook); dc=$(theirs_copy); do=$(ours copy)
  else
    c=$(theirs); a=$(ours plain); dc=$(theirs_copy); do=$(ours copy); b=$(ours hook)
  fi
  printf 'round %d: ours %.2fs  hook %.2fs  ffmpeg %.2fs  copy ours %.3fs  copy ffmpeg %.3fs\n' "$i" "$a" "$b" "$c" "$do" "$dc"
  ra+=("$(echo "$a / $c" | bc -l)"); rb+=("$(echo "$b / $c" | bc -l)"); rd+=("$(echo "$do / $dc" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
printf 'median a/c (plain)  %.3f  (target <= 1.05)\n' "$(median "${ra[@]}")"
printf 'median b/c (hook)   %.3f  (target <= 1.10)\n' "$(median "${rb[@]}")"
printf 'median copy ratio   %.3f  (target <= 1.5)\n' "$(median "${rd[@]}")"
