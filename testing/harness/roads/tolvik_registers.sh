#!/usr/bin/env bash
# Tolvik reads holding registers from a Modbus/TCP server, by mouse and keys:
#   tolvik_registers.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER
# The server is the libmodbus peer (qvpeer modbus) on a free loopback port;
# its holding register i holds i * 10. Gateway, the server's address and
# port, Send on the Read Registers tab: the response shows the ten values.
# Escape with the response's menu open closes the menu only; Escape again
# ends the program without saving. Started again it shows the serial line
# it started with, and "Close" saves.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
tolvik=${ROAD_ARGS[0]:?usage: tolvik_registers.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER}
peer=${ROAD_ARGS[1]:?usage: tolvik_registers.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER}
title="Klimora Modbus Test Utility, Version 4.50"

road_peer 7 port "$peer" modbus
port=$ROAD_PEER_VALUE

road_start "$tolvik"
tolvik_pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"

road_click "$main" 32 56 # Gateway
road_click "$main" 323 52 # Gateway IP
road_keys ctrl+a
road_type 127.0.0.1
road_click "$main" 454 52 # TCP Port
road_keys ctrl+a
road_type "$port"
road_step gateway "$title"

road_click "$main" 673 307 # Send: (03) Read Holding Regs from 0, 10 registers
sleep 1
road_click "$main" 375 434 # the response
road_step response "$title"
text=$(road_copy_text)
echo "$text"
for i in 0 1 2 3 4 5 6 7 8 9; do
  want=$(printf '[%d] = %04d  0x%04X' "$i" $((i * 10)) $((i * 10)))
  grep -qF "$want" <<<"$text" || road_fail "the response lacks \"$want\""
done

settings="$QV_DATA_DIR/Klimora Modbus Test Utility.dat"
road_escape_menu "$main" 375 434 "$title"
road_keys Escape
road_window_gone "$title"
road_step closed
road_wait_exit "$tolvik_pid" 30
[ ! -e "$settings" ] || road_fail "Escape saved the settings"

road_start "$tolvik"
tolvik_pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step again "$title" # the serial line, not the gateway
road_click "$main" 695 144 # Close
road_wait_exit "$tolvik_pid" 30
[ -s "$settings" ] || road_fail "Close did not save the settings"
road_peer_end 7
echo "road done"
