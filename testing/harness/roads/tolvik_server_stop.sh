#!/usr/bin/env bash
# Tolvik's server gateway stops while a relay is out, by mouse and keys:
#   tolvik_server_stop.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER
# The VeyNet service (qvpeer veynet) has a live controller at address 1 and
# answers a write to any other address, a switched-off device, only once
# the time-out it asked for has passed. Tolvik's VeyNet kind in device mode
# ("TCP") is lent on the Server Gateway page on a port the system picks,
# read from the log; a program of the suite (qvpeer gwclient) reads units 9
# to 247 through it, one after the other. With a relay out, the log's menu opens and
# Escape closes it; "Run Server" unticked as a relay has just gone out, and
# at once a right click on the log: the menu comes while that relay is
# still out, and the log says "Server Off"; Escape ends Tolvik with exit
# code 0 within seconds.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: tolvik_server_stop.sh [--shots DIR] --clip QVCLIP TOLVIK QVPEER"
tolvik=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
title="Klimora Modbus Test Utility, Version 4.50"
log_x=375 log_y=440 # the server page's log
run_x=433 run_y=295 # "Run Server and Accept Connections"
client_out=$ROAD_WORK/peer8.out

# The client's answers so far.
answers() { grep -c '^answer ' "$client_out" || true; }

# Waits up to 20 s until the client has had more than $1 answers.
answers_past() {
  local deadline=$((SECONDS + 20))
  while [ "$(answers)" -le "$1" ]; do
    [ $SECONDS -le $deadline ] || road_fail "the client had no answer past $1: $(cat "$client_out")"
    sleep 0.05
  done
}

road_peer 7 port "$peer" veynet road s3cret
service_port=$ROAD_PEER_VALUE

road_start "$tolvik"
tolvik_pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"

road_click "$main" 32 80 # VeyNet
road_type_over "$main" 323 52 127.0.0.1 # Gateway IP
road_type_over "$main" 454 52 "$service_port" # TCP Port
road_type_over "$main" 567 52 road # User Name
road_type_over "$main" 677 52 s3cret # Password
road_type_over "$main" 620 82 1 # Device ID
road_click "$main" 672 82 # TCP: device mode
road_step veynet "$title"

road_click "$main" 646 231 # the Server Gateway tab
road_type_over "$main" 66 298 0 # TCP Port: the system picks one
road_type_over "$main" 185 298 op
road_type_over "$main" 339 298 gw-s3cret
road_click "$main" "$run_x" "$run_y" # Run Server, on
text=$(road_log_until "$main" "$log_x" "$log_y" 'Listening on \(port=[0-9]+')
echo "$text"
gateway_port=$(sed -nE 's/.*Listening on \(port=([0-9]+),.*/\1/p' <<<"$text" | head -n 1)
[[ "$gateway_port" =~ ^[1-9][0-9]*$ ]] || road_fail "the log names no port: $text"
road_step running "$title"

# Units 9 to 247 in turn: the gateway leaves a unit that did not answer
# alone for a minute, so each of them is a relay that goes out on the line.
road_peer 8 asking "$peer" gwclient "$gateway_port" op gw-s3cret 9-247
answers_past 1
# The service's word on the switched-off device comes back through the
# gateway: the relay ended inside the client's wait.
grep -q '^answer .*Device not responding' "$client_out" ||
  road_fail "the units were not answered by the service: $(cat "$client_out")"
road_step asking "$title"
road_escape_menu "$main" "$log_x" "$log_y" "$title"

# Unticked as the next relay has just gone out, and at once a right click
# on the log: its menu must come while that relay is still out (the
# service holds it for the time the VeyNet kind asks, the line's 500 ms
# and the request's 600), not once Stop has waited for it. A machine too
# busy to show a menu within that time proves nothing either way: the
# server is ticked on again on the same port, the client comes back, and
# the untick is tried again, three times at most.
untick_with_a_relay_out() {
  answers_past "$(answers)"
  went_out=$(awk '$1 == "answer" { at = $4 } END { print at }' "$client_out")
  sleep 0.2 # the next request reaches Tolvik 20 ms after that answer
  road_click_escape_menu "$main" "$run_x" "$run_y" "$log_x" "$log_y" "$title"
  held=$((ROAD_MENU_AT - went_out))
  echo "the window answered $held ms after the relay went out"
  text=$(road_log_until "$main" "$log_x" "$log_y" 'Server Off')
  echo "$text"
  grep -q 'Server Off' <<<"$text" || road_fail "the log does not say \"Server Off\": $text"
  [ "$held" -lt 1100 ]
}
tries=1
until untick_with_a_relay_out; do
  [ $tries -lt 3 ] || road_fail "the window answered $held ms after the relay went out, once it had ended"
  tries=$((tries + 1))
  road_type_over "$main" 66 298 "$gateway_port"
  road_click "$main" "$run_x" "$run_y" # Run Server, on again
  road_log_until "$main" "$log_x" "$log_y" "Listening on \\(port=$gateway_port" >/dev/null
done
road_step stopped "$title"

road_keys Escape
road_window_gone "$title" 5
road_step closed
road_wait_exit "$tolvik_pid" 10 0
road_peer_end 8 7
# The relay out at the untick reached the service: it had a write more
# than the client heard of.
heard=$(grep -c '^answer .*Device not responding' "$client_out")
writes=$(awk '$1 == "writes" { print $2 }' "$ROAD_WORK/peer7.out")
[ "$writes" -gt "$heard" ] || road_fail "no relay was out at the untick: $writes writes, $heard answered"
echo "road done"
