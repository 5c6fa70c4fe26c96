#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the workbench.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
scripts/ensure-packages.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exe="$build/Quorvel/qvstudio"
if [ -x "$exe" ]; then
  exec "$exe" "$@"
fi
echo "The workbench (qvstudio) is not built yet: the libraries built, there is no program to start."
