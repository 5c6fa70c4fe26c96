#!/usr/bin/env bash
# The process harness: starts a program of the suite on a virtual X display
# and checks it as a user sees it.
#
#   qvprocess.sh --program EXE --title TITLE --close QVXCLOSE [--shot PNG]
#                [--expect-colour RRGGBB]... [--oem FILE --setres QVSETRES]
#                [--menu-titles N] [--menu N [--entry-keys "KEY..."]
#                --expect-window TITLE [--window-shot PNG]] [--exit CODE]
#                [--] [ARGS...]
#
# The program runs on a display of its own (xdisplay.sh) with QT_QPA_PLATFORM=xcb. Its window
# is found by its exact title (xdotool search --sync --name) and must be on
# the screen (mapped), as a person would see it; nothing is done to a window
# that stays hidden. It is shot with ImageMagick's import once it has drawn
# itself (PNG given by --shot), and every --expect-colour must be a pixel
# colour of the shot. --oem runs a copy of the program whose appended
# resource section holds FILE as its OEM text (RCDATA 124), written as the
# README tells an OEM (qvsetres PROGRAM 10 124 FILE -o COPY). Then --menu N
# opens the N-th title of the window's menu bar with a click (the bar must
# have --menu-titles titles), --entry-keys (xdotool key names, "Down" by
# default: the first entry that is on) mark an entry and a click chooses it:
# a window titled --expect-window must come up on the screen (shot to
# --window-shot) and close on Escape. Last the window's close box is used
# (qvxclose sends what a window manager sends) and the program must end by
# itself with the exit code (0 by default).
set -euo pipefail

program="" title="" shot="" oem="" setres="" xclose="" want_exit=0
menu="" want_titles="" entry_keys="Down" expect_window="" window_shot=""
colours=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --title) title=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    --expect-colour) colours+=("$2"); shift 2 ;;
    --oem) oem=$2; shift 2 ;;
    --setres) setres=$2; shift 2 ;;
    --close) xclose=$2; shift 2 ;;
    --exit) want_exit=$2; shift 2 ;;
    --menu) menu=$2; shift 2 ;;
    --menu-titles) want_titles=$2; shift 2 ;;
    --entry-keys) entry_keys=$2; shift 2 ;;
    --expect-window) expect_window=$2; shift 2 ;;
    --window-shot) window_shot=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ -n "$program" ] && [ -n "$title" ] && [ -n "$xclose" ] || { echo "usage: see $0" >&2; exit 2; }

# Once on a display of its own: the rest runs inside xdisplay.sh.
if [ -z "${QV_HARNESS_DISPLAY:-}" ]; then
  for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/packages.txt: xvfb xdotool imagemagick)" >&2; exit 1; }
  done
  args=(--program "$program" --title "$title" --close "$xclose" --exit "$want_exit")
  [ -n "$shot" ] && args+=(--shot "$shot")
  [ -n "$oem" ] && args+=(--oem "$oem" --setres "$setres")
  [ -n "$menu" ] && args+=(--menu "$menu" --entry-keys "$entry_keys" --expect-window "$expect_window")
  [ -n "$want_titles" ] && args+=(--menu-titles "$want_titles")
  [ -n "$window_shot" ] && args+=(--window-shot "$window_shot")
  for c in "${colours[@]}"; do args+=(--expect-colour "$c"); done
  exec env QV_HARNESS_DISPLAY=1 "$(dirname "$0")/xdisplay.sh" "$0" "${args[@]}" -- "$@"
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

exe=$program
if [ -n "$oem" ]; then
  exe=$work/$(basename "$program")
  "$setres" "$program" 10 124 "$oem" -o "$exe"
fi

export QT_QPA_PLATFORM=xcb
# Each run keeps its settings and lists (the recent projects) to itself.
export QV_DATA_DIR=$work/data
"$exe" "$@" &
pid=$!

# xdotool matches a regular expression: a title is matched as it stands.
title_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/\\]/\\&/g')"; }
pattern=$(title_pattern "$title")
if ! wid=$(timeout 60 xdotool search --sync --name "$pattern" | head -n 1) || [ -z "$wid" ]; then
  echo "FAIL: no window titled \"$title\"" >&2
  exit 1
fi
echo "window $wid: \"$title\""

# A person sees only a mapped window: give it the time it needs to show
# (up to 10 s), then refuse to act on it.
visible=""
for _ in $(seq 1 50); do
  if xdotool search --onlyvisible --name "$pattern" 2>/dev/null | grep -qx "$wid"; then
    visible=1
    break
  fi
  sleep 0.2
done
if [ -z "$visible" ]; then
  echo "FAIL: the window titled \"$title\" is open but not on the screen: a person would not see it" >&2
  exit 1
fi

# The window has drawn itself once its picture holds more than the
# background: take shots until it does.
[ -n "$shot" ] || shot=$work/shot.png
mkdir -p "$(dirname "$shot")"
# A window that shows live values may need a moment more: the shots go on
# (up to 10 s) until every expected colour is there too.
has_colours() {
  local listing
  [ ${#colours[@]} -gt 0 ] || return 0
  listing=$(convert "$shot" -depth 8 txt:- 2>/dev/null || true)
  for c in "${colours[@]}"; do
    grep -qi "#$c" <<<"$listing" || return 1
  done
}
for _ in $(seq 1 50); do
  import -window "$wid" "$shot" 2>/dev/null || true
  if [ -s "$shot" ] && [ "$(convert "$shot" -format %k info: 2>/dev/null || echo 0)" -gt 16 ] && has_colours; then
    break
  fi
  sleep 0.2
done
echo "screenshot: $shot"
for c in "${colours[@]}"; do
  hex=$(printf '%s' "$c" | tr 'a-f' 'A-F')
  # grep reads the whole listing (-c), so convert never meets a closed pipe.
  if ! convert "$shot" -depth 8 txt:- | grep -c "#$hex" >/dev/null; then
    echo "FAIL: colour #$hex is not in the screenshot" >&2
    exit 1
  fi
done

# The titles of the window's menu bar, one "first last" pixel column pair a
# line: the columns of its top row that hold dark text, split where they
# part by more than 6 pixels.
menu_titles() {
  local width
  width=$(convert "$1" -format %w info:)
  convert "$1" -crop "${width}x18+0+0" +repage -colorspace gray -threshold 50% -negate \
    -scale "${width}x1!" -depth 8 txt:- |
    awk 'NR > 1 { split($1, at, ","); v = $2; gsub(/[()]/, "", v); split(v, c, ","); if (c[1] > 0) print at[1] + 0 }' |
    awk 'BEGIN { s = -1; p = -100 } { if ($1 - p > 6) { if (s >= 0) print s, p; s = $1 } p = $1 } END { if (s >= 0) print s, p }'
}

# A shot of the whole screen (open menus included) to $1. Now and then a
# shot stalls while a menu holds the pointer: it is taken again.
screen_shot() {
  for _ in 1 2 3; do
    rm -f "$1"
    timeout 15 import -silent -window root "$1" 2>/dev/null && [ -s "$1" ] && return 0
  done
  echo "FAIL: no shot of the screen" >&2
  exit 1
}

# Marks an entry of the open menu with the keys and clicks it: the entry is
# what the keys changed on the screen.
mark_and_click_entry() {
  local box w h x y
  screen_shot "$work/open.png"
  read -r -a key_names <<<"$1"
  xdotool key --delay 150 "${key_names[@]}"
  sleep 0.3
  screen_shot "$work/marked.png"
  box=$(convert "$work/open.png" "$work/marked.png" -compose difference -composite -threshold 0 \
        -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  read -r w h x y <<<"$box"
  if [ -z "${y:-}" ] || [ "$w" -lt 8 ]; then
    echo "FAIL: the keys \"$1\" marked no entry of the open menu" >&2
    exit 1
  fi
  xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click 1
}

# The menu: its titles are counted, title --menu is opened by a click, the
# --entry-keys mark an entry, which is clicked; the window it opens must come
# up, and Escape must close it again.
if [ -n "$menu" ]; then
  titles=$(menu_titles "$shot")
  echo "menu bar: $(wc -l <<<"$titles") titles"
  if [ -n "$want_titles" ] && [ "$(wc -l <<<"$titles")" != "$want_titles" ]; then
    echo "FAIL: the menu bar has $(wc -l <<<"$titles") titles, expected $want_titles" >&2
    exit 1
  fi
  read -r x0 x1 <<<"$(sed -n "${menu}p" <<<"$titles")"
  [ -n "${x1:-}" ] || { echo "FAIL: the menu bar has no title $menu" >&2; exit 1; }
  xdotool mousemove --window "$wid" "$(((x0 + x1) / 2))" 8 click 1
  sleep 0.5
  mark_and_click_entry "$entry_keys"
  opened=$(title_pattern "$expect_window")
  if ! owid=$(timeout 30 xdotool search --sync --onlyvisible --name "$opened" | head -n 1) || [ -z "$owid" ]; then
    echo "FAIL: menu $menu, entry \"$entry_keys\": no window titled \"$expect_window\"" >&2
    exit 1
  fi
  echo "window $owid: \"$expect_window\""
  if [ -n "$window_shot" ]; then
    mkdir -p "$(dirname "$window_shot")"
    for _ in $(seq 1 25); do
      import -window "$owid" "$window_shot" 2>/dev/null || true
      [ -s "$window_shot" ] && [ "$(convert "$window_shot" -format %k info: 2>/dev/null || echo 0)" -gt 16 ] && break
      sleep 0.2
    done
    echo "screenshot: $window_shot"
  fi
  xdotool windowfocus --sync "$owid" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  for _ in $(seq 1 50); do
    xdotool search --name "$opened" >/dev/null 2>&1 || break
    sleep 0.2
  done
  if xdotool search --name "$opened" >/dev/null 2>&1; then
    echo "FAIL: Escape did not close \"$expect_window\"" >&2
    exit 1
  fi
fi

# Closed as a person closes it: its close box.
"$xclose" "$wid"
code=""
for _ in $(seq 1 150); do
  if ! kill -0 "$pid" 2>/dev/null; then
    set +e
    wait "$pid"
    code=$?
    set -e
    pid=""
    break
  fi
  sleep 0.2
done
if [ -z "$code" ]; then
  echo "FAIL: the program did not end when its window was closed" >&2
  exit 1
fi
if [ "$code" != "$want_exit" ]; then
  echo "FAIL: exit code $code, expected $want_exit" >&2
  exit 1
fi
echo "exit code $code"
