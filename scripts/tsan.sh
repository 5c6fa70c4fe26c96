#!/usr/bin/env bash
# Builds the tools, runtime, history, remote, program-editor, transfer-forms
# core, Tolvik core, live-page list and firmware-loader core tests with ThreadSanitizer (only those, and only what
# they link: they hold the threads, locks, events, sockets and transports,
# the program editor's live-value tables and the forwarders of transfer
# reports, the firmware loader's page writer) and runs them through CTest, in parallel.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
build=build/tsan
tests=(qvtools_tests qvhist_tests qvruntime_tests qvremote_tests qveditor_tests qvxfer_tests tolvik_tests qvlivepage_tests qvisp_tests)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQV_WERROR=ON -DQV_SANITIZE=thread \
  -DQV_BUILD_QT=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# The tests run without address randomisation where the kernel allows it
# (CMake wraps them in setarch -R): some kernels randomise more address bits
# than this ThreadSanitizer runtime can map around.
regex="^($(IFS='|'; echo "${tests[*]}"))(_[0-9]+)?\$"
ctest --test-dir "$build" -R "$regex" -j "$(nproc)" --output-on-failure
