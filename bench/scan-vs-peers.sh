#!/usr/bin/env bash
# Times moravik-scan against du, ncdu and gdu on a tree of about 1,000,000 regular files:
# warm cache, median of 5 whole-process runs, on all cores and pinned to 2 cores; then one
# cold-cache run of each where the page cache can be dropped.
#   bench/scan-vs-peers.sh [BUILD_DIR] [TREE_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tree=${2:-/var/tmp/moravik-bench-tree}
runs=${RUNS:-5}

if ! command -v gdu >/dev/null || ! command -v ncdu >/dev/null || [ ! -x /usr/bin/time ]; then
    sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends gdu ncdu time >/dev/null
fi
cmake --build "$build" --target moravik-scan moravik-make-tree >/dev/null
scan=$build/bench/moravik-scan

if [ ! -f "$tree/.complete-v1" ]; then
    echo "Building the benchmark tree in $tree ..." >&2
    rm -rf "$tree"
    "$build/bench/moravik-make-tree" "$tree"
    touch "$tree/.complete-v1"
fi
files=$("$scan" "$tree" | sed 's/.*"files":\([0-9]*\).*/\1/')
startup=$(/usr/bin/time -f '%M' "$scan" /nonexistent 2>&1 >/dev/null | tail -1)
startup=${startup##* }

declare -A cmd=(
    [moravik-scan]="$scan $tree"
    [du]="du -s $tree"
    [ncdu]="ncdu -0 -o /dev/null $tree"
    [gdu]="gdu -n -p $tree"
)
tools=(moravik-scan du ncdu gdu)

# One run: prints "seconds kilobytes".
measure() {
    local pin=$1; shift
    local stats
    stats=$(mktemp)
    if [ "$pin" = 2 ]; then
        /usr/bin/time -o "$stats" -f '%e %M' taskset -c 0,1 "$@" >/dev/null 2>&1 || true
    else
        /usr/bin/time -o "$stats" -f '%e %M' "$@" >/dev/null 2>&1 || true
    fi
    tail -1 "$stats"
    rm -f "$stats"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%d files; moravik-scan start-up RSS %d KB\n\n' "$files" "$startup"
for pin in all 2; do
    declare -A wall=() rss=()
    for t in "${tools[@]}"; do
        # shellcheck disable=SC2086
        measure "$pin" ${cmd[$t]} >/dev/null # warm the cache
        times=() mems=()
        for _ in $(seq "$runs"); do
            # shellcheck disable=SC2086
            read -r s m < <(measure "$pin" ${cmd[$t]})
            times+=("$s") mems+=("$m")
        done
        wall[$t]=$(printf '%s\n' "${times[@]}" | median)
        rss[$t]=$(printf '%s\n' "${mems[@]}" | median)
    done
    label=$([ "$pin" = all ] && echo "all $(nproc) cores" || echo "taskset -c 0,1")
    printf '%s, warm cache, median of %d\n' "$label" "$runs"
    printf '| tool | wall s | files/s | peak RSS MB | time vs moravik-scan |\n|---|---|---|---|---|\n'
    for t in "${tools[@]}"; do
        awk -v t="$t" -v s="${wall[$t]}" -v m="${rss[$t]}" -v n="$files" -v base="${wall[moravik-scan]}" \
            'BEGIN { printf "| %s | %.2f | %.0f | %.1f | %.2f× |\n", t, s, (s > 0 ? n / s : 0), m / 1024, (base > 0 ? s / base : 0) }'
    done
    awk -v m="${rss[moravik-scan]}" -v st="$startup" -v n="$files" \
        'BEGIN { printf "moravik-scan: %.1f bytes per file above start-up\n\n", (m - st) * 1024 / n }'
done

if [ -w /proc/sys/vm/drop_caches ]; then
    printf 'cold cache (page cache dropped before each run), one run each\n'
    printf '| tool | wall s, all cores | wall s, taskset -c 0,1 |\n|---|---|---|\n'
    for t in "${tools[@]}"; do
        cold=()
        for pin in all 2; do
            sync
            echo 3 >/proc/sys/vm/drop_caches
            # shellcheck disable=SC2086
            read -r s _ < <(measure "$pin" ${cmd[$t]})
            cold+=("$s")
        done
        printf '| %s | %.2f | %.2f |\n' "$t" "${cold[0]}" "${cold[1]}"
    done
else
    echo "cold cache: not measured (cannot write /proc/sys/vm/drop_caches)"
fi
