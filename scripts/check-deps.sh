#!/usr/bin/env bash
# The dependency check, run by CTest and by ./test.sh before the build:
#   scripts/check-deps.sh BUILD_DIR
# Over every source and header of the tree it checks that
#   - no Qt header is included in the folders of a Qt-free library (its row
#     of the floor table, cmake/QvFloors.cmake, says Qt "no"), its tests
#     included: a file belongs to the library of the nearest folder above it;
#   - each target includes only the folders it may see: its own and those of
#     the libraries it links (which the floor table holds to the plan);
#   - a quoted include with a folder names a top folder of the tree;
#   - the production sources write no log level and no Cancel id as a bare
#     number (scripts/check-names.sh).
# What it knows of the targets comes from CMake (BUILD_DIR/deps/targets.txt,
# written by qv_write_deps): staged include roots with their folders, the
# folders of each library with its Qt mark, each target's sources and its
# include folders.
# Each fault is one line "file:line: includes <X>: why" (or "file:line: why"
# for a bare number); the exit status is 1 when there is any.
set -euo pipefail
src=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
build=$(cd "${1:?usage: check-deps.sh BUILD_DIR}" && pwd)
deps=$build/deps/targets.txt
[ -f "$deps" ] || { echo "$deps missing: configure the build first" >&2; exit 2; }
cd "$src"
status=0

# Every source and header of the tree, in order.
sources() {
  find . -mindepth 1 \( -name '.*' -o -path './build*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) -printf '%P\n' | sort
}

# Production sources: neither tests nor test peers, fuzz targets or benchmarks.
sources | grep -vE '(^|/)tests/|^(testing|fuzz|bench)/|/bench/' | xargs -r scripts/check-names.sh || status=1

# Top-level folders of the tree: an include naming one of them is ours.
topdirs=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' -printf '%f ')

sources | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
  awk -v topdirs="$topdirs" -v deps="$deps" '
function dirname(p,   i) { i = match(p, /\/[^\/]*$/); return i ? substr(p, 1, i - 1) : "" }
function under(p, d) { return p == d || substr(p, 1, length(d) + 1) == d "/" }
# Is f in the folders of a Qt-free library (the nearest library folder)?
function qtfree(f,   d) {
  for (d = dirname(f); d != ""; d = dirname(d)) {
    if (d in libqt) return libqt[d] == "no"
  }
  return 0
}
# May target t include a header of folder d?
function allowed(t, d,   k, n, parts, i) {
  if ((t SUBSEP d) in flat) return 1
  n = split(trees[t], parts, " ")
  for (i = 1; i <= n; i++) if (under(d, parts[i])) return 1
  return 0
}
function allow(t, folder, mode) {
  if (mode == "tree") trees[t] = trees[t] " " folder
  else flat[t, folder] = 1
}
# The targets a file belongs to: those that compile it, else the owners of
# the nearest folder above it.
function owners(f,   d, t, out) {
  if (f in compiled) return compiled[f]
  for (d = dirname(f); d != ""; d = dirname(d)) {
    if (d in owned) return owned[d]
  }
  return ""
}
BEGIN {
  n = split(topdirs, t, " ")
  for (i = 1; i <= n; i++) ours[t[i]] = 1
  # R owner root folder mode | F library folder qt | S target source |
  # I target includedir ...
  while ((getline line < deps) > 0) {
    n = split(line, w, " ")
    if (w[1] == "F") {
      libqt[w[3]] = w[4]
    } else if (w[1] == "R") {
      rootdirs[w[3]] = rootdirs[w[3]] " " w[4] ":" w[5]
      if (!((w[4]) in owned) || index(" " owned[w[4]] " ", " " w[2] " ") == 0)
        owned[w[4]] = owned[w[4]] " " w[2]
    } else if (w[1] == "S") {
      compiled[w[3]] = compiled[w[3]] " " w[2]
      d = dirname(w[3])
      if (index(" " owned[d] " ", " " w[2] " ") == 0) owned[d] = owned[d] " " w[2]
      allow(w[2], d, "flat")
    } else if (w[1] == "I") {
      for (i = 3; i <= n; i++) incs[w[2]] = incs[w[2]] " " w[i]
    }
  }
  for (tg in incs) {
    n = split(incs[tg], r, " ")
    for (i = 1; i <= n; i++) {
      if (!(r[i] in rootdirs)) continue
      m = split(rootdirs[r[i]], fm, " ")
      for (j = 1; j <= m; j++) {
        split(fm[j], x, ":")
        allow(tg, x[1], x[2])
      }
    }
  }
  bad = 0
}
{
  # file:line:text
  c1 = index($0, ":"); file = substr($0, 1, c1 - 1); rest = substr($0, c1 + 1)
  c2 = index(rest, ":"); lineno = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
  if (!match(text, /[<"][^<>"]+[>"]/)) next
  inc = substr(text, RSTART, RLENGTH); path = substr(inc, 2, RLENGTH - 2)
  where = file ":" lineno ": includes " inc ": "
  if (substr(inc, 1, 2) == "<Q") {
    if (qtfree(file)) { print where "no Qt in a Qt-free library (cmake/QvFloors.cmake)"; bad = 1 }
    next
  }
  if (index(path, "/") == 0) next
  top = substr(path, 1, index(path, "/") - 1)
  if (top == ".." || index(path, "/../") || top == ".") {
    print where "name a header by its folder, not by a relative path"; bad = 1; next
  }
  if (!(top in ours)) {
    if (substr(inc, 1, 1) == "\"") {
      print where top "/ is no top folder of the tree: name a header by its folder from the top"; bad = 1
    }
    next
  }
  d = dirname(path)
  n = split(owners(file), o, " ")
  for (i = 1; i <= n; i++) {
    if (!allowed(o[i], d)) {
      print where o[i] " links no library with " d "/"; bad = 1
    }
  }
}
END { exit bad }' || status=1
exit "$status"
