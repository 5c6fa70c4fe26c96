#!/usr/bin/env bash
# The names check, run by scripts/check-deps.sh over the production sources
# (not tests, test peers, fuzz targets or benchmarks):
#   scripts/check-names.sh FILE...
# It refuses two numbers that have names:
#   - a log level written as a number, as in log(0, ...) or
#     theLogger().Log(5, ...): the application log's levels are AppLogLevel
#     (qvtoolslib/appmsg.h), a log record's types LogType
#     (qvtoolslib/logrecord.h);
#   - the Cancel id written as 2, as in id == 2, Action(2) or ShowItem(2, ...):
#     kIdCancel (forms_src/form.h).
# What follows "//" on a line is a comment and not looked at. Each fault is
# one line "file:line: why"; the exit status is 1 when there is any, 2 when
# a file cannot be read.
set -euo pipefail
[ $# -gt 0 ] || exit 0

code='^([^/]|/[^/])*'  # no "//" before the match
level="${code}\\b(log|Log|logText)\\([[:space:]]*[0-9]+[[:space:]]*,"
formOps='Action|Command|control|ShowItem|MoveItem|ResizeItem|ItemWidth|ItemHeight|ItemLeft|ItemTop'
cancel="${code}(\\bid[[:space:]]*[!=]=[[:space:]]*2\\b|\\b2[[:space:]]*[!=]=[[:space:]]*id\\b|\\b(${formOps})\\([[:space:]]*2[[:space:]]*[,)])"

bad=0
# refuse PATTERN WHY FILE...: one line for each line of the files that matches.
refuse() {
  local pattern=$1 why=$2 out status=0
  shift 2
  out=$(grep -HnE -- "$pattern" "$@") || status=$?
  [ "$status" -le 1 ] || exit 2
  [ -n "$out" ] || return 0
  awk -F: -v why="$why" '{ print $1 ":" $2 ": " why }' <<<"$out"
  bad=1
}

refuse "$level" "a log level as a bare number: name it (AppLogLevel in qvtoolslib/appmsg.h, LogType in qvtoolslib/logrecord.h)" "$@"
refuse "$cancel" "the Cancel id as a bare 2: name it kIdCancel (forms_src/form.h)" "$@"
exit "$bad"
