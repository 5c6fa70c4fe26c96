#!/usr/bin/env bash
# Fuzz one target for a while: fuzz/run.sh NAME [SECONDS]
# Fuzz every target in turn:   fuzz/run.sh --all [SECONDS]
# Installs clang and its libFuzzer when they are missing, builds with them in
# build/fuzz, then fuzzes with the checked-in corpus as the seed (new inputs
# go to build/fuzz/corpus-NAME, inputs that fail to build/fuzz/found-NAME/).
# The first sanitizer report, undefined behaviour included, stops the run.
# With --all each target gets one line: executions, coverage, and what it
# found; the script fails when the build fails (its log is shown) or any
# target found something or did not run.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: fuzz/run.sh NAME [SECONDS] | fuzz/run.sh --all [SECONDS]"
name=${1:?$usage}
secs=${2:-60}

# clang with its libFuzzer runtime (Debian keeps the runtime apart).
scripts/ensure-packages.sh clang libclang-rt-dev

export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp

mkdir -p build/fuzz
build_log=build/fuzz/build.log
# Builds the targets given (all when none); on failure shows the end of the
# log and stops.
build() {
  if ! { cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
           -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_QT=OFF -DQV_BUILD_BENCH=OFF &&
         cmake --build build/fuzz ${1:+--target "$@"}; } >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    echo "fuzz/run.sh: the fuzz build failed; the whole log is $build_log" >&2
    exit 2
  fi
}

# Fuzzes one target; its output goes to build/fuzz/log-NAME.txt when $2 is "quiet".
fuzz_one() {
  local target=$1 mode=${2:-}
  mkdir -p "build/fuzz/corpus-$target" "build/fuzz/found-$target"
  local cmd=("build/fuzz/fuzz/fuzz_$target" -max_total_time="$secs" -print_final_stats=1
             -artifact_prefix="build/fuzz/found-$target/"
             "build/fuzz/corpus-$target" "fuzz/corpus/$target")
  if [ "$mode" = quiet ]; then
    "${cmd[@]}" >"build/fuzz/log-$target.txt" 2>&1
  else
    "${cmd[@]}"
  fi
}

if [ "$name" != "--all" ]; then
  build "fuzz_$name"
  fuzz_one "$name"
  exit
fi

build
failed=0
for src in fuzz/*.cpp; do
  target=$(basename "$src" .cpp)
  rm -f "build/fuzz/found-$target"/*
  rc=0
  fuzz_one "$target" quiet || rc=$?
  log="build/fuzz/log-$target.txt"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  found=$(ls "build/fuzz/found-$target" 2>/dev/null | head -1)
  if [ "$rc" -eq 0 ] && [ -z "$found" ] && [ -n "$runs" ]; then
    verdict="nothing found"
  elif [ "$rc" -eq 0 ] && [ -z "$found" ]; then
    verdict="DID NOT RUN (see $log)"
    failed=1
  else
    verdict="FOUND ${found:+build/fuzz/found-$target/$found }(exit $rc, see $log)"
    failed=1
  fi
  printf '%-22s %10s execs  cov %6s  %s\n' "$target" "${runs:-?}" "${cov:-?}" "$verdict"
done
exit $failed
