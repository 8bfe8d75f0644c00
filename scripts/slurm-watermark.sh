#!/usr/bin/env bash
# Watermarks a list of videos as a Slurm job array: array task i runs one `stampwise-cli run` on
# line i + 1 of the list. Every task writes into one output folder (names never clash: each output
# is created new, the next free "_(new_n)" name when taken) and appends its line to one manifest.
#
#   find /shared/clips -name '*.mp4' > /shared/list.txt
#   sbatch --array=0-$(( $(wc -l < /shared/list.txt) - 1 ))%32 scripts/slurm-watermark.sh \
#       /shared/list.txt /shared/out -p /shared/logo.stampwise -f mp4 -s 720p
#
# Arguments: LIST (one input a line) OUTDIR, then any `stampwise-cli run` options. The list,
# the output folder and the project must be on a file system every node sees. STAMPWISE_CLI
# names the tool when it is not on PATH. The job's exit status is the tool's: 0 done, 1 the
# video failed or was refused, 2 a usage mistake, 130 stopped (scancel sends SIGTERM).
#
#SBATCH --job-name=stampwise
#SBATCH --cpus-per-task=2
#SBATCH --output=stampwise-%A_%a.log
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-N $0 LIST OUTDIR [stampwise-cli run options...]" >&2
  exit 2
fi
list=$1
outdir=$2
shift 2
if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "$0: SLURM_ARRAY_TASK_ID is not set: submit this script with sbatch --array" >&2
  exit 2
fi
case $SLURM_ARRAY_TASK_ID in
  '' | *[!0-9]*)
    echo "$0: SLURM_ARRAY_TASK_ID='$SLURM_ARRAY_TASK_ID' is not a task index" >&2
    exit 2
    ;;
esac
if [ ! -r "$list" ]; then
  echo "$0: cannot read the list '$list'" >&2
  exit 2
fi
# Line i + 1, taken whole: names may hold blanks.
input=$(sed -n "$((SLURM_ARRAY_TASK_ID + 1)){p;q}" "$list")
if [ -z "$input" ]; then
  echo "$0: task $SLURM_ARRAY_TASK_ID has no line in '$list' ($(wc -l < "$list") lines)" >&2
  exit 2
fi
mkdir -p "$outdir"
# A log of its own per task: the progress goes there as plain lines.
exec "${STAMPWISE_CLI:-stampwise-cli}" run --progress=lines -o "$outdir" --manifest "$outdir/manifest.jsonl" "$@" \
  -- "$input"
