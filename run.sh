#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the workbench
# with the project named on the command line, if any.
set -euo pipefail
# The project is named from where the command was given.
if [ $# -gt 0 ] && [ -n "$1" ]; then set -- "$(realpath -m -- "$1")" "${@:2}"; fi
cd "$(dirname "$(readlink -f "$0")")"
scripts/ensure-packages.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exec "$build/Quorvel/qvstudio" "$@"
