#!/usr/bin/env bash
# Tolvik writes a coil of a Modbus/TCP server, by mouse and keys:
#   tolvik_coil.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER
# The server is the libmodbus peer (qvpeer modbus) on a free loopback port;
# coil 30 is off and holding register 30 holds 300 at start. Gateway, the
# server's address and port; on the Write Register tab "(05) Write Single
# Coil" chosen from its list by keys, register 30, value 1: with 3 registers
# Send says that it writes one coil and sends nothing; with 1 it sends
# 05 001E FF00 and shows the echo. The peer reads coil 30 back on, and no
# register written; the page's settings file keeps the choice.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: tolvik_coil.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER"
tolvik=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Modbus Test Utility, Version 4.50"

road_peer 7 port "$peer" modbus
port=$ROAD_PEER_VALUE

road_start "$tolvik"
tolvik_pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"

road_click "$main" 32 56 # Gateway
road_type_over "$main" 323 52 127.0.0.1 # Gateway IP
road_type_over "$main" 454 52 "$port"   # TCP Port
road_step gateway "$title"

road_click "$main" 465 230 # the Write Register tab
road_step write-tab "$title"
road_click "$main" 218 309 # Func Code: its list opens
road_step list "$title"
road_keys Up Return # from "(06) Write Single Register" up to "(05) Write Single Coil"
road_type_over "$main" 349 308 30 # Reg No.
road_type_over "$main" 419 308 1  # Value
road_type_over "$main" 555 308 3  # Number of Registers
road_step coil-chosen "$title"

road_click "$main" 690 307 # Send
text=$(road_log_until "$main" 375 432 'one coil')
road_step three-refused "$title"
echo "$text"
want="(05) Write Single Coil writes one coil: Number of Registers 3 is more than 1. Nothing was sent."
grep -qxF "$want" <<<"$text" || road_fail "the response is not \"$want\""

road_type_over "$main" 555 308 1 # Number of Registers
road_click "$main" 690 307       # Send
text=$(road_log_until "$main" 375 432 '^\[30\]')
road_step written "$title"
echo "$text"
want="[30] = 1  0xFF00"
grep -qxF "$want" <<<"$text" || road_fail "the response is not \"$want\""
road_click "$main" 326 172 # the OUT line
out=$(road_copy_text)
[ "$out" = "05001EFF00" ] || road_fail "the OUT line is \"$out\", not 05001EFF00"

# The list's choice stays in the page's file: register 30, value 1, index 0,
# 1 register, 16 bits.
file=$(od -An -tx1 -v "$QV_DATA_DIR/MBWriteReg.dat" | tr -d ' \n')
[ "$file" = 1e00000001000000000000000100000002000000 ] || road_fail "MBWriteReg.dat holds $file"

road_click "$main" 695 144 # Close
road_wait_exit "$tolvik_pid" 30
road_step closed
road_peer_end 7
seen=$(cat "$ROAD_WORK/peer7.out")
grep -qx "requests 1" <<<"$seen" || road_fail "the server did not see one request alone"
grep -qx "coil 30 1" <<<"$seen" || road_fail "coil 30 is not on"
if grep -q "^register " <<<"$seen"; then road_fail "a holding register was written"; fi
echo "road done"
