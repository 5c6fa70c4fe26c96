#!/usr/bin/env bash
# Builds the tools, runtime, history and remote libraries and their tests with
# ThreadSanitizer (only those: they hold the threads, locks, events, sockets
# and transports, and the program editor's live-value tables) and runs the tests.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_WERROR=ON -DQV_SANITIZE=thread \
  -DQV_BUILD_QT=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvtools_tests qvhist_tests qvruntime_tests qvremote_tests qveditor_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Without address randomisation: some kernels randomise more address bits
# than this ThreadSanitizer runtime can map around.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  runner=(setarch "$(uname -m)" -R)
fi
"${runner[@]}" "$build/tools_src/qvtools_tests" --gtest_brief=1
"${runner[@]}" "$build/Hist/qvhist_tests" --gtest_brief=1
"${runner[@]}" "$build/runtime/qvruntime_tests" --gtest_brief=1
"${runner[@]}" "$build/RemoteQV/qvremote_tests" --gtest_brief=1
"${runner[@]}" "$build/editor/qveditor_tests" --gtest_brief=1
