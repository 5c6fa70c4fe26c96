# The harness of the suite's programs (testing/harness/, testing/README.md).

set(QV_DIALOG_PNG_DIR ${CMAKE_BINARY_DIR}/dialog_png)
# Fixture projects written by the CTest entry qv_fixture_projects.
set(QV_FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixtures)
set(QV_PROCESS_HARNESS ${CMAKE_SOURCE_DIR}/testing/harness/qvprocess.sh)

# qv_program_harness(PROGRAM)
# The CTest entry PROGRAM_dialog_png: every DIALOGEX of the program's
# compiled resources (the scripts its qv_resources calls compiled, so call
# this after them) rendered offscreen to
# <build>/dialog_png/PROGRAM/<id>.png; the test prints each path.
function(qv_program_harness program)
  if(NOT QV_BUILD_TESTS OR QV_FUZZ OR NOT QV_BUILD_QT)
    return()
  endif()
  get_target_property(tables ${program} QV_RC_SOURCES)
  if(NOT tables)
    message(FATAL_ERROR "qv_program_harness(${program}): call it after the program's qv_resources")
  endif()
  set(renderer ${program}_dialogs)
  add_executable(${renderer} ${CMAKE_SOURCE_DIR}/testing/forms/harness/dialogpngs.cpp ${tables})
  target_link_libraries(${renderer} PRIVATE qvformdriver qvforms qvplatform_ui qvplatform Qt6::Widgets)
  add_dependencies(${renderer} ${program})
  qv_test_code(${renderer})
  add_test(NAME ${program}_dialog_png COMMAND ${renderer} ${QV_DIALOG_PNG_DIR}/${program})
  set_tests_properties(${program}_dialog_png PROPERTIES TIMEOUT 300 ENVIRONMENT "${QV_TEST_ENV}")
endfunction()

# qv_process_test(NAME PROGRAM program TITLE title [ARGS arg...] [SHOT png]
#                 [EXPECT_COLOURS RRGGBB...] [OEM text-file] [EXIT code]
#                 [MENU_TITLES n] [MENU n [ENTRY_KEYS key...] EXPECT_WINDOW title
#                 [WINDOW_SHOT png]]
#                 [FIXTURES fixture...] [RESOURCE_LOCK lock...])
# A CTest entry that runs the program under Xvfb through
# testing/harness/qvprocess.sh: its window must come up with exactly this
# title, its screenshot (SHOT, else a temporary file) must hold every
# colour of EXPECT_COLOURS, and closing its window (the close box) must end
# it with EXIT (default 0).
# OEM runs a copy whose appended resource section carries the file as
# RCDATA 124, written by qvsetres as an OEM writes it. The menu bar must have
# MENU_TITLES titles; before the window is closed, a click opens title MENU,
# ENTRY_KEYS (xdotool key names, "Down" by default) mark an entry and a click
# chooses it: a window titled EXPECT_WINDOW must come up on the screen (shot
# to WINDOW_SHOT) and close on Escape. FIXTURES names CTest fixtures the test needs (qv_fixture_projects
# is "qv_fixture_projects": the projects in QV_FIXTURE_DIR).
function(qv_process_test name)
  cmake_parse_arguments(A "" "PROGRAM;TITLE;SHOT;OEM;EXIT;MENU_TITLES;MENU;EXPECT_WINDOW;WINDOW_SHOT"
                        "ARGS;EXPECT_COLOURS;ENTRY_KEYS;FIXTURES;RESOURCE_LOCK" ${ARGN})
  if(NOT QV_BUILD_TESTS OR QV_FUZZ OR NOT QV_BUILD_QT)
    return()
  endif()
  set(cmd ${QV_PROCESS_HARNESS} --program $<TARGET_FILE:${A_PROGRAM}> --title "${A_TITLE}"
      --close $<TARGET_FILE:qvxclose>)
  if(A_SHOT)
    list(APPEND cmd --shot ${A_SHOT})
  endif()
  foreach(c ${A_EXPECT_COLOURS})
    list(APPEND cmd --expect-colour ${c})
  endforeach()
  if(A_OEM)
    list(APPEND cmd --oem ${A_OEM} --setres $<TARGET_FILE:qvsetres>)
  endif()
  if(A_MENU_TITLES)
    list(APPEND cmd --menu-titles ${A_MENU_TITLES})
  endif()
  if(A_MENU)
    list(APPEND cmd --menu ${A_MENU} --expect-window "${A_EXPECT_WINDOW}")
    if(A_ENTRY_KEYS)
      list(JOIN A_ENTRY_KEYS " " keys)
      list(APPEND cmd --entry-keys "${keys}")
    endif()
    if(A_WINDOW_SHOT)
      list(APPEND cmd --window-shot ${A_WINDOW_SHOT})
    endif()
  endif()
  if(DEFINED A_EXIT)
    list(APPEND cmd --exit ${A_EXIT})
  endif()
  add_test(NAME ${name} COMMAND ${cmd} -- ${A_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 180 ENVIRONMENT "${QV_TEST_ENV}")
  if(A_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  if(A_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
endfunction()

# qv_road_test(NAME SCRIPT script [ARGS arg...] [DEPENDS target...]
#              [FIXTURES fixture...] [RESOURCE_LOCK lock...])
# A CTest entry that walks one road of a person at the screen
# (testing/harness/roads/SCRIPT, on the road library qvroad.sh): the
# programs on a virtual X server of their own (xdisplay.sh) driven by xdotool, a screenshot after each
# step kept in <build>/dialog_png/roads/NAME/. FIXTURES names the CTest
# fixtures the road needs.
set(QV_ROAD_DIR ${CMAKE_SOURCE_DIR}/testing/harness/roads)
function(qv_road_test name)
  cmake_parse_arguments(A "" "SCRIPT" "ARGS;FIXTURES;RESOURCE_LOCK" ${ARGN})
  if(NOT QV_BUILD_TESTS OR QV_FUZZ OR NOT QV_BUILD_QT)
    return()
  endif()
  add_test(NAME ${name} COMMAND bash ${QV_ROAD_DIR}/${A_SCRIPT} --shots ${QV_DIALOG_PNG_DIR}/roads/${name}
                                --clip $<TARGET_FILE:qvclip> ${A_ARGS})
  # The longest roads take two minutes on two free cores and over four on a
  # machine shared with other runs; the guard is there for a road that hangs.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${QV_TEST_ENV}")
  if(A_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  if(A_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
endfunction()
