#!/usr/bin/env bash
# qvUPLOAD scans a line named by the path typed into its port box, by mouse
# and keys:
#   upload_port_path.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER
# The line is P1 on a pseudo-terminal (qvpeer p1 1 2 3); no port is mapped
# to it. The port box's text replaced by the line's path, "1-3" typed, Scan:
# the log names the path and has a line for each device. Escape saves the
# path with the settings and ends the program.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: upload_port_path.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER"
program=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Field Upload V4.50"
# Places: the port box's text, the addresses, Scan and the log.
PORT=(240 69) ADDRESSES=(200 226) SCAN=(433 226) LOG=(251 377)

road_peer 7 path "$peer" p1 1 2 3
line=$ROAD_PEER_VALUE

road_start "$program"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"
road_click "$main" "${PORT[@]}"
road_keys ctrl+a
road_type "$line"
road_click "$main" "${ADDRESSES[@]}"
road_keys ctrl+a
road_type "1-3"
road_step typed "$title"

road_click "$main" "${SCAN[@]}"
text=$(road_log_until "$main" "${LOG[@]}" 'Device\(3\)')
road_step scanned "$title"
echo "$text"
grep -qF "Scanning Devices(1-3) from $line" <<<"$text" || road_fail "the scan did not run on $line"
for a in 1 2 3; do
  grep -qE "Device\($a\)[[:space:]]+[^[:space:]]" <<<"$text" || road_fail "no line for device $a"
done

road_keys Escape
road_window_gone "$title"
road_step closed
road_wait_exit "$pid" 30
grep -aqF "$line" "$QV_DATA_DIR/Klimora Field Upload.dat" || road_fail "Escape did not save the path"
road_peer_end 7
echo "road done"
