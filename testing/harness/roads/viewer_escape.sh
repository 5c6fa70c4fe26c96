#!/usr/bin/env bash
# The stand-alone viewer is left with Escape, by mouse and keys:
#   viewer_escape.sh [--shots DIR] TITLE VIEWER [ARGS...]
# VIEWER with ARGS (a project file and its page, or none for a viewer the
# workbench wrote) shows its window titled TITLE; a click on an empty place
# of the page gives it the keyboard, and Escape leaves the page and ends
# the program with status 0. The window has no menu or list to open first.
source "$(dirname "$(readlink -f "$0")")/../qvroad.sh"
road_begin "$@"
usage="usage: viewer_escape.sh [--shots DIR] TITLE VIEWER [ARGS...]"
title=${ROAD_ARGS[0]:?$usage}
viewer=${ROAD_ARGS[1]:?$usage}

road_start "$viewer" "${ROAD_ARGS[@]:2}"
pid=$ROAD_PID
main=$(road_window "$title" 60)
road_step start "$title"
road_click "$main" 800 250 # no item there
road_keys Escape
road_window_gone "$title"
road_step closed
road_wait_exit "$pid" 30
echo "road done"
