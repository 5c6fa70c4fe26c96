#!/usr/bin/env bash
# Escape and the close box of the workbench, by mouse and keys only, on a
# display with a window manager (the frames' close boxes):
#   studio_close.sh [--shots DIR] QVSTUDIO
# New Project and a comm: the project has unsaved changes. Escape with the
# Project menu open closes the menu only. Escape with none is Exit: "Save
# Project?", and Cancel keeps the workbench. The close box asks the same;
# pressed again while the question waits, it is refused (the window stays
# on the screen) and Cancel leaves the window as it was. Escape once more
# and No: the program ends.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
studio=${ROAD_ARGS[0]:?usage: studio_close.sh [--shots DIR] QVSTUDIO}
title="Klimora V4 Device Configurator"
question="Save Project?"
QUESTION_NO=(468 181) QUESTION_CANCEL=(593 181) # the question's buttons
MENU_AREA="150x60+10+110" # the lower entries of the Project menu, over the empty tree

menu() { road_menu "$main" "$@"; }
# The region of a screenshot, cut out for a comparison.
cut() { convert "$1" -crop "$2" +repage "$3"; }
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

road_window_manager
road_start "$studio"
main=$(road_window "$title ()" 60)
road_step start "$title ()"
menu 29 76 28 # New Project ...
menu 81 135 28 # Add Device(s) ...: nothing selected, so a comm
road_window "Add Comm" >/dev/null
road_keys Return
road_window_gone "Add Comm"
road_step comm-added "$title ()"
cut "$road_last_shot" "$MENU_AREA" "$ROAD_WORK/no-menu.png"

road_click "$main" 29 8 # the Project menu
road_step menu-open "$title ()"
cut "$road_last_shot" "$MENU_AREA" "$ROAD_WORK/menu.png"
n=$(differ "$ROAD_WORK/no-menu.png" "$ROAD_WORK/menu.png")
[ "${n%% *}" -gt 1000 ] 2>/dev/null || road_fail "the Project menu did not open ($n pixels differ)"
road_keys Escape
road_step menu-closed "$title ()"
road_has_window "$question" && road_fail "Escape with the menu open asked to save"
cut "$road_last_shot" "$MENU_AREA" "$ROAD_WORK/menu-gone.png"
n=$(differ "$ROAD_WORK/no-menu.png" "$ROAD_WORK/menu-gone.png")
[ "${n%% *}" -lt 200 ] 2>/dev/null || road_fail "the menu is still open after Escape ($n pixels differ)"

road_keys Escape # no menu: Exit
ask=$(road_window "$question")
road_step escape-asks "$question" "$title ()"
road_click "$ask" "${QUESTION_CANCEL[@]}"
road_window_gone "$question"
road_step cancel-keeps "$title ()"
before=$ROAD_WORK/window-before.png
cut "$road_last_shot" "1085x652+0+0" "$before"

road_close_box "$main"
ask=$(road_window "$question")
road_step close-box-asks "$question" "$title ()"
road_close_box "$main" # again, while the question waits
road_step close-box-again "$question" "$title ()"
road_click "$ask" "${QUESTION_CANCEL[@]}"
road_window_gone "$question"
road_step window-kept "$title ()"
kill -0 "$ROAD_PID" 2>/dev/null || road_fail "the program ended"
cut "$road_last_shot" "1085x652+0+0" "$ROAD_WORK/window-after.png"
n=$(differ "$before" "$ROAD_WORK/window-after.png")
[ "${n%% *}" -lt 2000 ] 2>/dev/null || road_fail "the window is not as it was ($n pixels differ)"

road_keys Escape
ask=$(road_window "$question")
road_step escape-again "$question"
road_click "$ask" "${QUESTION_NO[@]}"
road_wait_exit "$ROAD_PID" 30
echo "road done"
