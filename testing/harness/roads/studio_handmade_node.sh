#!/usr/bin/env bash
# A network controller made by hand whose server never answers, by mouse and
# keys only:
#   studio_handmade_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER
# The server is `qvpeer silentnc Plant2`. In a copy of the workbench with the
# viewer menus on: New Project, Add Device(s) with nothing selected, "Network
# Controller" (the Add Comm list's last line); in its pane the name Plant2
# and the server's port typed, "Connect"; Add Device(s) on it, RS485, and
# Add Device(s) on the comm at address 1; a click on the device in the tree;
# a page "Plant" with a numeric item on the device's Tint; Run Mode. The
# page's read goes to the server, and once the runtime gives up on the link
# the line beside the page pane's tool bar names the controller, as it does
# for the same controller in a project read from a file. No question comes.
# Places are those of the program's own layout on a 1280x1024 screen with
# the DejaVu fonts; each step's screenshot shows where a click went.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
road_begin "$@"
usage="usage: studio_handmade_node.sh [--shots DIR] QVSTUDIO OEM-TEXT QVSETRES QVPEER"
studio_oem_copy "$usage"
peer=${ROAD_ARGS[3]:?$usage}
title="Klimora V4 Device Configurator"

TOOL_RUN=295                          # Run Mode on the page pane's tool bar
NODE_NAME=(740 96) NODE_PORT=(645 173) # the node pane's Name and Port
NODE_CONNECT=(990 235)                # its Connect
TREE_DEVICE=(120 106)                 # the tree's third line: the device
TREE_PAGES=(108 124)                  # its fourth: "Viewer Pages"
PICK_DEVICE=(405 223) PICK_TINT=(592 228) PICK_OK=(646 452) # Point Selector

road_peer 7 port "$peer" silentnc Plant2
port=$ROAD_PEER_VALUE

road_start "$studio"
main=$(road_window "$title ()" 60)
road_step start "$title ()"
read -r mx my _ _ < <(road_geometry "$main")
LINK_LINE="320x18+$((mx + 640))+$((my + 56))" # the line beside the tool bar

menu $MENU_PROJECT 76 $ENTRY_1 # New Project ...
menu $MENU_DEVICE 135 $ENTRY_1 # Add Device(s) ...: nothing selected, so a comm
# The keys wait for the list to have the keyboard: on a busy machine the
# window shows before it takes the focus.
add=$(road_window "Add Comm")
road_focus_in "$add" 10 || road_fail "the Add Comm list did not get the keyboard"
road_keys End # "Network Controller", the last line
road_step add-node "Add Comm"
road_keys Return
road_window_gone "Add Comm"

road_click "$main" "${NODE_NAME[@]}"
road_keys ctrl+a
road_type "Plant2"
road_click "$main" "${NODE_PORT[@]}"
road_keys ctrl+a
road_type "$port"
road_step node-typed "$title ()"
road_click "$main" "${NODE_CONNECT[@]}"
road_step connected "$title ()"

menu $MENU_DEVICE 135 $ENTRY_1 # the controller selected: a comm under it
add=$(road_window "Add Comm")
road_focus_in "$add" 10 || road_fail "the Add Comm list did not get the keyboard"
road_keys Return # RS485 is the first line
road_window_gone "Add Comm"
studio_add_devices 1
road_click "$main" "${TREE_DEVICE[@]}"
road_step device "$title ()"

road_click "$main" "${TREE_PAGES[@]}"
menu $MENU_VIEWER 210 $ENTRY_1 # New Page
road_window "New Page" >/dev/null
road_keys ctrl+a
road_type "Plant"
road_keys Return
road_window_gone "New Page"
road_click "$main" $TOOL_NUMERIC $TOOLS_Y
road_click "$main" 450 200
road_click "$main" 455 205 double
road_window "Point Selector" >/dev/null
road_click "$main" "${PICK_DEVICE[@]}" # IO(01) under Plant2's comm
road_click "$main" "${PICK_TINT[@]}"
road_step point-selector "Point Selector"
road_click "$main" "${PICK_OK[@]}"
road_window_gone "Point Selector"
road_step page-item "$title ()"

before=$(connections_taken)
road_click "$main" $TOOL_RUN $TOOLS_Y # Run Mode
road_step run-mode "$title ()"
# The runtime gives up on the link after its wait; the line then shows text.
failed=""
link_line_shows && failed=yes
after=$(connections_taken)
echo "connections before Run Mode: $before, after: $after"
[ -n "$failed" ] || road_fail "no line beside the tool bar 30 s after Run Mode"
road_step link-failed "$title ()"
# The tree's "Plant2", then its "comm" and "IO(01)".
line_names_controller "36x14+$((mx + 70))+$((my + 63))" "30x14+$((mx + 90))+$((my + 81))" \
  "40x14+$((mx + 110))+$((my + 99))" || road_fail "the line beside the tool bar does not name Plant2"
[ "$after" -gt "$before" ] || road_fail "the page's read never reached the controller"
road_only_windows "$title ()" # no question

kill "$ROAD_PID" 2>/dev/null || true
road_peer_end 7
echo "road done"
