#!/usr/bin/env bash
# A form that waits for an answer holds the whole main window, by mouse and
# keys only, with or without a window manager:
#   studio_modal.sh [--shots DIR] QVSTUDIO QVPEER QVXCLOSE [wm]
# The line is P1 on a pseudo-terminal with a plain Modbus device at address
# 5 (qvpeer p1 5p); the key store maps COM1 to it. New Project, Add Comm
# (RS485, COM1), Add Device(s) at address 6: IO(06)'s identification tab.
# Update Firmware with a HEX file of the data folder, the model question
# answered Yes: the run's first flashing form, "Flashing device IO(06) ...",
# which re-synchronises the controller under it first. While it is open the
# main window is held: the Project menu, the tree (a click and a right
# click), Update Firmware and the close box do nothing, then or later, and a
# click on the main window leaves the form on top with the keyboard. Escape
# closes it and the main window is back, as it was. Then
# the comm, Scan Range 5, the line, Add to Project: "Adding devices ..."
# holds the batch with its reason, and the main window is held the same;
# Escape (its Stop) gives it back. With "wm" the display has a window
# manager (openbox) whose frames give the close box; without one the close
# box is QVXCLOSE, the message a window manager sends.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: studio_modal.sh [--shots DIR] QVSTUDIO QVPEER QVXCLOSE [wm]"
studio=${ROAD_ARGS[0]:?$usage}
peer=${ROAD_ARGS[1]:?$usage}
xclose=${ROAD_ARGS[2]:?$usage}
title="Klimora V4 Device Configurator"
source "$(dirname "$(readlink -f "$0")")/studio_steps.sh"
UPDATE_FIRMWARE=(348 281) # the identification tab's button

if [ "${ROAD_ARGS[3]:-}" = "wm" ]; then
  road_window_manager
  close_box=road_close_box
else
  close_box=$xclose
fi

road_peer 7 path "$peer" p1 5p
road_map_port COM1 "$ROAD_PEER_VALUE"
mkdir -p "$QV_DATA_DIR"
# One data record and the end: the image of a firmware file.
printf ':1000000000112233445566778899AABBCCDDEEFFF8\n:00000001FF\n' >"$QV_DATA_DIR/firmware.hex"

road_start "$studio"
main=$(road_window "$title ()" 60)
studio_new_comm
studio_add_devices 6
road_step device-added "$title ()"
studio_tree_cut tree-before

road_click "$main" "${UPDATE_FIRMWARE[@]}"
road_window "Open" >/dev/null
road_type "$QV_DATA_DIR/firmware.hex"
road_keys Return
road_window "Device Hex miss-match" >/dev/null
road_step model-question "Device Hex miss-match"
road_keys Return # Yes
road_window_gone "Device Hex miss-match"
flashing="Flashing device IO(06) ..."
studio_main_held "$flashing" "$title ()" "${UPDATE_FIRMWARE[@]}" "${TREE_TOP[@]}"
road_keys Escape # the form's Close
road_window_gone "$flashing"
studio_main_back "$title ()"

road_click "$main" "${TREE_TOP[@]}" # the comm: its pane
road_step comm-pane "$title ()"
studio_scan_range 5
road_click "$main" "${FIRST_LINE[@]}"
road_step line-selected "$title ()"
studio_tree_cut tree-before
road_click "$main" "${ADD[@]}"
studio_main_held "Adding devices ..." "$title ()" "${ADD[@]}" "${TREE_SECOND[@]}"
road_keys Escape # the form's Stop
road_window_gone "Adding devices ..."
studio_main_back "$title ()"

kill "$ROAD_PID" 2>/dev/null || true
road_peer_end 7
echo "road done"
