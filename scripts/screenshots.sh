#!/usr/bin/env bash
# Renders every state of the window, light and dark, to docs/screenshots/*.png.
# On a virtual display (Xvfb) with OpenGL, so that shadows are drawn as on a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target moravik-screenshots
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1400x900x24" build/tools/moravik-screenshots docs/screenshots
