#!/usr/bin/env bash
# Builds Moravik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORAVIK_BUILD_TESTS=OFF
cmake --build build-release --target moravik

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
Moravik is built (build-release/src/app/moravik) but there is no display to open its window on:
neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop session, or on a virtual
display with:  xvfb-run -a build-release/src/app/moravik
MSG
    exit 1
fi
exec build-release/src/app/moravik "$@"
