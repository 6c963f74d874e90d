#!/usr/bin/env bash
# The export and the import against the plain scan and ncdu on one tree, warm cache, tools
# rotated every round; prints each run's wall seconds and peak RSS (docs/performance.md).
#   bench/export-vs-scan.sh TREE [BUILD_DIR] [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$1
build=${2:-$here/../build}
work=${3:-/var/tmp/moravik-export-bench}
runs=${RUNS:-5}
mkdir -p "$work"
scan=$build/cli/moravik-scan
import=$build/bench/bench-import
"$scan" -o "$work/moravik.json" "$tree" >/dev/null
ncdu -0 -o "$work/ncdu.json" "$tree"

declare -A cmd=(
    [scan]="$scan --json $tree"
    [export]="$scan --json -o $work/out.json $tree"
    [ncdu-export]="ncdu -0 -o $work/out-ncdu.json $tree"
    [import]="$import $work/moravik.json"
    [import-ncdu]="$import $work/ncdu.json"
    [ncdu-import]="ncdu -0 -f $work/moravik.json -o /dev/null"
)
order=(scan export ncdu-export import import-ncdu ncdu-import)
declare -A wall rss
for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < ${#order[@]}; k++)); do
        t=${order[$(((k + r) % ${#order[@]}))]}
        stats=$(mktemp)
        # shellcheck disable=SC2086
        /usr/bin/time -o "$stats" -f '%e %M' ${cmd[$t]} >/dev/null 2>&1
        read -r s m <"$stats"
        rm -f "$stats"
        wall[$t]+="$s "
        rss[$t]+="$m "
    done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf 'export file: %s bytes; %d runs\n\n| run | wall s (median) | all runs | peak RSS MB (median) |\n|---|---|---|---|\n' \
    "$(stat -c %s "$work/moravik.json")" "$runs"
for t in "${order[@]}"; do
    printf '| %s | %s | %s | %.1f |\n' "$t" "$(echo "${wall[$t]}" | median)" "${wall[$t]}" \
        "$(echo "${rss[$t]}" | median | awk '{print $1/1024}')"
done
