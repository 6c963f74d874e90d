#!/usr/bin/env bash
# Builds Moravik with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# The QML linter: unknown properties, signal handlers for signals that do not exist, bad types.
cmake --build build --target all_qmllint
jobs=$(nproc)
cd build
# GUI tests draw on Qt's offscreen platform; tests that need a session bus start their own.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
