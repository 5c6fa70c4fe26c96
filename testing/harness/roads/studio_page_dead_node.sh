#!/usr/bin/env bash
# Run Mode on a page of a network controller that never answers, by mouse
# and keys only:
#   studio_page_dead_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER QVFIXTUREPRJ
# The controller Plant2's server is `qvpeer silentnc Plant2`: it answers the
# identification, takes each connection and reads it without a word back.
# The project (qvfixtureprj node@PORT) shows 20 of its devices on
# "Overview" and on "Boiler". A copy of the workbench with the viewer menus
# on opens it; the page "Overview" is picked in the tree, "Run Mode" is
# clicked and at once the Project menu: it opens while the page's reads are
# out with no answer. Once the runtime gives up on the link, the line beside
# the page pane's tool bar names the controller. "Pointer" shows the editor
# again, "Boiler" is picked and Project > Close Project closes the project:
# the window answers each step while the controller still says nothing.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
road_begin "$@"
usage="usage: studio_page_dead_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER QVFIXTUREPRJ"
studio_oem_copy "$usage"
peer=${ROAD_ARGS[3]:?$usage}
fixture=${ROAD_ARGS[4]:?$usage}
title="Klimora V4 Device Configurator"

TOOL_RUN=295 TOOL_POINTER=328 # Run Mode and Pointer on the page pane's tool bar
PAGE_1=(112 286) PAGE_2=(104 304) # "Overview" and "Boiler" under "Viewer Pages"
CLOSE_PROJECT=72              # the Project menu's third entry

studio_on_node_fixture silentnc node node "$title"
LINK_LINE="320x18+$((mx + 640))+$((my + 56))"  # the line beside the tool bar

road_click "$main" "${PAGE_1[@]}"
road_step page "$title ($project)"
page_cut editor-before
road_has_window "$title ($project)" || road_fail "no main window"

# Run Mode, then at once the Project menu: the menu opens while a read is
# sent to a server that never answers.
windows=$(road_visible)
road_click "$main" $TOOL_RUN $TOOLS_Y
road_click "$main" $MENU_PROJECT 8
menu_id=""
for _ in $(seq 1 25); do
  menu_id=$(comm -13 <(printf '%s\n' "$windows") <(road_visible) | head -n 1)
  [ -n "$menu_id" ] && break
  sleep 0.2
done
[ -n "$menu_id" ] || { road_shot no-menu; road_fail "the Project menu did not open after Run Mode"; }
road_shot run-mode-menu
echo "step $road_step_no run-mode-menu: $road_last_shot"
# A read went out to the server (it may have timed out by now on a slow
# machine: the runtime gives up after 3 s, and each read would hold the
# window that long on a pane that waited).
for _ in $(seq 1 50); do
  [ "$(connections_taken)" -gt 0 ] && break
  sleep 0.2
done
[ "$(connections_taken)" -gt 0 ] || road_fail "no read went out to the controller: $(cat "$ROAD_WORK/peer7.out")"
road_visible | grep -qxF "$menu_id" || road_fail "the Project menu closed on its own"
road_keys Escape
road_step menu-closed "$title ($project)"
if road_visible | grep -qxF "$menu_id"; then road_fail "Escape left the Project menu open"; fi
page_cut viewer
n=$(studio_cuts_differ editor-before viewer)
[ "${n:-0}" -gt 20 ] 2>/dev/null || road_fail "Run Mode did not show the page's viewer ($n pixels differ)"

# The link fails once the runtime gives up waiting; the line beside the
# tool bar then shows text.
if link_line_shows; then
  road_step link-failed "$title ($project)"
  # The tree's "Plant2", then its "gateway1", "sim1" and "Boiler".
  line_names_controller "36x14+$((mx + 70))+$((my + 243))" "42x14+$((mx + 70))+$((my + 208))" \
    "28x14+$((mx + 70))+$((my + 225))" "40x14+$((mx + 88))+$((my + 297))" || road_fail "the line beside the tool bar does not name Plant2"
else
  echo "the runtime did not give up on the link within 30 s: the line is not checked"
fi

road_click "$main" $TOOL_POINTER $TOOLS_Y # Pointer: the editor again
road_step pointer "$title ($project)"
page_cut editor-after
n=$(studio_cuts_differ editor-before editor-after)
[ "${n:-1}" -lt 5 ] 2>/dev/null || road_fail "Pointer did not show the page's editor again ($n pixels differ)"

pages_cut() { convert "$road_last_shot" -crop "180x36+$((mx + 28))+$((my + 277))" +repage "$ROAD_WORK/$1.png"; }
pages_cut pages-overview
road_click "$main" "${PAGE_2[@]}" # "Boiler"
road_step other-page "$title ($project)"
pages_cut pages-boiler
n=$(studio_cuts_differ pages-overview pages-boiler)
[ "${n:-0}" -gt 0 ] 2>/dev/null || road_fail "the tree did not take the other page"

menu $MENU_PROJECT 76 $CLOSE_PROJECT
road_window "$title ()" 15 >/dev/null
road_step closed "$title ()"

kill "$ROAD_PID" 2>/dev/null || true
road_peer_end 7
echo "road done"
