#!/bin/sh
# The window against the command line under a real X server (Xvfb, the xcb platform, the GL
# driver's software renderer), on all CPUs and on two:
#
#   bench/window-latency.sh TREE [PROCESSES] [BENCH...]
#
# TREE is scanned as it is (a tree of moravik-make-tree). Each BENCH (default:
# build/bench/bench-window-latency; give the previous code's binary too to compare) runs in
# PROCESSES processes (default 3) of 3 rounds each, the binaries taking turns process by process;
# every round times build/cli/moravik-scan on TREE beside the window's scan, before it or after it
# in turn. Every run is under `nice -n -10`; CPUS="all 0,1" (the default) names the CPU sets;
# CLI_NICE=10 runs the CLI at the level of the window's walk workers (10 below the window).
# Prints each process's table, then per binary and CPU set the medians of the rounds: click to
# result, the CLI, the per-round ratio, frames and drawing CPU during the scan; the longest gaps;
# peak RSS per file (first round of each process only: the peak carries over); the click to the
# first frame that draws the result; what the process still holds half a second after the result,
# per file. TRACE=FILE passes --trace FILE (gaps, frames and RSS over time) to every run.
set -eu

tree=${1:?usage: window-latency.sh TREE [PROCESSES] [BENCH...]}
processes=${2:-3}
[ $# -ge 2 ] && shift 2 || shift $#
[ $# -eq 0 ] && set -- build/bench/bench-window-latency
cli=${CLI:-build/cli/moravik-scan}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

run() { # LABEL CPUS BENCH
    if [ "$2" = all ]; then pin=""; else pin="taskset -c $2"; fi
    echo "== $1 cpus=$2 load: $(cut -d' ' -f1-3 /proc/loadavg)"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" \
        nice -n -10 $pin "$3" --files 0 --tree "$tree" --rounds 3 --cli "$cli" --cli-nice "${CLI_NICE:-0}" ${TRACE:+--trace "$TRACE"} 2>/dev/null |
        sed "s|^|$1 $2 |"
}

for cpus in ${CPUS:-all 0,1}; do
    p=1
    while [ "$p" -le "$processes" ]; do
        for bench in "$@"; do
            run "$(basename "$bench")" "$cpus" "$bench" | tee -a "$log"
        done
        p=$((p + 1))
    done
done

echo
echo "| binary | CPUs | click to result | CLI | ratio (median of rounds) | frames | drawing CPU | CPU, window / CLI | longest gap per round | rounds with a gap over 50 ms | peak RSS per file | result drawn | RSS held per file |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
awk -F'|' '
function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function low(list,   n, a, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
function high(list,   n, a, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 > m + 0) m = a[i]; return m }
NF >= 19 && $2 ~ /^ *[0-9]+ *$/ {
    split($1, head, " "); key = head[1] " | " head[2]
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    scan[key] = scan[key] " " ($4 + 0); cli[key] = cli[key] " " ($5 + 0); ratio[key] = ratio[key] " " ($6 + 0)
    frames[key] = frames[key] " " ($7 + 0); draw[key] = draw[key] " " ($11 + 0)
    cpu[key] = cpu[key] " " ($9 + 0); clicpu[key] = clicpu[key] " " ($19 + 0)
    gap[key] = gap[key] " " ($13 + 0); if ($15 + 0 > 0) over[key]++; rounds[key]++
    drawn[key] = drawn[key] " " ($20 + 0); held[key] = held[key] " " ($21 + 0)
    if ($2 + 0 == 1) rss[key] = rss[key] " " ($18 + 0)
}
END {
    for (k = 1; k <= keys; k++) {
        key = order[k]
        printf "| %s | %.0f ms | %.0f ms | %.2f | %.0f | %.0f ms | %.0f / %.0f ms | %.1f–%.1f ms | %d of %d | %.1f B | %.0f ms | %.1f B |\n", key,
            median(scan[key]), median(cli[key]), median(ratio[key]), median(frames[key]), median(draw[key]),
            median(cpu[key]), median(clicpu[key]),
            low(gap[key]), high(gap[key]), over[key], rounds[key], median(rss[key]),
            median(drawn[key]), median(held[key])
    }
}' "$log"
