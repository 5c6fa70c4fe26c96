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
