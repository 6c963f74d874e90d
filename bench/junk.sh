#!/usr/bin/env bash
# Junk scan benchmark: one fixture account (300,000 cache files), measured on all cores and on
# two cores, against du and against the limit line (moravik-bare-walk over the same four
# folders, a whole process). Rounds alternate which of the two runs first; each ratio is the
# median of the round-by-round ratios.
#   bench/junk.sh [BUILD_DIR]
# Environment: ROUNDS (default 7), PIN_CPUS (the two CPUs of the pinned runs, default 0,1).
set -euo pipefail
build=${1:-build}
rounds=${ROUNDS:-7}
cpus=${PIN_CPUS:-0,1}
cmake --build "$build" --target bench-junk moravik-bare-walk >/dev/null
fixture=$(mktemp -d /tmp/moravik-bench-junk-XXXXXX)
trap 'rm -rf -- "$fixture"' EXIT
"$build/bench/bench-junk" --fixture "$fixture" --runs 1 >/dev/null
folders=("$fixture/home/.cache" "$fixture/home/.local/share" "$fixture/home/.config" "$fixture/tmp")

field() { sed "s/.*\"$1\": *\([0-9.]*\).*/\1/"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : 0)}'; }
spread() { sort -g | awk '{a[NR]=$1} END {printf "%s–%s", a[1], a[NR]}'; }
pinned() { if [ "$pin" = 2 ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
bareRun() {
    local t0 t1
    t0=$(date +%s%N)
    pinned "$build/bench/moravik-bare-walk" "${folders[@]}" >/dev/null
    t1=$(date +%s%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

printf '%s\n' "$("$build/bench/moravik-bare-walk" "${folders[@]}")"
for pin in all 2; do
    scans=() bares=() dus=() toBare=() toDu=()
    bareRun >/dev/null # warm
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) = 0 ]; then
            b=$(bareRun)
            out=$(pinned "$build/bench/bench-junk" --fixture "$fixture" --runs 1)
        else
            out=$(pinned "$build/bench/bench-junk" --fixture "$fixture" --runs 1)
            b=$(bareRun)
        fi
        s=$(field scan_median_s <<<"$out") d=$(field du_median_s <<<"$out")
        scans+=("$s") bares+=("$b") dus+=("$d")
        toBare+=("$(awk -v a="$s" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
        toDu+=("$(awk -v a="$s" -v b="$d" 'BEGIN { printf "%.3f", a / b }')")
    done
    label=$([ "$pin" = all ] && echo "all $(nproc) cores" || echo "taskset -c $cpus")
    printf '%s, %d rounds, load average %s at the end\n' "$label" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  scan %s s (%s), bare walk %s s (%s), du %s s (%s); scan / bare walk %s, scan / du %s\n' \
        "$(printf '%s\n' "${scans[@]}" | median)" "$(printf '%s\n' "${scans[@]}" | spread)" \
        "$(printf '%s\n' "${bares[@]}" | median)" "$(printf '%s\n' "${bares[@]}" | spread)" \
        "$(printf '%s\n' "${dus[@]}" | median)" "$(printf '%s\n' "${dus[@]}" | spread)" \
        "$(printf '%s\n' "${toBare[@]}" | median)" "$(printf '%s\n' "${toDu[@]}" | median)"
done
