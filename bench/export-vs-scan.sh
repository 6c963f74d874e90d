#!/usr/bin/env bash
# The export and the import against the plain scan and ncdu on one tree, warm cache, tools
# rotated every round; prints each run's wall seconds, CPU seconds (user + system) and peak RSS
# (docs/performance.md). With BEFORE=DIR, the moravik-scan and bench-import of another build
# (DIR/cli, DIR/bench) run alongside, for a before/after in one run.
#   [RUNS=5] [BEFORE=DIR] [TOOLS="scan export ..."] bench/export-vs-scan.sh TREE [BUILD_DIR] [WORK_DIR]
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
    [import-window]="$import --window $work/moravik.json"
    [ncdu-import]="ncdu -0 -f $work/moravik.json -o /dev/null"
)
order=(scan export ncdu-export import import-ncdu import-window ncdu-import)
if [[ -n ${BEFORE:-} ]]; then
    cmd[export-before]="$BEFORE/cli/moravik-scan --json -o $work/out-before.json $tree"
    cmd[import-before]="$BEFORE/bench/bench-import $work/moravik.json"
    order+=(export-before import-before)
fi
# TOOLS="scan export ...": only these, in this order (the scan is always among them).
if [[ -n ${TOOLS:-} ]]; then
    read -r -a order <<<"$TOOLS"
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A wall cpu rss
for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < ${#order[@]}; k++)); do
        t=${order[$(((k + r) % ${#order[@]}))]}
        stats=$(mktemp)
        # shellcheck disable=SC2086
        /usr/bin/time -o "$stats" -f '%e %U %S %M' ${cmd[$t]} >/dev/null 2>&1
        read -r s u y m <"$stats"
        rm -f "$stats"
        wall[$t]+="$s "
        cpu[$t]+="$(echo "$u $y" | awk '{printf "%.2f", $1 + $2}') "
        rss[$t]+="$m "
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The median over rounds of each round's ratio to the plain scan.
ratio() {
    local -a a b
    read -r -a a <<<"${wall[$1]}"
    read -r -a b <<<"${wall[scan]}"
    for ((i = 0; i < ${#a[@]}; i++)); do echo "${a[$i]} ${b[$i]}" | awk '{printf "%.3f ", $1 / $2}'; done |
        median
}
printf 'export file: %s bytes; %d runs\n\n' "$(stat -c %s "$work/moravik.json")" "$runs"
printf '| run | wall s (median) | all runs | ratio to scan (median) | CPU s (median) | peak RSS MB (median) |\n'
printf '|---|---|---|---|---|---|\n'
for t in "${order[@]}"; do
    printf '| %s | %s | %s | %s | %s | %.1f |\n' "$t" "$(echo "${wall[$t]}" | median)" "${wall[$t]}" \
        "$(ratio "$t")" "$(echo "${cpu[$t]}" | median)" \
        "$(echo "${rss[$t]}" | median | awk '{print $1/1024}')"
done
