#!/usr/bin/env bash
# A field program scans the devices 1 to 3 on the emulated controller line,
# by mouse and keys, then is left with Escape:
#   field_scan.sh [--shots DIR] --clip QVCLIP upload|isp PROGRAM QVPEER
# The line is P1 on a pseudo-terminal (qvpeer p1 1 2 3); the key store maps
# COM2 to it, as an installer maps a port. COM2 chosen in the list, "1-3"
# typed, Scan: the log shows the scan and a line for each device. Escape
# with the address edit's menu open closes the menu only; Escape again
# saves the settings (COM2 and "1-3") and ends the program.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: field_scan.sh [--shots DIR] --clip QVCLIP upload|isp PROGRAM QVPEER"
which=${ROAD_ARGS[0]:?$usage}
program=${ROAD_ARGS[1]:?$usage}
peer=${ROAD_ARGS[2]:?$usage}
# Title, then the places of Comm Port, the addresses, Scan and the log.
case "$which" in
  upload) title="Klimora Field Upload V4.50" port=(270 69) addresses=(200 226) scan=(433 226) log=(251 377)
    settings="Klimora Field Upload.dat" ;;
  isp) title="Klimora Firmware Loader Version 4.50" port=(260 157) addresses=(188 332) scan=(404 332) log=(235 498)
    settings="Klimora Firmware Loader.dat" ;;
  *) road_fail "$usage" ;;
esac

road_peer 7 path "$peer" p1 1 2 3
road_map_port COM2 "$ROAD_PEER_VALUE"

road_start "$program"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"

road_click "$main" "${port[@]}" # the list opens on COM1
road_keys Down Return
road_click "$main" "${addresses[@]}"
road_type "1-3"
road_step addresses "$title"
road_click "$main" "${scan[@]}"
# The scan is done when the third device's line is there.
text=$(road_log_until "$main" "${log[@]}" 'Device\(3\)')
road_step scanned "$title"
echo "$text"
grep -q "Scanning Devices(1-3) from COM2" <<<"$text" || road_fail "no scan line in the log"
for a in 1 2 3; do
  grep -qE "Device\($a\)[[:space:]]+[^[:space:]]" <<<"$text" || road_fail "no line for device $a"
done

settings=$QV_DATA_DIR/$settings
if [ -e "$settings" ] && grep -aqF "1-3" "$settings"; then road_fail "the settings were saved before Escape"; fi
road_escape_menu "$main" "${addresses[@]}" "$title"
road_keys Escape
road_window_gone "$title"
road_step closed
road_wait_exit "$pid" 30
grep -aqF "1-3" "$settings" || road_fail "Escape did not save the addresses in $settings"
grep -aqF "COM2" "$settings" || road_fail "Escape did not save the port in $settings"
road_peer_end 7
echo "road done"
