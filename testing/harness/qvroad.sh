# The road library: what a road script (testing/harness/roads/*.sh) does as
# a person at the screen would, on a virtual X display of its own. Sourced,
# never run. A road:
#
#   source "$(dirname "$0")/../qvroad.sh"
#   road_begin "$@"              # re-runs the script on a display of its own
#   road_start EXE ARGS...       # a program of the suite (QT_QPA_PLATFORM=xcb)
#   wid=$(road_window "Title")   # its window, by exact title
#   road_click "$wid" X Y        # a click at window coordinates
#   road_keys ctrl+a Return      # keys to the window that has the focus
#   road_type "text"
#   road_step name "Title"...    # screenshot NN-name.png; each title must be
#                                # a window on the screen (a visible one)
#   road_escape_menu "$wid" X Y "Title"  # a menu opened there, closed by Escape
#   road_click_escape_menu "$wid" X Y MX MY "Title"  # a click, and at once
#                                # the same at MX, MY
#   road_window_manager          # frames with close boxes (openbox), then
#   road_close_box "$wid"        # a click on a window's close box
#   road_above "$a" "$b"         # window a lies above window b
#   road_focus_in "$wid"         # the keyboard focus comes to the window
#   road_only_windows "Title"... # the visible windows are these alone
#
# Options every road takes (before its own): --shots DIR (the screenshots,
# kept; else a temporary folder), --clip QVCLIP (the clipboard reader).
# Any failure ends the road with "FAIL: ..." and the last screenshot named.
set -euo pipefail

ROAD_SHOTS="" ROAD_CLIP="" ROAD_ARGS=()
ROAD_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
road_pids=()
road_peer_pids=()
road_step_no=0
road_last_shot=""

road_fail() {
  echo "FAIL: $*" >&2
  [ -n "$road_last_shot" ] && echo "last screenshot: $road_last_shot" >&2
  # What the road's programs said (a crash at start-up explains itself).
  local out
  for out in "${ROAD_WORK:-/nonexistent}"/out.*.txt; do
    [ -s "$out" ] || continue
    echo "--- ${out##*/} (last lines)" >&2
    tail -n 20 "$out" >&2
  done
  exit 1
}

# Reads the common options, then runs the script again on a display of its
# own (once); the rest of the arguments stay in ROAD_ARGS.
road_begin() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --shots) ROAD_SHOTS=$2; shift 2 ;;
      --clip) ROAD_CLIP=$2; shift 2 ;;
      *) break ;;
    esac
  done
  ROAD_ARGS=("$@")
  if [ -z "${QV_ROAD_DISPLAY:-}" ]; then
    for tool in Xvfb xdotool import convert; do
      command -v "$tool" >/dev/null || { echo "missing $tool (scripts/packages.txt: xvfb xdotool imagemagick)" >&2; exit 1; }
    done
    local common=()
    [ -n "$ROAD_SHOTS" ] && common+=(--shots "$ROAD_SHOTS")
    [ -n "$ROAD_CLIP" ] && common+=(--clip "$ROAD_CLIP")
    exec env QV_ROAD_DISPLAY=1 "$ROAD_LIB_DIR/xdisplay.sh" bash "$0" "${common[@]}" "$@"
  fi
  ROAD_WORK=$(mktemp -d)
  [ -n "$ROAD_SHOTS" ] || ROAD_SHOTS=$ROAD_WORK/shots
  rm -rf "$ROAD_SHOTS"
  mkdir -p "$ROAD_SHOTS"
  trap road_cleanup EXIT
  export QT_QPA_PLATFORM=xcb
  # Settings, lists and logs of this road's programs stay in its folder.
  export QV_DATA_DIR=$ROAD_WORK/data
}

road_cleanup() {
  local p
  for p in "${road_pids[@]}"; do
    kill -0 "$p" 2>/dev/null && kill "$p" 2>/dev/null || true
  done
  rm -rf "$ROAD_WORK"
}

# Starts a peer (road_peer FD KEY PROGRAM ARGS...) that serves until its
# input closes: the road holds the input open on file descriptor FD (ended
# with road_peer_end FD). Its first line "KEY value" gives ROAD_PEER_VALUE.
road_peer() {
  local fd=$1 key=$2 name="peer$1"
  shift 2
  mkfifo -m 600 "$ROAD_WORK/$name.in"
  "$@" <"$ROAD_WORK/$name.in" >"$ROAD_WORK/$name.out" 2>&1 &
  road_pids+=($!)
  road_peer_pids[$fd]=$!
  eval "exec $fd>\"\$ROAD_WORK/$name.in\""
  for _ in $(seq 1 50); do grep -q "^$key " "$ROAD_WORK/$name.out" && break; sleep 0.1; done
  ROAD_PEER_VALUE=$(awk -v k="$key" '$1 == k {print $2; exit}' "$ROAD_WORK/$name.out")
  [ -n "$ROAD_PEER_VALUE" ] || road_fail "the peer $* did not start: $(cat "$ROAD_WORK/$name.out")"
}

# Ends the peers on these file descriptors (road_peer_end FD...): closes
# their input, then each must print what it saw and end with 0 within 30 s;
# a peer that crashes fails the road, after its last step too. What each
# saw stays in $ROAD_WORK/peerFD.out and is printed.
road_peer_end() {
  local fd pid code deadline
  for fd in "$@"; do eval "exec $fd>&-"; done
  for fd in "$@"; do
    pid=${road_peer_pids[$fd]:?no peer on $fd}
    deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null; do
      [ $SECONDS -le $deadline ] || road_fail "the peer on $fd (pid $pid) did not end"
      sleep 0.1
    done
    set +e
    wait "$pid"
    code=$?
    set -e
    cat "$ROAD_WORK/peer$fd.out"
    [ "$code" = 0 ] || road_fail "the peer on $fd ended with exit code $code"
  done
}

# The key store maps the serial port PORT ("COM2") to the device PATH for the
# programs the road starts.
road_map_port() {
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\n%s=sz:%s\n' "$1" "$2" \
    >"$ROAD_WORK/keystore.ini"
  export QV_KEYSTORE=$ROAD_WORK/keystore.ini
}

# Starts a program in the background; its pid is in ROAD_PID.
road_start() {
  "$@" >"$ROAD_WORK/out.$road_step_no.txt" 2>&1 &
  ROAD_PID=$!
  road_pids+=("$ROAD_PID")
}

road_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/\\]/\\&/g')"; }

# The id of the visible window with exactly this title, waiting up to
# $2 seconds (default 30).
road_window() {
  local wid deadline=$((SECONDS + ${2:-30}))
  while [ $SECONDS -le $deadline ]; do
    wid=$(xdotool search --onlyvisible --name "$(road_pattern "$1")" 2>/dev/null | tail -n 1 || true)
    if [ -n "$wid" ]; then
      echo "$wid"
      return 0
    fi
    sleep 0.2
  done
  road_shot "no-window"
  road_fail "no window titled \"$1\" (visible: $(road_titles | tr '\n' '|'))"
}

# Titles of the visible windows, one a line.
road_titles() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null || true
  done
}

# Waits up to 30 seconds until the visible windows with a title are exactly
# those titled as given (forms that come and go on their own have gone).
road_only_windows() {
  local want have deadline=$((SECONDS + 30))
  want=$(printf '%s\n' "$@" | sort)
  while :; do
    have=$(road_titles | sort)
    [ "$have" = "$want" ] && return 0
    [ $SECONDS -le $deadline ] ||
      road_fail "the windows are not only: $* (visible: $(printf '%s' "$have" | tr '\n' '|'))"
    sleep 0.2
  done
}

# True while a visible window has exactly this title.
road_has_window() { xdotool search --onlyvisible --name "$(road_pattern "$1")" >/dev/null 2>&1; }

# Waits up to $2 seconds (default 30) until no visible window has this title.
road_window_gone() {
  local deadline=$((SECONDS + ${2:-30}))
  while road_has_window "$1"; do
    if [ $SECONDS -gt $deadline ]; then
      road_shot "still-there"
      road_fail "the window \"$1\" is still there (visible: $(road_titles | tr '\n' '|'))"
    fi
    sleep 0.2
  done
}

# A screenshot of the whole screen (dialogs included) into the shots folder.
road_shot() {
  road_step_no=$((road_step_no + 1))
  road_last_shot=$(printf '%s/%02d-%s.png' "$ROAD_SHOTS" "$road_step_no" "$1")
  import -window root "$road_last_shot" 2>/dev/null || true
}

# One step done: a screenshot, then every title given must be a visible
# window. The window picture settles first (two equal shots in a row).
road_step() {
  local name=$1
  shift
  local t
  for t in "$@"; do road_window "$t" 15 >/dev/null; done
  road_settle
  road_shot "$name"
  for t in "$@"; do road_has_window "$t" || road_fail "step $name: no window \"$t\""; done
  echo "step $road_step_no $name: $road_last_shot"
}

# Waits (up to 3 s) until two screenshots in a row are the same.
road_settle() {
  local a=$ROAD_WORK/settle-a.png b=$ROAD_WORK/settle-b.png i
  import -window root "$a" 2>/dev/null || return 0
  for i in $(seq 1 15); do
    sleep 0.2
    import -window root "$b" 2>/dev/null || return 0
    if [ "$(compare -metric AE "$a" "$b" null: 2>&1 || true)" = "0" ]; then return 0; fi
    mv "$b" "$a"
  done
}

# Window geometry as "X Y W H".
road_geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}'
}

# The visible windows, one id a line (an open menu or list is one too).
road_visible() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# Escape with a menu open: a right click at (x, y) opens the control's own
# menu (step "menu"); Escape closes the menu and leaves the window (step
# "menu-closed"): road_escape_menu WINDOW X Y TITLE.
road_escape_menu() {
  local before
  before=$(road_visible)
  road_rclick "$1" "$2" "$3"
  road_menu_escaped "$before" "$2,$3" "$4"
}

# The same right after a click elsewhere, in one stroke with no pause, as a
# quick hand does: road_click_escape_menu WINDOW X Y MENU_X MENU_Y TITLE.
road_click_escape_menu() {
  local before
  before=$(road_visible)
  xdotool mousemove --window "$1" "$2" "$3" click 1 mousemove --window "$1" "$4" "$5" click 3
  road_menu_escaped "$before" "$4,$5" "$6"
}

# A new visible window (the menu) beside BEFORE within 5 s, then the steps
# "menu" and, after Escape, "menu-closed". ROAD_MENU_AT: when the menu was
# first seen, in ms since the epoch.
road_menu_escaped() {
  local menu="" _
  for _ in $(seq 1 100); do
    menu=$(comm -13 <(printf '%s\n' "$1") <(road_visible))
    [ -n "$menu" ] && break
    sleep 0.05
  done
  [ -n "$menu" ] || road_fail "no menu came up at $2"
  # shellcheck disable=SC2034 # read by the roads
  ROAD_MENU_AT=$(date +%s%3N)
  road_step menu "$3"
  road_keys Escape
  road_step menu-closed "$3"
  if road_visible | grep -qxF "$menu"; then road_fail "Escape left the menu open"; fi
}

# A left click at (x, y) inside the window; "double" as $4 double-clicks.
road_click() {
  local n=1
  [ "${4:-}" = "double" ] && n=2
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click --repeat "$n" --delay 80 1
  sleep 0.2
}

# An entry of a window's menu: a click on its title in the menu bar (x),
# then one on the entry (x, y): road_menu WINDOW TITLE_X ENTRY_X ENTRY_Y.
road_menu() {
  road_click "$1" "$2" 8
  road_click "$1" "$3" "$4"
}

# A window manager on the road's display (openbox), for a road that needs
# the window frames: their close boxes. Returns once it manages windows.
road_window_manager() {
  command -v openbox >/dev/null || road_fail "missing openbox (scripts/packages.txt: openbox)"
  command -v xprop >/dev/null || road_fail "missing xprop (scripts/packages.txt: x11-utils)"
  openbox --sm-disable >"$ROAD_WORK/openbox.txt" 2>&1 &
  road_pids+=($!)
  local i
  for i in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  road_fail "the window manager did not start: $(cat "$ROAD_WORK/openbox.txt")"
}

# The window as it lies on the screen: itself, or under a window manager
# its frame (its outermost ancestor below the root), as a number.
road_toplevel() {
  local top=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  while parent=$(xwininfo -tree -id "$top" 2>/dev/null | awk '/Parent window id:/{print $4}') && [ -n "$parent" ] &&
    [ "$((parent))" != "$((root))" ]; do
    top=$parent
  done
  echo "$((top))"
}

# A click on the close box of the window's frame (the window manager's
# title bar, its right end).
road_close_box() {
  local frame x y w
  frame=$(road_toplevel "$1")
  x=$(xwininfo -id "$frame" | awk '/Absolute upper-left X:/{print $4}')
  y=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y:/{print $4}')
  w=$(xwininfo -id "$frame" | awk '/^ *Width:/{print $2}')
  xdotool mousemove "$((x + w - 12))" "$((y + 10))" sleep 0.1 click 1
  sleep 0.3
}

# True when window A lies above window B on the screen: the X server's
# stacking order of the root's children, which xwininfo lists top-most
# first.
road_above() {
  local a b id n=0 ia=-1 ib=-1
  a=$(road_toplevel "$1")
  b=$(road_toplevel "$2")
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    [ "$((id))" = "$a" ] && ia=$n
    [ "$((id))" = "$b" ] && ib=$n
    n=$((n + 1))
  done
  [ "$ia" -ge 0 ] && [ "$ib" -ge 0 ] && [ "$ia" -lt "$ib" ]
}

# Waits up to $2 seconds (default 5) until the keyboard focus is in the
# window.
road_focus_in() {
  local want deadline=$((SECONDS + ${2:-5})) focus
  want=$(road_toplevel "$1")
  while :; do
    focus=$(xdotool getwindowfocus -f 2>/dev/null || true)
    if [ -n "$focus" ] && [ "$focus" -gt 1 ] 2>/dev/null && [ "$(road_toplevel "$focus")" = "$want" ]; then return 0; fi
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# A right click at (x, y) inside the window.
road_rclick() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 3
  sleep 0.2
}

# A press at (x1, y1), a move to (x2, y2) and the release there.
road_drag() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 mousedown 1 sleep 0.1 \
    mousemove --window "$1" $(( ($2 + $4) / 2 )) $(( ($3 + $5) / 2 )) sleep 0.1 \
    mousemove --window "$1" "$4" "$5" sleep 0.1 mouseup 1
  sleep 0.2
}

# Keys to the window that has the focus, as xdotool names them.
road_keys() {
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.2
}

# The window taking the text may still be settling its focus: the text
# goes once the screen is still.
road_type() {
  road_settle
  xdotool type --clearmodifiers --delay 50 "$1"
  sleep 0.2
}

# A field of WIN clicked at X Y and its text typed over: road_type_over WIN X Y TEXT.
road_type_over() {
  road_click "$1" "$2" "$3"
  road_keys ctrl+a
  road_type "$4"
}

# The text a control shows, copied as a person copies it (the control must
# have the focus): Ctrl+A, Ctrl+C, then the clipboard read on this display.
road_copy_text() {
  [ -n "$ROAD_CLIP" ] || road_fail "the road needs --clip"
  road_keys ctrl+a ctrl+c
  "$ROAD_CLIP"
}

# Clicks a log (WINDOW X Y) and copies its text until it matches the
# extended expression ERE, up to 20 s; prints the last text:
# text=$(road_log_until WINDOW X Y ERE).
road_log_until() {
  local text=""
  for _ in $(seq 1 40); do
    road_click "$1" "$2" "$3"
    text=$(road_copy_text)
    grep -qE "$4" <<<"$text" && break
    sleep 0.5
  done
  printf '%s\n' "$text"
}

# True when the picture holds the colour RRGGBB in the region W x H + X + Y
# (the whole picture without a region).
road_picture_has() {
  local png=$1 colour=$2 region=${3:-}
  local crop=()
  [ -n "$region" ] && crop=(-crop "$region" +repage)
  convert "$png" "${crop[@]}" -depth 8 txt:- 2>/dev/null | grep -ci "#$colour" >/dev/null
}

# The number of distinct colours in a region of a picture.
road_colours_in() {
  convert "$1" -crop "$2" +repage -format %k info: 2>/dev/null || echo 0
}

# Waits until the process ends (up to $2 seconds, default 30); its exit
# code must be $3 (default 0).
road_wait_exit() {
  local pid=$1 deadline=$((SECONDS + ${2:-30})) want=${3:-0} code
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -le $deadline ] || road_fail "the program (pid $pid) did not end"
    sleep 0.2
  done
  set +e
  wait "$pid"
  code=$?
  set -e
  [ "$code" = "$want" ] || road_fail "exit code $code, expected $want"
}
