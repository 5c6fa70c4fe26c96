#!/usr/bin/env bash
# Builds every benchmark program in a release tree of its own (build/bench,
# without the tests) and runs the one named:
#   scripts/bench.sh               builds them all and lists them
#   scripts/bench.sh NAME [ARGS]   then runs bench_NAME with Google Benchmark's ARGS
# ./test.sh builds no benchmark: its sanitizer tree gives no numbers worth
# reading, and CI's time goes to the tests.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
scripts/ensure-packages.sh
# Not build/release: ./run.sh configures that tree without benchmarks.
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON -DQV_BUILD_TESTS=OFF >/dev/null
scripts/check-deps.sh "$build"
cmake --build "$build" -j "$(nproc)" --target benchmarks
programs=$(find "$build" -name 'bench_*' -type f -perm -u+x | sort)
if [ $# -eq 0 ]; then
  echo "$programs"
  exit 0
fi
program=$(echo "$programs" | grep "/bench_$1\$" || true)
[ -n "$program" ] || { echo "no benchmark bench_$1" >&2; exit 2; }
shift
exec "$program" "$@"
