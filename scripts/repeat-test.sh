#!/usr/bin/env bash
# Runs one test program many times to find the tests that fail only now and
# then:
#   scripts/repeat-test.sh PROGRAM COUNT [BUILD_DIR] [PARALLEL]
# PROGRAM is a test program of BUILD_DIR (build/asan by default), by name
# (qviodev_tests) or path; it runs COUNT times, PARALLEL at a time (1 by
# default), each run in a folder of its own under BUILD_DIR/repeat/, with
# the environment ./test.sh gives the tests (GTEST_FILTER and the like pass
# through). A run that outlives CTest's 600 s is stopped. The output of each
# failed run is kept in its folder; the passed ones are removed. At the end a
# line per failed run names its log and its failed or hung tests, and the
# last lines name the slowest test met (against the watchdog's limit, see
# testing/main/watchdog.h) and count the failures; the exit status is 1 when
# any run failed.
# Try it with the machine busy too: taskset -c 0,1 scripts/repeat-test.sh ...
set -euo pipefail
src=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
program=${1:?usage: repeat-test.sh PROGRAM COUNT [BUILD_DIR] [PARALLEL]}
count=${2:?usage: repeat-test.sh PROGRAM COUNT [BUILD_DIR] [PARALLEL]}
build=$(cd "${3:-$src/build/asan}" && pwd)
parallel=${4:-1}

if [ ! -x "$program" ]; then
  found=$(find "$build" -path "$build/repeat" -prune -o -type f -executable -name "$program" -print -quit)
  [ -n "$found" ] || { echo "no test program $program in $build" >&2; exit 2; }
  program=$found
fi
program=$(readlink -f "$program")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$src/scripts/lsan.supp
export QT_QPA_PLATFORM=offscreen
export QV_SOURCE_DIR=$src
export PROGRAM=$program
out=$build/repeat/$(basename "$program")-$(date +%Y%m%d-%H%M%S)-$$
export OUT=$out
mkdir -p "$out"

# One run in its own folder: "pass" or "fail" into its status file.
run_one() {
  local dir=$OUT/run_$1
  mkdir -p "$dir"
  cd "$dir"
  if timeout -k 10 600 "$PROGRAM" >output.log 2>&1; then
    echo pass >status
  else
    echo "fail $?" >status
  fi
}
export -f run_one

echo "$(basename "$program"): $count runs, $parallel at a time, in $out"
seq 1 "$count" | xargs -P "$parallel" -I{} bash -c 'run_one {}'

failed=0
slowest=$(cat "$out"/run_*/output.log | sed -nE 's/^\[       OK \] ([^ ]+) \(([0-9]+) ms\)$/\2 \1/p' | sort -n | tail -1)
for dir in "$out"/run_*; do
  read -r result code <"$dir/status"
  if [ "$result" = pass ]; then
    rm -rf "$dir"
    continue
  fi
  failed=$((failed + 1))
  [ "$code" = 124 ] && why="timed out" || why="exit $code"
  tests=$(grep -ohE '^\[  FAILED  \] [^ ,]+\.[^ ,]+|WATCHDOG \] [^ ]+ has run' "$dir/output.log" | sort -u |
          sed -E 's/^\[  FAILED  \] //; s/^WATCHDOG \] (.*) has run/\1 (hung)/' | tr '\n' ' ')
  echo "FAILED $dir/output.log ($why): ${tests:-no test named}"
done
[ -n "$slowest" ] && echo "slowest test: ${slowest#* } (${slowest%% *} ms)"
echo "$(basename "$program"): $failed of $count runs failed"
[ "$failed" -eq 0 ] && rmdir "$out" 2>/dev/null || true
[ "$failed" -eq 0 ]
