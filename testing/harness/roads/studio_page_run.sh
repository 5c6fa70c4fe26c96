#!/usr/bin/env bash
# A page in Run Mode straight after it was drawn, by mouse and keys only:
#   studio_page_run.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES
# Runs a copy of the workbench whose OEM text turns the viewer menus on:
# New Project, Add Comm (RS485, made Simulated in its pane), Add Device(s)
# (address 1, which the running comm does not have yet), a page under
# "Viewer Pages" with a numeric point item on the device's Tint block,
# then Run Mode on the page, no other pane visited: the item shows the
# value within a few seconds.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
road_begin "$@"
usage="usage: studio_page_run.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES"
studio_oem_copy "$usage"
title="Klimora V4 Device Configurator"

TOOL_RUN=295 # Run Mode on the page pane's tool bar

road_start "$studio"
main=$(road_window "$title ()" 60)
road_step start "$title ()"
menu $MENU_PROJECT 76 $ENTRY_1 # New Project ...
studio_simulated_device "$title ()"

studio_page_with_point "$title ()"

road_click "$main" $TOOL_RUN $TOOLS_Y # Run Mode
road_step run-mode "$title ()"
# The value: the item's digits (dark blue on white) within a few seconds.
read -r mx my _ _ < <(road_geometry "$main")
region="57x12+$((mx + 452))+$((my + 213))" # the value box
shown=""
for _ in $(seq 1 20); do
  road_shot value
  if road_picture_has "$road_last_shot" 080880 "$region"; then
    shown=yes
    break
  fi
  sleep 0.5
done
[ -n "$shown" ] || road_fail "no value in the page's point item after 10 s"
road_step value-shown "$title ()"
echo "road done"
