#!/usr/bin/env bash
# Times moravik-scan against the limit line (moravik-bare-walk, the fastest count-only walk we
# have), a plain walker with one shared stack of folders at 8 and 16 threads (the reference the
# limit line must beat), gdu, du and ncdu on a tree of 1M, 4M or 10M regular files: warm cache,
# the tools rotated every round, medians, and each ratio to the limit line taken round by round;
# on all cores and pinned to 2 cores; then cold-cache runs. The walkers and moravik-scan must
# count the same files and bytes, or the script stops.
#   bench/scan-vs-peers.sh [1M|4M|10M|small] [BUILD_DIR] [TREE_ROOT]
# "small" (about 50,000 files) is for checking the script itself, not for figures.
# The tree is TREE_ROOT/tree-<size>, made once by moravik-make-tree. Trees of 4M and 10M files
# need more inodes than most file systems have free: bench/loop-tree.sh makes an ext4 image for
# them. On such a loop mount the cold runs remount it (its cache alone is dropped); elsewhere
# they drop the page cache when that is allowed. A cold figure is printed only for a run that was
# cold: a drop that does not happen (the mount busy, the cache not droppable) stops the script
# with the reason, and a run that read less than COLD_FLOOR bytes a file from the disk (its
# getrusage inblock count, as /usr/bin/time's %I gives it) was served from memory: its figure is
# refused, said on stderr, and the script ends with status 1.
# Environment: RUNS (default 5; 0 skips the warm runs), TOOLS (default "bare shared8 shared16 moravik gdu du ncdu"; the
# ratios are to the first of them), COLD_RUNS (3; 0 skips the cold runs),
# MEM_WORKERS (worker counts for the bytes-per-file line, default "2 8 16"), PIN_CPUS (the two
# CPUs of the pinned runs, default 0,1; on a shared machine pick two that others leave idle),
# COLD_FLOOR (bytes a file a cold run must read, default 128: half an ext4 inode, as each
# file's inode has to come from the disk once; a warm run reads next to nothing), TREE (a tree
# someone else made, timed as it is: never built, written or removed; use COLD_RUNS=0 unless
# its mount is yours to remount).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=${1:-1M}
build=${2:-$here/../build}
treeRoot=${3:-/var/tmp/moravik-bench}
runs=${RUNS:-5}
coldRuns=${COLD_RUNS:-3}
read -r -a tools <<<"${TOOLS:-bare shared8 shared16 moravik gdu du ncdu}"
limit=${tools[0]}
read -r -a memWorkers <<<"${MEM_WORKERS:-2 8 16}"
cpus=${PIN_CPUS:-0,1}
coldFloor=${COLD_FLOOR:-128}
case $size in
small) scale=0.05 ;;
1M) scale=1 ;;
4M) scale=4 ;;
10M) scale=10 ;;
*) echo "size must be 1M, 4M, 10M or small" >&2; exit 2 ;;
esac

die() {
    printf 'scan-vs-peers: %s\n' "$*" >&2
    exit 1
}

needs() { [[ " ${tools[*]} " == *" $1 "* ]] && ! command -v "$1" >/dev/null; }
if needs gdu || needs ncdu || [ ! -x /usr/bin/time ]; then
    sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends gdu ncdu time >/dev/null
fi
cmake --build "$build" --target moravik-scan moravik-make-tree moravik-bare-walk \
    moravik-shared-stack-walk >/dev/null
scan=$build/cli/moravik-scan
bare=$build/bench/moravik-bare-walk
shared=$build/bench/moravik-shared-stack-walk

tree=${TREE:-$treeRoot/tree-$size}
if [ -n "${TREE:-}" ]; then
    [ -d "$tree" ] || die "TREE=$tree is not a folder"
elif [ ! -f "$tree/.complete-v2" ]; then
    echo "Building the benchmark tree in $tree ..." >&2
    mkdir -p "$treeRoot"
    rm -rf "$tree"
    "$build/bench/moravik-make-tree" "$tree" "$scale"
    touch "$tree/.complete-v2"
fi
# Files and allocated bytes, as each counting tool reports them: they must agree.
counts() { sed 's/.*"files":\([0-9]*\).*"totalSize":\([0-9]*\).*/\1 \2/'; }
read -r files bytes < <("$scan" --json "$tree" | counts)
for walker in "$bare" "$shared"; do
    read -r f b < <("$walker" "$tree" | counts)
    [ "$f" = "$files" ] && [ "$b" = "$bytes" ] ||
        die "$(basename "$walker") counts $f files, $b bytes; moravik-scan $files files, $bytes bytes"
done
# The size of a run that finds nothing to scan (it fails, as it should).
startup=$({ /usr/bin/time -f '%M' "$scan" --json /nonexistent 2>&1 >/dev/null || true; } | tail -1)
startup=${startup##* }

declare -A cmd=(
    [bare]="$bare $tree"
    [shared8]="$shared --workers 8 $tree"
    [shared16]="$shared --workers 16 $tree"
    [moravik]="$scan --json $tree"
    [du]="du -s $tree"
    [ncdu]="ncdu -0 -o /dev/null $tree"
    [gdu]="gdu -n -p $tree"
)

# One run: prints "seconds kilobytes blocks-read system-seconds user-seconds" (blocks of 512
# bytes read from the disk, getrusage's ru_inblock of the tool and its threads).
measure() {
    local pin=$1; shift
    local stats
    stats=$(mktemp)
    if [ "$pin" = 2 ]; then
        /usr/bin/time -o "$stats" -f '%e %M %I %S %U' taskset -c "$cpus" "$@" >/dev/null 2>&1 || true
    else
        /usr/bin/time -o "$stats" -f '%e %M %I %S %U' "$@" >/dev/null 2>&1 || true
    fi
    tail -1 "$stats"
    rm -f "$stats"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : 0)}'; }
spread() { sort -g | awk '{a[NR]=$1} END {printf "%s–%s", a[1], a[NR]}'; }

printf '%d files, %d bytes allocated (%s); moravik-scan start-up RSS %d KB; %d runs, tools rotated each round; load average %s\n\n' \
    "$files" "$bytes" "$size" "$startup" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$runs" -gt 0 ]; then # RUNS=0: the cold runs alone
    for pin in all 2; do
        declare -A times=() mems=() ratios=() cpus_=()
        for t in "${tools[@]}"; do
            # shellcheck disable=SC2086
            measure "$pin" ${cmd[$t]} >/dev/null # warm the cache
        done
        for round in $(seq "$runs"); do
            declare -A this=()
            # Rotated: each tool runs first once in a while, so that drift is shared out.
            n=${#tools[@]}
            for k in $(seq 0 $((n - 1))); do
                t=${tools[$(((k + round) % n))]}
                # shellcheck disable=SC2086
                read -r s m _ y u < <(measure "$pin" ${cmd[$t]})
                this[$t]=$s
                times[$t]+="$s "
                mems[$t]+="$m "
                cpus_[$t]+="$(awk -v y="$y" -v u="$u" 'BEGIN { print y + u }') "
            done
            for t in "${tools[@]}"; do
                ratios[$t]+="$(awk -v a="${this[$t]}" -v b="${this[$limit]}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }') "
            done
        done
        label=$([ "$pin" = all ] && echo "all $(nproc) cores" || echo "taskset -c $cpus")
        printf '%s, warm cache; load average %s at the end\n' "$label" "$(cut -d' ' -f1-3 /proc/loadavg)"
        printf '| tool | wall s (median) | range | files/s | CPU s (user+system) | peak RSS MB | tool / %s (median of paired rounds) |\n|---|---|---|---|---|---|---|\n' "$limit"
        for t in "${tools[@]}"; do
            # shellcheck disable=SC2086
            med=$(printf '%s\n' ${times[$t]} | median)
            # shellcheck disable=SC2086
            rng=$(printf '%s\n' ${times[$t]} | spread)
            # shellcheck disable=SC2086
            mem=$(printf '%s\n' ${mems[$t]} | median)
            # shellcheck disable=SC2086
            rat=$(printf '%s\n' ${ratios[$t]} | median)
            # shellcheck disable=SC2086
            cpu=$(printf '%s\n' ${cpus_[$t]} | median)
            awk -v t="$t" -v s="$med" -v r="$rng" -v m="$mem" -v n="$files" -v q="$rat" -v c="$cpu" \
                'BEGIN { printf "| %s | %.2f | %s | %.0f | %.2f | %.1f | %.2f |\n", t, s, r, (s > 0 ? n / s : 0), c, m / 1024, q }'
        done
        echo
    done

    printf 'moravik-scan bytes per file above start-up, by worker count (all cores)\n'
    for w in "${memWorkers[@]}"; do
        read -r _ m _ _ _ < <(measure all "$scan" --json --workers "$w" "$tree")
        awk -v w="$w" -v m="$m" -v st="$startup" -v n="$files" \
            'BEGIN { printf "  %s workers: %.1f B/file\n", w, (m - st) * 1024 / n }'
    done
    echo
fi # warm runs

# Cold cache: the tree's own loop mount is remounted, or the whole page cache dropped. Either
# happens or the script stops: a failed umount inside an && list would not stop it, and the
# "cold" runs after it would be warm.
mountpoint=$(findmnt -n -o TARGET --target "$tree" || true)
source=$(findmnt -n -o SOURCE --target "$tree" || true)
# A process in another mount namespace (a sandbox, a test that unshares its mounts) that copied
# the mount keeps the file system alive after our umount: mounting it again would then bring
# back its warm caches. Prints such a process, if any.
heldElsewhere() {
    local devno=$1 f
    for f in /proc/[0-9]*/mountinfo; do
        if grep -q -- " $devno " "$f" 2>/dev/null; then
            f=${f#/proc/}
            printf '%s (%s)' "${f%/mountinfo}" "$(tr '\0' ' ' <"/proc/${f%/mountinfo}/cmdline" 2>/dev/null | cut -c1-80)"
            return 0
        fi
    done
    return 1
}
drop() {
    sync
    if [[ $source == /dev/loop* ]]; then
        local why devno holder=""
        devno=$(findmnt -n -o MAJ:MIN --mountpoint "$mountpoint" | tr -d " ")
        why=$(umount "$mountpoint" 2>&1) ||
            die "cold run: cannot unmount $mountpoint ($why); something holds it (fuser -vm $mountpoint), so no cold figure"
        # Such copies are mostly short-lived: wait for them a while.
        for _ in $(seq 50); do
            holder=$(heldElsewhere "$devno") || break
            sleep 0.2
        done
        if [ -n "$holder" ]; then
            mount "$source" "$mountpoint" || true
            die "cold run: $source stays mounted in another mount namespace, process $holder; its cache would survive the remount, so no cold figure"
        fi
        why=$(mount "$source" "$mountpoint" 2>&1) ||
            die "cold run: $mountpoint was unmounted but $source could not be mounted again ($why)"
        [ "$(findmnt -n -o SOURCE --mountpoint "$mountpoint" || true)" = "$source" ] ||
            die "cold run: $source is not mounted on $mountpoint after the remount"
    else
        { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null ||
            die "cold run: cannot drop the page cache (/proc/sys/vm/drop_caches)"
    fi
}
# Prints "wall-seconds read-MB system-seconds" for one run, and fails when it read less than the
# floor from the disk (it was served from memory). The drop comes before, in the script's own
# shell, so that its failure stops the script.
coldRun() {
    local pin=$1; shift
    local s inb sys
    read -r s _ inb sys _ < <(measure "$pin" "$@")
    awk -v s="$s" -v b="$inb" -v y="$sys" -v n="$files" -v f="$coldFloor" '
        BEGIN { printf "%s %.1f %s\n", s, b * 512 / 1e6, y; exit (b * 512 < n * f) }'
}
coldStatus=0
if [ "$coldRuns" -eq 0 ]; then
    echo "cold cache: not measured (COLD_RUNS=0)"
elif [[ $source == /dev/loop* && $(id -u) -eq 0 ]] || [ -w /proc/sys/vm/drop_caches ]; then
    printf 'cold cache (%s before each run), median of %d; a run must read at least %d bytes a file\n' \
        "$([[ $source == /dev/loop* ]] && echo "the loop mount remounted" || echo "page cache dropped")" \
        "$coldRuns" "$coldFloor"
    # Rounds, the tools rotated in each as in the warm runs, so that ratios pair runs of one round.
    declare -A walls=() reads=() syss=() refused=() cwall=()
    n=${#tools[@]}
    for round in $(seq "$coldRuns"); do
        for k in $(seq 0 $((n - 1))); do
            t=${tools[$(((k + round) % n))]}
            for pin in all 2; do
                drop
                # shellcheck disable=SC2086
                if out=$(coldRun "$pin" ${cmd[$t]}); then
                    read -r s r y <<<"$out"
                    walls[$t,$pin]+="$s " reads[$t,$pin]+="$r " syss[$t,$pin]+="$y "
                    cwall[$t,$pin,$round]=$s
                else
                    read -r s r y <<<"$out"
                    printf 'scan-vs-peers: %s cold run (%s) refused: %s s, but it read %s MB from the disk, under the floor of %s MB; it was not cold (or this kernel does not count block reads)\n' \
                        "$t" "$([ "$pin" = all ] && echo "all cores" || echo "taskset -c $cpus")" "$s" "$r" "$(awk -v n="$files" -v f="$coldFloor" 'BEGIN { printf "%.1f", n * f / 1e6 }')" >&2
                    refused[$t,$pin]=$((${refused[$t,$pin]:-0} + 1))
                fi
            done
        done
    done
    printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf '| tool | wall s, all cores | read MB | system s | / gdu | wall s, taskset -c %s | read MB | system s | / gdu |\n|---|---|---|---|---|---|---|---|---|\n' "$cpus"
    # The median of the round-by-round ratios to gdu, over rounds where both runs were cold.
    toGdu() {
        local t=$1 pin=$2 r out=""
        for r in $(seq "$coldRuns"); do
            [ -n "${cwall[$t,$pin,$r]:-}" ] && [ -n "${cwall[gdu,$pin,$r]:-}" ] &&
                out+="$(awk -v a="${cwall[$t,$pin,$r]}" -v b="${cwall[gdu,$pin,$r]}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }') "
        done
        # shellcheck disable=SC2086
        [ -n "$out" ] && printf '%s\n' $out | median | awk '{ printf "%.2f", $1 }'
    }
    for t in "${tools[@]}"; do
        row=()
        for pin in all 2; do
            if [ "${refused[$t,$pin]:-0}" -gt 0 ]; then
                coldStatus=1
                row+=("refused (${refused[$t,$pin]} of $coldRuns not cold)" "" "" "")
            else
                # shellcheck disable=SC2086
                row+=("$(printf '%s\n' ${walls[$t,$pin]} | median)" "$(printf '%s\n' ${reads[$t,$pin]} | median)"
                      "$(printf '%s\n' ${syss[$t,$pin]} | median)" "$(toGdu "$t" "$pin" || true)")
            fi
        done
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$t" "${row[@]}"
    done
else
    echo "scan-vs-peers: cold cache not measured: needs root for the loop mount or a writable /proc/sys/vm/drop_caches" >&2
    coldStatus=1
fi
exit "$coldStatus"
