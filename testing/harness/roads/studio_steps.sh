# Steps the workbench's roads share, sourced after qvroad.sh; $main is the
# main window, places are the program's own layout on a 1280x1024 screen.

# A menu of the main window: its title in the bar, then the entry.
menu() { road_menu "$main" "$@"; }
MENU_PROJECT=29 MENU_DEVICE=81 MENU_VIEWER=170
ENTRY_1=28 # the first entry of a menu

# With nothing selected, Add Comm (RS485, made Simulated in its pane and
# applied), then Add Device(s) at address 1 on it. TITLE: the main window's.
studio_simulated_device() {
  local title=$1 adddev
  menu $MENU_DEVICE 135 $ENTRY_1 # Add Device(s) ...: nothing selected, so a comm
  road_window "Add Comm" >/dev/null
  road_step add-comm "Add Comm"
  road_keys Return # RS485 is the first line
  road_window_gone "Add Comm"
  road_click "$main" 278 207 # Simulated
  road_click "$main" 969 203 # Apply
  road_step comm-simulated "$title"

  menu $MENU_DEVICE 135 $ENTRY_1 # the comm selected: devices
  adddev=$(road_window "Add Device")
  road_click "$adddev" 197 200 # Addresses
  road_type "1"
  road_step add-device "Add Device"
  road_keys Return
  road_window_gone "Add Device"
  road_step device-added "$title"
}

# The copy of the workbench whose OEM text turns the viewer menus on, written
# as the README tells an OEM: ROAD_ARGS are QVSTUDIO OEM-TEXT QVSETRES.
# Sets $studio. USAGE: the road's usage line.
studio_oem_copy() {
  local usage=$1 built oem setres
  built=${ROAD_ARGS[0]:?$usage}
  oem=${ROAD_ARGS[1]:?$usage}
  setres=${ROAD_ARGS[2]:?$usage}
  studio=$ROAD_WORK/qvstudio
  "$setres" "$built" 10 124 "$oem" -o "$studio" || road_fail "cannot put the OEM text into the copy"
}

TOOL_NUMERIC=394 TOOLS_Y=65 # the page pane's tool bar

# A page "Plant" under "Viewer Pages", and on it a numeric point item on the
# Tint block of the device at address 1. TITLE: the main window's.
studio_page_with_point() {
  local title=$1
  road_click "$main" 108 106 # the "Viewer Pages" folder
  menu $MENU_VIEWER 210 $ENTRY_1 # New Page
  road_window "New Page" >/dev/null
  road_keys ctrl+a
  road_type "Plant"
  road_step new-page "New Page"
  road_keys Return
  road_window_gone "New Page"
  road_step page-pane "$title"

  road_click "$main" $TOOL_NUMERIC $TOOLS_Y
  road_click "$main" 450 200
  road_click "$main" 455 205 double
  road_window "Point Selector" >/dev/null
  road_click "$main" 385 205 # IO(01)
  road_click "$main" 592 228 # Tint
  road_step point-selector "Point Selector"
  road_click "$main" 646 452 # Ok
  road_window_gone "Point Selector"
  road_step page-item "$title"
}
