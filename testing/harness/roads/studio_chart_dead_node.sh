#!/usr/bin/env bash
# A trend chart of a network controller that never answers, by mouse and
# keys only:
#   studio_chart_dead_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER QVFIXTUREPRJ [silentnc|handshakenc]
# The controller Plant2's server is `qvpeer silentnc Plant2` (it answers the
# identification, takes each connection and reads it without a word back)
# or `qvpeer handshakenc Plant2` (it also answers the connection's
# handshake, then no command). The project (qvfixtureprj chart@PORT) holds
# on "Overview" one trend chart of 20 devices of Plant2; the History tab of
# its device Office charts two of Office's blocks. A copy of the workbench
# with the viewer menus on opens it. "Overview" is picked in the tree and
# "Run Mode" clicked: the Project menu opens at once, and again a few
# seconds later while the chart's history read is still out. "Pointer"
# shows the editor again while that read is still out, "Boiler" is picked,
# Project > Close Project closes the project and Open Project opens it
# again; Office is picked and its History tab shown: the menu opens at
# once there too, and Project > Exit ends the program with exit code 0.
# The workbench must live through every step.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
road_begin "$@"
usage="usage: studio_chart_dead_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER QVFIXTUREPRJ [silentnc|handshakenc]"
studio_oem_copy "$usage"
peer=${ROAD_ARGS[3]:?$usage}
fixture=${ROAD_ARGS[4]:?$usage}
server=${ROAD_ARGS[5]:-silentnc}
title="Klimora V4 Device Configurator"

TOOL_RUN=295 TOOL_POINTER=328     # Run Mode and Pointer on the page pane's tool bar
PAGE_1=(112 286) PAGE_2=(104 304) # "Overview" and "Boiler" under "Viewer Pages"
NODE=(88 250)                     # "Plant2", its lines folded
LINE=(100 268) OFFICE=(130 286)   # its "line2" and that line's first device, unfolded
HISTORY_TAB=(817 48)              # the device pane's "History" tab
OPEN_PROJECT=50 CLOSE_PROJECT=72 EXIT=142 # entries of the Project menu

studio_on_node_fixture "$server" chart chart "$title"

# How the workbench ended: "exit code N", with the signal for N > 128.
ended_how() {
  local code
  set +e
  wait "$ROAD_PID"
  code=$?
  set -e
  [ "$code" -gt 128 ] && code="$code (signal $((code - 128)))"
  echo "exit code $code"
}

# The workbench still runs; else the road fails with how it ended.
alive() {
  kill -0 "$ROAD_PID" 2>/dev/null && return 0
  road_shot died
  road_fail "the workbench died $1: $(ended_how)"
}

# A step of the library that fails for a window gone says that the
# workbench died, when it did.
eval "library_$(declare -f road_fail)"
road_fail() {
  if [ -n "${ROAD_PID:-}" ] && [[ "$*" != *"workbench died"* ]] && ! kill -0 "$ROAD_PID" 2>/dev/null; then
    library_road_fail "$* (the workbench died: $(ended_how))"
  fi
  library_road_fail "$@"
}

# The window answers: a click on the Project menu's title opens the menu
# within the usual wait (5 s from the click), and Escape closes it again
# within as long (step NAME).
menu_answers() {
  local name=$1 windows menu_id="" _ start took
  alive "before $name"
  windows=$(road_visible)
  start=$(date +%s%N)
  road_click "$main" $MENU_PROJECT 8
  while [ $(($(date +%s%N) - start)) -lt 5000000000 ]; do
    menu_id=$(comm -13 <(printf '%s\n' "$windows") <(road_visible) | head -n 1)
    [ -n "$menu_id" ] && break
    sleep 0.1
  done
  took=$((($(date +%s%N) - start) / 1000000))
  if [ -z "$menu_id" ]; then
    alive "$name"
    road_shot "$name-no-menu"
    road_fail "the Project menu did not open within 5 s ($name)"
  fi
  road_shot "$name"
  echo "step $road_step_no $name: $road_last_shot (the menu up within $took ms of the click)"
  start=$(date +%s%N)
  road_keys Escape
  while [ $(($(date +%s%N) - start)) -lt 5000000000 ]; do
    road_visible | grep -qxF "$menu_id" || return 0
    sleep 0.1
  done
  alive "$name"
  road_shot "$name-menu-left"
  road_fail "Escape did not close the Project menu within 5 s ($name)"
}

# The screen's region W x H + X + Y (window coordinates) in the last
# screenshot, cut out to NAME.png.
region_cut() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  convert "$road_last_shot" -crop "${w}x${h}+$((mx + x))+$((my + y))" +repage "$ROAD_WORK/$1.png"
}

# Waits up to 60 s until the region differs from the cut BEFORE: a pane
# that reads a dead controller as it shows may take a time-out or two
# first (step NAME).
region_changes() {
  local name=$1 before=$2 region=$3 n _
  for _ in $(seq 1 60); do
    settled_step "$name" "$title ($project)"
    region_cut "$name" "$region"
    n=$(studio_cuts_differ "$before" "$name")
    [ "${n:-0}" -gt 100 ] 2>/dev/null && return 0
    sleep 1
  done
  road_fail "the screen did not change within 60 s at $name"
}

# Waits up to 30 s for the screen to show a step; the workbench lives.
settled_step() {
  alive "at $1"
  road_has_window "$2" || { sleep 2; alive "at $1"; }
  road_step "$@"
  alive "at $1"
}

road_click "$main" "${PAGE_1[@]}"
settled_step page "$title ($project)"
page_cut editor-before

# Run Mode, then at once the Project menu: the chart's reads are out to a
# server that never answers.
road_click "$main" $TOOL_RUN $TOOLS_Y
menu_answers run-mode-menu
for _ in $(seq 1 50); do
  [ "$(connections_taken)" -gt 0 ] && break
  sleep 0.2
done
[ "$(connections_taken)" -gt 0 ] || road_fail "no read went out to the controller: $(cat "$ROAD_WORK/peer7.out")"
settled_step run-mode "$title ($project)"
page_cut viewer
n=$(studio_cuts_differ editor-before viewer)
[ "${n:-0}" -gt 20 ] 2>/dev/null || road_fail "Run Mode did not show the page's viewer ($n pixels differ)"
# The chart stays on the screen a while: the window keeps answering.
sleep 4
menu_answers run-mode-later

# Pointer while the chart's history read is still out: the editor again
# (looked for up to 30 s, the workbench alive all along).
road_click "$main" $TOOL_POINTER $TOOLS_Y
for _ in $(seq 1 30); do
  settled_step pointer "$title ($project)"
  page_cut editor-after
  n=$(studio_cuts_differ editor-before editor-after)
  [ "${n:-1}" -lt 5 ] 2>/dev/null && break
  sleep 1
done
[ "${n:-1}" -lt 5 ] 2>/dev/null || road_fail "Pointer did not show the page's editor again within 30 s ($n pixels differ)"
menu_answers pointer-menu

road_click "$main" "${PAGE_2[@]}" # "Boiler"
settled_step other-page "$title ($project)"
menu_answers other-page-menu

menu $MENU_PROJECT 76 $CLOSE_PROJECT
alive "after Close Project"
road_window "$title ()" 30 >/dev/null
settled_step closed "$title ()"
menu_answers closed-menu

menu $MENU_PROJECT 76 $OPEN_PROJECT
road_window "Open" >/dev/null
road_type "$project"
road_keys Return
road_window_gone "Open"
road_window "$title ($project)" 30 >/dev/null
settled_step reopened "$title ($project)"

# Office's History tab: its chart reads from the same controller. The
# device pane's own status reads as it first shows are not the chart's:
# the road waits for the pane, then for the tab.
PANE_TOP="760x30+250+36" PANE_LEFT="150x300+256+84" # the tabs; the parameter list
road_click "$main" "${NODE[@]}" double
road_click "$main" "${LINE[@]}" double
settled_step line "$title ($project)"
region_cut comm-pane "$PANE_TOP"
road_click "$main" "${OFFICE[@]}"
region_changes device comm-pane "$PANE_TOP"
region_cut identification "$PANE_LEFT"
road_click "$main" "${HISTORY_TAB[@]}"
region_changes history identification "$PANE_LEFT"
menu_answers history-menu
sleep 4
menu_answers history-later

menu $MENU_PROJECT 45 $EXIT
road_wait_exit "$ROAD_PID" 60 0
echo "the workbench ended with exit code 0"
ROAD_PID=""

road_peer_end 7
echo "road done"
