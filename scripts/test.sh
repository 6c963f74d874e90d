#!/usr/bin/env bash
# Builds Moravik with its tests and runs every test; then builds the core alone (no window, no
# Qt beyond Qt Core) and runs its tests, so a UI dependency that creeps into the core fails here.
# With --sanitize: the same in build-sanitize, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report from our code fails its test. Leaks that Qt, GLib and
# the libraries below them keep until exit are suppressed by scripts/sanitize/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
core_build=build-core
configure=()
if [ "${1:-}" = --sanitize ]; then
    build=build-sanitize
    core_build=build-core-sanitize
    # Without the vptr check: it needs a free descriptor for every check it makes, and the tests
    # that lower the open-file limit leave none, so it would call each virtual call invalid.
    flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"
    flags+=" -fno-sanitize-recover=undefined"
    configure=(-DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
               -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined")
    # Also for the build: it runs each test binary once to list its tests. Full stacks for every
    # allocation (Qt is built without frame pointers, and a leak is told apart from Qt's own by
    # the frames below it); an allocation that fails returns null, so a test that runs short of
    # memory meets std::bad_alloc as it does without the sanitizer.
    asan="detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1"
    export ASAN_OPTIONS="$asan:detect_stack_use_after_return=1:check_initialization_order=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ $# -gt 0 ]; then
    echo "usage: scripts/test.sh [--sanitize]" >&2
    exit 2
fi

scripts/install-deps.sh test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
cmake --build "$build"
# The QML linter: unknown properties, signal handlers for signals that do not exist, bad types.
cmake --build "$build" --target all_qmllint
jobs=$(nproc)
# GUI tests draw on Qt's offscreen platform; tests that need a session bus start their own.
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

cmake -S . -B "$core_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORAVIK_BUILD_UI=OFF \
      "${configure[@]}"
cmake --build "$core_build"
(cd "$core_build" && ctest --output-on-failure -j "$jobs")
