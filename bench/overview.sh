#!/usr/bin/env bash
# Storage overview benchmark: categories() against du -s over the same folders, on all cores
# and on two (taskset -c 0,1). Usage: bench/overview.sh [BUILD_DIR] [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=${2:-500000}
cmake --build "$build" --target bench-overview >/dev/null
tree=$(mktemp -d "${TMPDIR:-/tmp}/moravik-bench-overview-XXXXXX")
trap 'rm -rf -- "$tree"' EXIT
echo "all cores:"
"$build/bench/bench-overview" --tree "$tree" --files "$files"
echo "taskset -c 0,1:"
taskset -c 0,1 "$build/bench/bench-overview" --tree "$tree" --files "$files"
