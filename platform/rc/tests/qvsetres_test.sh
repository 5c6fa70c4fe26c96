#!/bin/sh
# The resource tool as an OEM runs it: qvsetres PROGRAM 10 ID FILE -o COPY
# writes a copy that carries FILE as raw data ID and leaves PROGRAM as it
# was; a slip in the arguments or an unreadable FILE writes no copy.
#   qvsetres_test.sh QVSETRES QVRESPROBE
set -u
setres=$1 probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$probe" "$work/original"
printf 'A=1' >"$work/text"
"$setres" "$probe" 10 4242 "$work/text" -o "$work/copy" || fail "qvsetres ended with $?"
[ -x "$work/copy" ] || fail "the copy cannot be run"
out=$("$work/copy" 10 4242) || fail "the copy lacks the resource: $out"
[ "$out" = "OK 413d31" ] || fail "the copy carries \"$out\""
cmp -s "$probe" "$work/original" || fail "the program itself was changed"
"$probe" 10 4242 >/dev/null && fail "the program itself carries the resource"

for args in "10 12ab" "10 0" "10 70000" "x 4242"; do
  # shellcheck disable=SC2086
  "$setres" "$probe" $args "$work/text" -o "$work/bad" 2>/dev/null
  [ $? -eq 2 ] || fail "\"$args\" was not refused as a usage error"
  [ -e "$work/bad" ] && fail "\"$args\" wrote a copy"
done
"$setres" "$probe" 10 4242 "$work/missing" -o "$work/bad" 2>/dev/null
[ $? -eq 1 ] || fail "an unreadable file was not an error"
[ -e "$work/bad" ] && fail "an unreadable file wrote a copy"
echo "qvsetres: copy written, program untouched, slips refused"
