#!/usr/bin/env bash
# A newcomer's road through the workbench, by mouse and keys only:
#   studio_newcomer.sh [--shots DIR] QVSTUDIO
# Starts without a project, New Project, Add Comm (RS485), Add Device(s)
# (addresses 1 and 2), the second device's program: a real-time clock block
# (its seconds) and an f(x) block reading it, Save As, Exit; starts again
# with the project: the tree and the blocks are back; the comm becomes
# Simulated, Run Mode, a monitor on the wire: its value changes within 5 s.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
studio=${ROAD_ARGS[0]:?usage: studio_newcomer.sh [--shots DIR] QVSTUDIO}
project=$ROAD_WORK/newcomer.prj
title="Klimora V4 Device Configurator"

# A menu of the main window: its title in the bar, then the entry.
menu() { road_menu "$main" "$@"; }
MENU_PROJECT=29 MENU_DEVICE=81
ENTRY_1=28 # the first entry of a menu

road_start "$studio"
main=$(road_window "$title ()" 60)
road_step start "$title ()"

menu $MENU_PROJECT 76 $ENTRY_1 # New Project ...
road_step new-project "$title ()"

menu $MENU_DEVICE 135 $ENTRY_1 # Add Device(s) ...: nothing selected, so a comm
addcomm=$(road_window "Add Comm")
road_step add-comm "Add Comm"
road_keys Return # RS485 is the first line
road_window_gone "Add Comm"
road_step comm-added "$title ()"

menu $MENU_DEVICE 135 $ENTRY_1 # the comm selected: devices
adddev=$(road_window "Add Device")
road_click "$adddev" 197 200 # Addresses
road_type "1,2"
road_step add-devices "Add Device"
road_keys Return
road_window_gone "Add Device"
road_step devices-added "$title ()"

# The second device is selected: its program.
road_click "$main" 653 48
road_step program-pane "$title ()"

road_click "$main" 497 121 # RTC
road_click "$main" 450 200
road_click "$main" 470 215 double
road_window "Real-Time Clock Editor" >/dev/null
road_click "$main" 128 180 # the item
road_click "$main" 53 285  # Second
road_step rtc-editor "Real-Time Clock Editor"
road_click "$main" 338 219 # close
road_window_gone "Real-Time Clock Editor"

road_click "$main" 575 82 # FX
road_click "$main" 700 200
road_click "$main" 720 215 double
fx=$(road_window "f(x) Editor")
road_click "$fx" 245 208
road_type "RTC1+1"
road_click "$fx" 421 252 # Apply
road_step fx-editor "f(x) Editor"
road_click "$fx" 337 291 # close
road_window_gone "f(x) Editor"
road_step blocks-connected "$title ()"
# The wire from RTC1 to FX1 is drawn in the analog colour.
road_picture_has "$road_last_shot" 8080C0 "150x3+520+225" || road_fail "no wire between the blocks"
canvas_before=$ROAD_WORK/canvas-before.png
convert "$road_last_shot" -crop 560x120+420+180 +repage "$canvas_before"

menu $MENU_PROJECT 86 119 # SaveProject As ...
chooser=$(road_window "Save As" 30)
road_type "$project"
road_step save-as "Save As"
road_click "$main" 791 425 # Save (Return would go to the name completer)
road_window_gone "Save As"
road_step saved "$title ($project)"
[ -s "$project" ] || road_fail "no project file written"

menu $MENU_PROJECT 45 142 # Exit
road_wait_exit "$ROAD_PID" 30

road_start "$studio" "$project"
main=$(road_window "$title ($project)" 60)
road_step reopened "$title ($project)"
road_click "$main" 104 106 # IO(02)
road_click "$main" 653 48  # Program
road_step blocks-back "$title ($project)"
canvas_after=$ROAD_WORK/canvas-after.png
convert "$road_last_shot" -crop 560x120+420+180 +repage "$canvas_after"
# The selection frame may differ; missing blocks or wire would be thousands.
differ=$(compare -metric AE "$canvas_before" "$canvas_after" null: 2>&1 || true)
[ "${differ%% *}" -lt 1500 ] 2>/dev/null || road_fail "the blocks are not as saved ($differ pixels differ)"

road_click "$main" 88 70   # the comm
road_click "$main" 278 207 # Simulated
road_click "$main" 969 203 # Apply
road_step simulated "$title ($project)"

road_click "$main" 104 106 # IO(02)
road_click "$main" 653 48  # Program
road_click "$main" 303 82  # Run Mode
if road_has_window "Device upload ?"; then road_keys Return; fi
xdotool mousemove --window "$main" 596 226 sleep 0.3 mousemove --window "$main" 600 226
sleep 0.5
road_click "$main" 600 226 # a monitor on the wire
road_step run-mode "$title ($project)"
first=$ROAD_WORK/monitor-first.png
convert "$road_last_shot" -crop 200x60+500+170 +repage "$first"
changed=""
for _ in $(seq 1 10); do
  sleep 0.5
  road_shot monitor
  convert "$road_last_shot" -crop 200x60+500+170 +repage "$ROAD_WORK/monitor-now.png"
  n=$(compare -metric AE "$first" "$ROAD_WORK/monitor-now.png" null: 2>&1 || true)
  if [ "${n%% *}" != "0" ]; then
    changed=yes
    break
  fi
done
[ -n "$changed" ] || road_fail "the monitor's value did not change within 5 s"
road_step value-changed "$title ($project)"
echo "road done"
