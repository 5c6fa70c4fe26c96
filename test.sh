#!/usr/bin/env bash
# Installs what is missing, checks the dependencies between the libraries
# (scripts/check-deps.sh), builds every library, test and fuzz replay with
# AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks are
# scripts/bench.sh's, in a release tree), and runs
# all tests through CTest, after the tools tests under ThreadSanitizer
# (scripts/tsan.sh). ./test.sh --tsan runs only the latter. CTest's summary
# closes the output.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
scripts/ensure-packages.sh
if [ "${1:-}" = "--tsan" ]; then
  exec scripts/tsan.sh
fi

jobs=$(nproc)
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQV_WERROR=ON \
  -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCH=OFF
scripts/check-deps.sh "$build"
cmake --build "$build" -j "$jobs"
scripts/tsan.sh

# The leak check's __tls_get_addr hook in GCC 12's runtime takes a dynamic
# TLS block that happens to start 16 bytes into a page for a glibc 2.19 one and
# reads a bogus range: the check's own thread then crashes at exit ("Tracer
# caught signal 11") after every test passed. Without the hook the check
# runs as before, minus dynamic TLS as a root.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs"
