#!/usr/bin/env bash
# qvUPLOAD gives a device another address, by mouse and keys:
#   upload_address_change.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER
# The line is P1 on a pseudo-terminal (qvpeer p1 2) behind COM2, mapped in
# the key store. COM2 chosen, "2-3" typed, Set Modbus Parameters...: "2" typed
# as the device's address, dev(3) chosen as the new one, Apply Address: the
# form closes and the log tells the change. A scan of 2-3 then finds the
# device at 3 only. Escape ends the program; the line's peer, whose device was
# told its new address, must then end cleanly and tell the move.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: upload_address_change.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER"
program=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Field Upload V4.50"
form="Set Device(s)  Modbus Parameters"
# Places: the main window's Comm Port, addresses, Scan, log and Set Modbus
# Parameters...; the form's device address, new address and Apply Address.
PORT=(270 69) ADDRESSES=(200 226) SCAN=(433 226) LOG=(251 377) PARAMETERS=(588 91)
CURRENT=(208 107) NEW=(359 107) APPLY=(462 109)

road_peer 7 path "$peer" p1 2
road_map_port COM2 "$ROAD_PEER_VALUE"

road_start "$program"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"
road_click "$main" "${PORT[@]}" # the list opens on COM1
road_keys Down Return
road_click "$main" "${ADDRESSES[@]}"
road_keys ctrl+a
road_type "2-3"
road_step addresses "$title"

road_click "$main" "${PARAMETERS[@]}"
win=$(road_window "$form" 30)
road_step parameters "$form"
road_click "$win" "${CURRENT[@]}"
road_type "2"
road_click "$win" "${NEW[@]}" # the list opens on dev(2)
road_keys Down Return
road_step chosen "$form"
road_click "$win" "${APPLY[@]}"
road_window_gone "$form" 30
road_click "$main" "${LOG[@]}"
text=$(road_copy_text)
road_step changed "$title"
echo "$text"
grep -qF "Successfully Changed device address (2) set to (3)" <<<"$text" || road_fail "the log lacks the change"

road_click "$main" "${SCAN[@]}"
# The scan is done when the device's line at its new address is there.
text=$(road_log_until "$main" "${LOG[@]}" 'Device\(3\)[[:space:]]+[^[:space:]]')
road_step scanned "$title"
echo "$text"
grep -qF "Device(2) Ident Scan error" <<<"$text" || road_fail "a device still answers at 2"
grep -qE 'Device\(3\)[[:space:]]+[^[:space:]]' <<<"$text" || road_fail "no line for the device at 3"

road_keys Escape
road_window_gone "$title"
road_step closed
road_wait_exit "$pid" 30
road_peer_end 7
grep -qx "moved 2 3" "$ROAD_WORK/peer7.out" || road_fail "the peer does not tell the device's move"
echo "road done"
