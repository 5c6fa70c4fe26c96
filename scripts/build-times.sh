#!/usr/bin/env bash
# Where the build's time goes:   scripts/build-times.sh BUILD_DIR [N]
# Reads BUILD_DIR/.ninja_log (the newest entry of each output) and prints the
# seconds of its commands per target and per source folder, heaviest first
# (N lines each, 25 by default), then totals for tests (test programs and the
# peers of testing/), fuzz drivers, benchmarks and production code, and for
# compiling and linking. A compile or link runs on one core, so its seconds
# are CPU-seconds; on a loaded machine they grow with the load.
set -euo pipefail
build=${1:?usage: build-times.sh BUILD_DIR [N]}
top=${2:-25}
log=$build/.ninja_log
[ -f "$log" ] || { echo "$log missing: build first" >&2; exit 2; }

awk '
# The target and source folder of an output path.
function classify(out,   p, i, dir, rest) {
  tgt = ""; folder = ""
  if ((i = index(out, "/CMakeFiles/")) > 0 && match(out, /\.dir\//)) {
    dir = substr(out, 1, i - 1)
    p = substr(out, i + 12); tgt = substr(p, 1, index(p, ".dir/") - 1)
    rest = substr(out, RSTART + RLENGTH)
    while (substr(rest, 1, 3) == "__/") {     # a source beside the CMake folder
      rest = substr(rest, 4); sub(/\/[^\/]*$/, "", dir)
    }
    folder = dir
    if (match(rest, /\/[^\/]*$/)) folder = dir "/" substr(rest, 1, RSTART - 1)
    kind = "compile"
  } else {
    n = split(out, parts, "/"); tgt = parts[n]
    sub(/^lib/, "", tgt); sub(/\.a$/, "", tgt); sub(/_rc\.cpp$/, " (resources)", tgt)
    folder = out; sub(/\/[^\/]*$/, "", folder); if (folder == out) folder = "."
    kind = (out ~ /_rc\.cpp$/) ? "compile" : "link"
  }
  if (out ~ /(^|\/)fuzz\//) group = "fuzz drivers"
  else if (out ~ /(^|\/)bench\//) group = "benchmarks"
  else if (tgt ~ /_tests$/ || tgt ~ /^(qvtesting|qvfakes|qvremotepeer|qvrunheadless)$/ ||
           folder ~ /(^|\/)tests(\/|$)/ || folder ~ /^testing(\/|$)/) group = "tests"
  else group = "production"
}
NR == 1 { next }
{
  start[$4] = $1; end[$4] = $2    # later entries of an output replace earlier ones
}
END {
  for (out in start) {
    if (out ~ /cmake\.verify_globs$/) continue
    s = (end[out] - start[out]) / 1000.0
    classify(out)
    bytgt[tgt] += s; nt[tgt]++; byfolder[folder] += s; nf[folder]++
    bygroup[group] += s; ng[group]++; bykind[kind] += s; nk[kind]++; all += s; steps++
  }
  for (t in bytgt) printf "1\t%s\t%.1f\t%d\n", t, bytgt[t], nt[t]
  for (f in byfolder) printf "2\t%s\t%.1f\t%d\n", f, byfolder[f], nf[f]
  for (g in bygroup) printf "3\t%s\t%.1f\t%d\n", g, bygroup[g], ng[g]
  for (k in nk) printf "4\t%s\t%.1f\t%d\n", k, bykind[k], nk[k]
  printf "5\tall\t%.1f\t%d\n", all, steps
}' "$log" | sort -t$'\t' -k1,1n -k3,3gr |
awk -F'\t' -v top="$top" '
function head(title) { printf "%s%-34s %9s %6s %9s\n", (NR > 1 ? "\n" : ""), title, "seconds", "steps", "per step" }
$1 != last { last = $1; shown = 0
  head($1 == 1 ? "target" : $1 == 2 ? "folder" : $1 == 3 ? "totals" : $1 == 4 ? "step kind" : "whole build") }
$1 > 2 || shown++ < top { printf "%-34s %9.1f %6d %9.2f\n", $2, $3, $4, $3 / $4 }'
