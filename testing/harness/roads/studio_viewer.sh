#!/usr/bin/env bash
# A viewer written from the workbench, by mouse and keys only:
#   studio_viewer.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES
# Runs a copy of the workbench whose OEM text turns the viewer menus on:
# New Project, Add Comm (RS485, made Simulated in its pane), Add Device(s)
# (address 1), a page under "Viewer Pages", a numeric point item on the
# device's Tint block and a link to the page, Save As, Create Viewer Exe;
# then starts the written viewer: its page with the point's value.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
road_begin "$@"
usage="usage: studio_viewer.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES"
# The copy an OEM writes, as the README tells it.
studio_oem_copy "$usage"
mkdir -p "$ROAD_WORK/plant"
project=$ROAD_WORK/plant/plant.prj
viewer=$ROAD_WORK/plant/plant.exe
title="Klimora V4 Device Configurator"

TOOL_LINK=592 # Link on the page pane's tool bar

road_start "$studio"
main=$(road_window "$title ()" 60)
road_step start "$title ()"

menu $MENU_PROJECT 76 $ENTRY_1 # New Project ...
road_step new-project "$title ()"

studio_simulated_device "$title ()"

studio_page_with_point "$title ()"

road_click "$main" $TOOL_LINK $TOOLS_Y
road_click "$main" 650 350
road_click "$main" 655 355 double
road_window "Link" >/dev/null
road_step link "Link" # the only page is the target
road_click "$main" 559 422 # Ok
road_window_gone "Link"
road_step page-items "$title ()"

menu $MENU_PROJECT 86 119 # SaveProject As ...
road_window "Save As" >/dev/null
road_type "$project"
road_step save-as "Save As"
road_click "$main" 791 425 # Save
road_window_gone "Save As"
road_step saved "$title ($project)"
[ -s "$project" ] || road_fail "no project file written"

menu $MENU_VIEWER 236 140 # Create Viewer Exe...
road_window "Create Viewer Exe" >/dev/null
road_step create-viewer "Create Viewer Exe"
road_click "$main" 565 372 # Create Viewer...
road_window "Save As" >/dev/null
road_step viewer-file "Save As" # plant.exe beside the project
road_click "$main" 791 425 # Save
road_window_gone "Save As"
road_window_gone "Create Viewer Exe"
road_step viewer-written "$title ($project)"
[ -x "$viewer" ] || road_fail "no viewer written at $viewer"

road_start "$viewer"
page=$(road_window "plant - Plant" 60)
road_step viewer "plant - Plant"
# The point item's value box holds the value's digits (dark blue on white).
read -r vx vy _ _ < <(road_geometry "$page")
road_picture_has "$road_last_shot" 080880 "70x14+$((vx + 236))+$((vy + 157))" ||
  road_fail "no value in the viewer's point item"
echo "road done"
