#!/usr/bin/env bash
# Installs what is missing, builds the workbench in release mode and starts
# it with the project named on the command line, if any. The release tree
# holds no tests and no benchmarks (scripts/bench.sh has a tree of its own),
# and only the workbench and what it links are built here: the other programs
# are `cmake --build build/release --target programs`.
set -euo pipefail
# The project is named from where the command was given.
if [ $# -gt 0 ] && [ -n "$1" ]; then set -- "$(realpath -m -- "$1")" "${@:2}"; fi
cd "$(dirname "$(readlink -f "$0")")"
scripts/ensure-packages.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target qvstudio
exec "$build/Quorvel/qvstudio" "$@"
