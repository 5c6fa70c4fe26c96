#!/usr/bin/env bash
# Fuzz one target for a while: fuzz/run.sh NAME [SECONDS]
# Builds with clang and libFuzzer in build/fuzz, then fuzzes with the
# checked-in corpus as the seed (new inputs go to build/fuzz/corpus-NAME).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: fuzz/run.sh NAME [SECONDS]}
secs=${2:-60}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_QT=OFF >/dev/null
cmake --build build/fuzz --target "fuzz_$name"
mkdir -p "build/fuzz/corpus-$name"
"build/fuzz/fuzz/fuzz_$name" -max_total_time="$secs" \
  "build/fuzz/corpus-$name" "fuzz/corpus/$name"
