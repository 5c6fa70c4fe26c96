#!/usr/bin/env bash
# Tolvik's window goes at once when it is closed with the server gateway
# on and a relay out, by mouse and keys:
#   tolvik_server_close.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER
# The unit (qvpeer heldunit) is a Modbus/TCP unit that holds every request
# unanswered until Tolvik gives up on it and drops the connection, which it
# tells with the time. Tolvik's Modbus/TCP kind ("Gateway") is lent on the
# Server Gateway page on a port the system picks, read from the log; a
# program of the suite (qvpeer gwclient) reads unit 1 through it again and
# again. As a relay reaches the unit, "Close" is clicked: the window is gone
# before that relay has ended, and Tolvik ends with exit code 0. Started
# again, it comes back on the kind and page "Close" saved; the same with
# Escape.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: tolvik_server_close.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER"
tolvik=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Modbus Test Utility, Version 4.50"
log_x=375 log_y=440 # the server page's log
run_x=433 run_y=295 # "Run Server and Accept Connections"
unit_out=$ROAD_WORK/peer7.out

# The field of the unit's last line of this kind for request $2.
unit_line() { awk -v k="$1" -v n="$2" -v f="$3" '$1 == k && $2 == n { v = $f } END { print v }' "$unit_out"; }
requests() { grep -c '^request ' "$unit_out" || true; }

road_peer 7 port "$peer" heldunit
unit_port=$ROAD_PEER_VALUE

# Starts Tolvik (the first time also choosing the Modbus/TCP kind and the
# unit), turns the server on and a client asking through it (on file
# descriptor $1); main and tolvik_pid name the window and the program.
serve_with_a_client() {
  road_start "$tolvik"
  tolvik_pid=$ROAD_PID
  main=$(road_window "$title" 60)
  if [ "$1" = 8 ]; then
    road_step start "$title"
    road_click "$main" 32 56 # Gateway
    road_type_over "$main" 323 52 127.0.0.1 # Gateway IP
    road_type_over "$main" 454 52 "$unit_port" # TCP Port
    road_step gateway "$title"
    road_click "$main" 646 231 # the Server Gateway tab
  else
    # "Close" kept the kind, the unit and the page.
    road_step again "$title"
  fi
  road_type_over "$main" 66 298 0 # TCP Port: the system picks one
  road_type_over "$main" 185 298 op
  road_type_over "$main" 339 298 gw-s3cret
  road_click "$main" "$run_x" "$run_y" # Run Server, on
  local text gateway_port
  text=$(road_log_until "$main" "$log_x" "$log_y" 'Listening on \(port=[0-9]+')
  echo "$text"
  gateway_port=$(sed -nE 's/.*Listening on \(port=([0-9]+),.*/\1/p' <<<"$text" | head -n 1)
  [[ "$gateway_port" =~ ^[1-9][0-9]*$ ]] || road_fail "the log names no port: $text"
  road_step running "$title"
  road_peer "$1" asking "$peer" gwclient "$gateway_port" op gw-s3cret 1
}

# As a relay reaches the unit, the window is closed ($1: close, by the
# button, or escape); true when the window was seen gone before the unit
# dropped that relay. Tolvik must end with exit code 0 either way.
close_with_a_relay_out() {
  local before=$1 k gone_at dropped_at
  local deadline=$((SECONDS + 20))
  while [ "$(requests)" -le "$before" ]; do
    [ $SECONDS -le $deadline ] || road_fail "no relay reached the unit: $(cat "$unit_out")"
    sleep 0.02
  done
  k=$(requests)
  if [ "$2" = close ]; then
    xdotool mousemove --window "$main" 695 144 click 1 # Close
  else
    xdotool key --clearmodifiers Escape
  fi
  deadline=$((SECONDS + 30))
  while road_has_window "$title"; do
    [ $SECONDS -le $deadline ] || road_fail "the window is still there"
    sleep 0.02
  done
  gone_at=$(date +%s%3N)
  road_step "closed-$2"
  deadline=$((SECONDS + 30))
  until [ -n "$(unit_line dropped "$k" 3)" ]; do
    [ $SECONDS -le $deadline ] || road_fail "relay $k never ended: $(cat "$unit_out")"
    sleep 0.05
  done
  road_wait_exit "$tolvik_pid" 30 0
  dropped_at=$(unit_line dropped "$k" 3)
  echo "relay $k reached the unit at $(unit_line request "$k" 3), the window was gone at $gone_at," \
    "the relay ended at $dropped_at"
  [ "$gone_at" -lt "$dropped_at" ]
}

# A machine too busy to show the window gone within the second the relay
# is held proves nothing either way: Tolvik is started again and closed
# again, three times at most.
fd=8
for how in close escape; do
  tries=0
  until serve_with_a_client $fd && close_with_a_relay_out "$(requests)" "$how"; do
    road_peer_end $fd
    fd=$((fd + 1))
    tries=$((tries + 1))
    [ $tries -lt 3 ] || road_fail "$how: the window stayed on the screen until the relay had ended"
  done
  road_peer_end $fd
  fd=$((fd + 1))
done
road_peer_end 7
echo "road done"
