#!/usr/bin/env bash
# qvUPLOAD sets a baud rate on a device that refuses it, by mouse and keys:
#   upload_baud_refused.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER
# The device is the libmodbus server (qvpeer modbus) behind the Modbus/TCP
# gateway method: a plain Modbus server answers the controller commands of
# function 70 with exception 1 (C6 01). Set Modbus Parameters..., Apply Baud
# Rate: the error dialog says the run had errors, the log holds the refusal
# and no success line.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: upload_baud_refused.sh [--shots DIR] --clip QVCLIP QVUPLOAD QVPEER"
program=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Field Upload V4.50"
baud="Set Device(s)  Modbus Parameters"

road_peer 7 port "$peer" modbus
port=$ROAD_PEER_VALUE
export QV_KEYSTORE=$ROAD_WORK/keystore.ini

road_start "$program"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"
road_click "$main" 196 34 # Remote Ethernet Gateway
road_click "$main" 300 68 # IP Address or DNS
road_keys ctrl+a
road_type 127.0.0.1
road_click "$main" 213 101 # TCP Port
road_keys ctrl+a
road_type "$port"
road_click "$main" 200 226 # the device addresses
road_keys ctrl+a
road_type 2
road_step gateway "$title"

road_click "$main" 588 91 # Set Modbus Parameters...
form=$(road_window "$baud" 30)
road_step parameters "$baud"
road_click "$form" 445 37 # Apply Baud Rate
error=$(road_window "Error" 30)
road_step refused "Error"
road_click "$error" 175 89 # Ok
road_window_gone "Error" 30
road_click "$main" 251 377 # the log
text=$(road_copy_text)
road_step logged "$title"
echo "$text"
grep -q "DoSetModbusMode error:Exception Response(01)" <<<"$text" || road_fail "the log lacks the refusal"
if grep -q "Successfully set the baud rate" <<<"$text"; then road_fail "the refused rate is told as set"; fi

kill "$pid" 2>/dev/null || true
road_peer_end 7
echo "road done"
