#!/usr/bin/env bash
# The names check over a file of marked lines: it reports exactly the lines
# marked "refused: level" or "refused: cancel", each with the reason of its
# rule, and ends with 1; without them it reports nothing and ends with 0; an
# unreadable file ends it with 2.
#   check_names_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../check-names.sh
fixture=$here/bare_names.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

grep -n '// refused: ' "$fixture" | sed -E 's/^([0-9]+):.*refused: ([a-z]+)$/\1 \2/' >"$work/expected"
[ "$(wc -l <"$work/expected")" -ge 10 ] || fail "the fixture lost its marked lines"
"$check" "$fixture" >"$work/out"
status=$?
[ "$status" -eq 1 ] || fail "the marked lines ended the check with $status, not 1"
sed -E -e 's/^[^:]*:([0-9]+): a log level as a bare number: .*AppLogLevel.*$/\1 level/' \
  -e 's/^[^:]*:([0-9]+): the Cancel id as a bare 2: name it kIdCancel .*$/\1 cancel/' "$work/out" >"$work/seen"
diff "$work/expected" "$work/seen" >&2 || fail "the check reported other lines or reasons than those marked"

grep -v '// refused: ' "$fixture" >"$work/named.cpp"
out=$("$check" "$work/named.cpp") || fail "the lines without a bare number were refused: $out"
[ -z "$out" ] || fail "the lines without a bare number were reported: $out"

"$check" "$work/missing.cpp" 2>/dev/null
status=$?
[ "$status" -eq 2 ] || fail "an unreadable file ended the check with $status, not 2"
echo "check-names: $(wc -l <"$work/expected") bare numbers refused, named ones passed"
