#!/usr/bin/env bash
# Scan Range, Re-Scan and Add to Project on a device that answers the
# register read but refuses its identification, then Add to Project of
# three devices at once, by mouse and keys only:
#   studio_rescan.sh [--shots DIR] QVSTUDIO QVPEER
# The line is P1 on a pseudo-terminal with controllers at addresses 1 to 3
# and a plain Modbus device at address 5 (qvpeer p1 1 2 3 5p); the key
# store maps COM2 to it. New Project, Add Comm (RS485) on COM2, "5" typed,
# Scan Range: the line reads "N/C". A click on the line, Re-Scan: the
# device hears register 100 read again. Add to Project: the adding form
# holds with the reason and nothing is added. Then "1-3", Scan Range,
# Select All, Add to Project: the three devices are the comm's items, one
# under the other at the same indent; the first one deleted by the Delete
# key leaves the other two in the tree.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: studio_rescan.sh [--shots DIR] QVSTUDIO QVPEER"
studio=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora V4 Device Configurator"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"

road_peer 7 path "$peer" p1 1 2 3 5p
road_map_port COM2 "$ROAD_PEER_VALUE"

road_start "$studio"
main=$(road_window "$title ()" 60)
studio_new_comm
road_click "$main" "${COMM_PORT[@]}" # the list opens on COM1
road_keys Down Return
road_click "$main" "${APPLY[@]}"
road_step comm-on-com2 "$title ()"

studio_scan_range 5
road_step scanned "$title ()"
road_click "$main" "${FIRST_LINE[@]}"
road_step line-selected "$title ()"
road_click "$main" "${RESCAN[@]}"
road_window_gone "Scanning devices ..."
road_step rescanned "$title ()"

road_click "$main" "${ADD[@]}"
road_window "Adding devices ..." >/dev/null
road_step not-added "Adding devices ..."
adding=$(road_window "Adding devices ...")
road_keys Escape # the form's Stop
road_window_gone "Adding devices ..."
road_step stopped "$title ()"

road_click "$main" "${RANGE[@]}"
road_keys ctrl+a
road_type "1-3"
road_click "$main" "${SCAN_RANGE[@]}"
road_window_gone "Scanning devices ..."
road_step scanned-three "$title ()"
road_click "$main" "${SELECT_ALL[@]}"
road_click "$main" "${ADD[@]}"
road_window_gone "Adding devices ..."
# The last one added is selected: the tree's fourth line.
road_step added-three "$title ()"
first=$(studio_tree_line_left 1)
second=$(studio_tree_line_left 2)
[ -n "$first" ] || road_fail "no device below the comm after Add to Project"
[ "$second" = "$first" ] || road_fail "the second device added is drawn at ${second:-none}, the first at $first: not the comm's item"
[ "$(studio_tree_line_left 4)" = "" ] || road_fail "a fifth line in the tree after adding three devices"

road_click "$main" "${TREE_SECOND[@]}"
road_keys Delete
road_step first-deleted "$title ()" # the comm is selected again
for line in 1 2; do
  [ "$(studio_tree_line_left $line)" = "$first" ] ||
    road_fail "line $((line + 1)) of the tree after the delete: not a device of the comm"
done
[ "$(studio_tree_line_left 3)" = "" ] || road_fail "a fourth line in the tree after the delete"

kill "$ROAD_PID" 2>/dev/null || true
road_peer_end 7
reads=$(awk '/^reads 5 /{print $3}' "$ROAD_WORK/peer7.out")
[ "${reads:-0}" -ge 2 ] || road_fail "Re-Scan did not read register 100 again (reads: ${reads:-none})"
echo "road done"
