#!/usr/bin/env bash
# Tolvik keeps a device path typed into its port box, by mouse and keys:
#   tolvik_port_path.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER
# Two emulated controller lines (qvpeer p1): the key store maps COM1 to one
# whose only device is unit 9, so that COM1 opens and unit 1 stays silent
# there; unit 1 answers on the other line, whose path is typed. Send reads
# its registers 0 to 9 (register 7 holds the model, 12); Close; a new start
# shows the path in the box and Send reads the same registers again.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: tolvik_port_path.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER"
tolvik=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Modbus Test Utility, Version 4.50"
model_line='[7] = 0012  0x000C'

road_peer 7 path "$peer" p1 9
com1=$ROAD_PEER_VALUE
road_peer 8 path "$peer" p1 1
typed=$ROAD_PEER_VALUE
road_map_port COM1 "$com1"

# Send on the Read Registers tab (from 0, 10 registers), then the response.
read_registers() {
  road_click "$1" 673 307 # Send
  sleep 1
  road_click "$1" 375 434 # the response
  road_copy_text
}

road_start "$tolvik"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"
road_click "$main" 310 52 # the port box, on COM1
road_keys ctrl+a
road_type "$typed"
road_step typed "$title"
text=$(read_registers "$main")
road_step read "$title"
echo "$text"
grep -qF "$model_line" <<<"$text" || road_fail "the typed line did not answer: $text"
road_click "$main" 695 144 # Close
road_wait_exit "$pid" 30

road_start "$tolvik"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step again "$title"
road_click "$main" 310 52 # the port box
shown=$(road_copy_text)
[ "$shown" = "$typed" ] || road_fail "the port box shows \"$shown\", not \"$typed\""
text=$(read_registers "$main")
road_step read-again "$title"
echo "$text"
grep -qF "$model_line" <<<"$text" || road_fail "the second start did not read the typed line: $text"
road_click "$main" 695 144 # Close
road_wait_exit "$pid" 30
road_peer_end 7 8
echo "road done"
