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

# The controller Plant2's server `qvpeer SERVER Plant2` on file descriptor
# 7, the fixture project KIND@PORT (qvfixtureprj) written to NAME.prj, and
# the workbench $studio started on it. Sets $project, $main, the main
# window's corner ($mx, $my) and PAGE_MARK, where the viewer marks its page.
# TITLE: the main window's title without the project.
studio_on_node_fixture() {
  local server=$1 kind=$2 name=$3 title=$4
  road_peer 7 port "$peer" "$server" Plant2
  project=$ROAD_WORK/$name.prj
  "$fixture" "$kind@$ROAD_PEER_VALUE" "$project" >/dev/null || road_fail "cannot write the project"
  road_start "$studio" "$project"
  main=$(road_window "$title ($project)" 60)
  road_step start "$title ($project)"
  read -r mx my _ _ < <(road_geometry "$main")
  PAGE_MARK="90x22+$((mx + 890))+$((my + 586))"
}

# The page's lower right corner in the last screenshot, cut out to NAME.png:
# the viewer writes its mark there, the editor nothing.
page_cut() { convert "$road_last_shot" -crop "$PAGE_MARK" +repage "$ROAD_WORK/$1.png"; }
# Connections the server of studio_on_node_fixture has taken so far.
connections_taken() { grep -c '^connection ' "$ROAD_WORK/peer7.out" || true; }

# Waits up to 30 s, a screenshot "link-line" every half second, until the
# line beside the page pane's tool bar ($LINK_LINE) shows text; false if it
# never does.
link_line_shows() {
  local _
  for _ in $(seq 1 60); do
    road_shot link-line
    road_picture_has "$road_last_shot" 000000 "$LINK_LINE" && return 0
    sleep 0.5
  done
  return 1
}

# How well a word the tree shows (its box W x H + X + Y in the window) is
# found in the line beside the page pane's tool bar ($LINK_LINE), in the last
# screenshot: the root-mean-square difference at the best place, 0 for the
# same pixels. Both are cut out in grey, stretched from black to white (the
# tree is white, the pane grey) and the word trimmed to its letters.
word_in_line() {
  local box
  convert "$road_last_shot" -crop "$LINK_LINE" +repage -colorspace gray -normalize "$ROAD_WORK/line.png"
  convert "$road_last_shot" -crop "$1" +repage -colorspace gray -normalize "$ROAD_WORK/word.png"
  box=$(convert "$ROAD_WORK/word.png" -threshold 60% -format '%@' info:)
  convert "$ROAD_WORK/word.png" -crop "$box" +repage "$ROAD_WORK/word.png"
  compare -metric RMSE -dissimilarity-threshold 1 -subimage-search "$ROAD_WORK/line.png" "$ROAD_WORK/word.png" \
    null: 2>&1 | sed -n 's/^[^(]*(\([0-9.e-]*\)).*/\1/p'
}

# The line names the controller (line_names_controller NAME OTHER...): the
# tree's word in box NAME ("Plant2") is found in it closer than the word in
# each box OTHER, the tree's other names.
line_names_controller() {
  local name other word
  name=$(word_in_line "$1")
  shift
  for word in "$@"; do
    other=$(word_in_line "$word")
    echo "the line matches Plant2 at $name, another name at $other"
    awk -v a="$name" -v b="$other" 'BEGIN { exit !(a != "" && b != "" && a + 0 < b + 0) }' || return 1
  done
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

# The comm pane's places: the port list, Apply, the scan-range text and its
# button, Re-Scan, Add to Project and the scan list's first line.
COMM_PORT=(679 114) APPLY=(969 203) RANGE=(607 268) SCAN_RANGE=(467 268)
RESCAN=(856 297) ADD=(856 327) FIRST_LINE=(420 313) SELECT_ALL=(745 268)

# New Project, then Add Comm: an RS485 comm on COM1, its pane shown.
studio_new_comm() {
  menu $MENU_PROJECT 76 $ENTRY_1 # New Project ...
  menu $MENU_DEVICE 135 $ENTRY_1 # Add Device(s) ...: nothing selected, so a comm
  road_window "Add Comm" >/dev/null
  road_keys Return # RS485 is the first line
  road_window_gone "Add Comm"
}

# Add Device(s) on the selected comm at the addresses typed: the last device
# added is selected, its identification tab shown.
studio_add_devices() {
  local adddev
  menu $MENU_DEVICE 135 $ENTRY_1
  adddev=$(road_window "Add Device")
  road_click "$adddev" 197 200 # Addresses
  road_type "$1"
  road_keys Return
  road_window_gone "Add Device"
}

# Scan Range over the addresses typed, in the comm pane: the scanning form
# comes and goes.
studio_scan_range() {
  road_click "$main" "${RANGE[@]}"
  road_type "$1"
  road_click "$main" "${SCAN_RANGE[@]}"
  road_window_gone "Scanning devices ..."
}

TREE_TOP=(88 70)    # the tree's first line (the comm)
TREE_SECOND=(109 88) # its second (the first device)
MAIN_SPOT=(600 600)  # the main window below its panes, under no form

# The tree's first lines in the last screenshot, cut out to NAME.png in the
# road's folder.
studio_tree_cut() {
  local mx my _
  read -r mx my _ _ < <(road_geometry "$main")
  convert "$road_last_shot" -crop "200x60+$((mx + 20))+$((my + 60))" +repage "$ROAD_WORK/$1.png"
}

# Where the tree's line N (0: the first) begins to be drawn in the last
# screenshot: the left of its first pixel darker than mid grey, counted
# from the tree's left edge; empty for a line that holds nothing. A line
# below another's item starts further right. A selected line is shaded
# from the edge: read the lines that are not.
studio_tree_line_left() {
  local mx my _ box
  read -r mx my _ _ < <(road_geometry "$main")
  box=$(convert "$road_last_shot" -crop "180x14+$((mx + 28))+$((my + 63 + 18 * $1))" +repage \
    -colorspace gray -threshold 50% -negate -format '%@' info: 2>/dev/null)
  case $box in 0x0+*) ;; *+*+*) box=${box#*+}; echo "${box%%+*}" ;; esac
}

# The number of pixels two cuts differ in (a shade the focus gives the
# selection is no difference).
studio_cuts_differ() {
  local n
  n=$(compare -metric AE -fuzz 15% "$ROAD_WORK/$1.png" "$ROAD_WORK/$2.png" null: 2>&1 || true)
  echo "${n%% *}"
}

# The main window held beneath the form titled FORM (TITLE: the main
# window's): a click on the Project menu opens nothing, a click and a right
# click at TREE_X TREE_Y (a line of the tree not selected) select nothing and
# open no menu, a click at PANE_X PANE_Y (a button of the pane that opens a
# form) opens nothing, the close box (pressed by the command in $close_box)
# asks and ends nothing, and a click on the main window leaves the form on
# top and gives it the keyboard. The tree as it was before the form came is
# the cut "tree-before" (studio_tree_cut), which studio_main_back compares.
studio_main_held() {
  local form=$1 title=$2 pane_x=$3 pane_y=$4 tree_x=$5 tree_y=$6 fid windows n
  fid=$(road_window "$form")
  road_only_windows "$form" "$title" # a form run over it first has gone
  road_step held "$form" "$title"
  windows=$(road_visible)
  studio_tree_cut tree-held

  road_click "$main" $MENU_PROJECT 8
  road_step held-menu "$form" "$title"
  [ "$(road_visible)" = "$windows" ] || road_fail "the Project menu opened beneath \"$form\""
  road_click "$main" "$tree_x" "$tree_y"
  road_rclick "$main" "$tree_x" "$tree_y"
  road_step held-tree "$form" "$title"
  [ "$(road_visible)" = "$windows" ] || road_fail "the tree's menu opened beneath \"$form\""
  studio_tree_cut tree-clicked
  n=$(studio_cuts_differ tree-held tree-clicked)
  [ "$n" = "0" ] || road_fail "a click on the tree beneath \"$form\" changed it ($n pixels)"
  road_click "$main" "$pane_x" "$pane_y"
  road_step held-pane "$form" "$title"
  [ "$(road_visible)" = "$windows" ] || road_fail "the pane opened a window beneath \"$form\""

  $close_box "$main"
  road_step held-close-box "$form" "$title"
  kill -0 "$ROAD_PID" 2>/dev/null || road_fail "the close box beneath \"$form\" ended the program"
  [ "$(road_visible)" = "$windows" ] || road_fail "the close box beneath \"$form\" opened or closed a window"

  road_click "$main" "${MAIN_SPOT[@]}"
  road_step held-click "$form" "$title"
  road_above "$fid" "$main" || road_fail "a click on the main window put \"$form\" behind it"
  road_focus_in "$fid" || road_fail "a click on the main window took the keyboard from \"$form\""
}

# The form has closed: the main window has the keyboard, its tree is as it
# was before the form came (no click made beneath the form acts now), and
# it takes clicks again (the Project menu opens; Escape closes it).
studio_main_back() {
  local title=$1 windows n _
  road_focus_in "$main" || road_fail "the main window did not get the keyboard back"
  road_step given-back "$title"
  studio_tree_cut tree-back
  n=$(studio_cuts_differ tree-before tree-back)
  [ "$n" -lt 100 ] 2>/dev/null || road_fail "the tree is not as it was before the form ($n pixels differ)"
  windows=$(road_visible)
  road_click "$main" $MENU_PROJECT 8
  for _ in $(seq 1 25); do
    [ "$(road_visible)" != "$windows" ] && break
    sleep 0.2
  done
  [ "$(road_visible)" != "$windows" ] || road_fail "the Project menu does not open after the form closed"
  road_step menu-again "$title"
  road_keys Escape
}
