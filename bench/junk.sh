#!/usr/bin/env bash
# Junk scan benchmark: one fixture account (300,000 cache files), measured on all cores and on
# two cores. Usage: bench/junk.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
fixture=$(mktemp -d /tmp/moravik-bench-junk-XXXXXX)
trap 'rm -rf -- "$fixture"' EXIT
"$build/bench/bench-junk" --fixture "$fixture" --runs 1 >/dev/null
echo "all cores:"
"$build/bench/bench-junk" --fixture "$fixture"
echo "taskset -c 0,1:"
taskset -c 0,1 "$build/bench/bench-junk" --fixture "$fixture"
