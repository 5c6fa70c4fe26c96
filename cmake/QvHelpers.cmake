# Shared build helpers: every library is the *.cpp files of its folders,
# its tests are <folder>/tests/*.cpp in one GoogleTest executable.

# The environment of every test: headless Qt, and leaks inside system
# libraries suppressed, so a plain `ctest` run behaves as ./test.sh.
set(QV_TEST_ENV "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")

# Test, fuzz-replay and benchmark code of the sanitizer builds: the code under
# test lives in the libraries and keeps the configured optimisation; the test
# code around it is compiled unoptimised with line tables only, which the
# same sanitizers check and which compiles in about half the time.
if(QV_SANITIZE)
  set(_qv_test_flags -O0 -g1)
else()
  set(_qv_test_flags "")
endif()
set(QV_TEST_CODE_FLAGS "${_qv_test_flags}" CACHE STRING
    "Compile flags of test, fuzz-replay and benchmark code (after the build type's)")

# ThreadSanitizer's runtime cannot map around every address layout that
# some kernels randomise: its tests run with randomisation off where the
# kernel allows it.
set(QV_TEST_RUNNER "")
if(QV_SANITIZE MATCHES "thread")
  execute_process(COMMAND setarch ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(QV_TEST_RUNNER setarch ${CMAKE_HOST_SYSTEM_PROCESSOR} -R)
  endif()
endif()

function(qv_setup_flags)
  add_compile_options(-Wall -Wextra)
  # lld links the large sanitizer binaries several times faster than ld.bfd.
  if(QV_SANITIZE AND NOT QV_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    find_program(QV_LLD ld.lld)
    if(QV_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
  if(QV_WERROR)
    add_compile_options(-Werror)
  endif()
  if(QV_SANITIZE)
    add_compile_options(-fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QV_SANITIZE})
  endif()
  if(QV_FUZZ)
    # Undefined behaviour stops the fuzzer like a crash, never goes on quietly.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
  endif()
endfunction()

# Include roots. No file reaches a header through the source folder itself:
# each target gets staged roots in the build folder, ${QV_INC_ROOT}/<root>/,
# that hold a symlink for each header of the folders it may see, under the
# folder's own path, so `#include "model/x.h"` works only where the model is
# linked. A flat folder exposes its own headers (not its sub-folders, which
# may be other libraries or tests); a tree folder exposes everything below.
# Every root is written to ${QV_DEPS_FILE} ("R owner root folder mode"), which
# scripts/check-deps.sh reads together with each target's sources and
# include folders (qv_write_deps).
set(QV_INC_ROOT ${CMAKE_BINARY_DIR}/inc)
set(QV_DEPS_FILE ${CMAKE_BINARY_DIR}/deps/targets.txt)

function(_qv_stage owner root dir mode)
  set(path ${QV_INC_ROOT}/${root}/${dir})
  if(mode STREQUAL "tree")
    get_filename_component(parent ${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${path} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${path})
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(h ${hdrs})
      get_filename_component(n ${h} NAME)
      file(CREATE_LINK ${h} ${path}/${n} SYMBOLIC)
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_DEPS_ROOTS "R ${owner} ${QV_INC_ROOT}/${root} ${dir} ${mode}")
endfunction()

# qv_library(NAME DIRS d1 d2 ... [API a1 ...] LINKS l1 ... [PRIVATE_LINKS p1 ...] [QT])
# The library is the *.cpp files of DIRS (none: a library of headers, whose
# users get its links). Its public headers are those of DIRS, or, when API
# is given, those of the API folders, and then the headers of DIRS are its
# own (and its tests'). LINKS are used by its public headers (PUBLIC),
# PRIVATE_LINKS only by its sources. QT marks a Qt library. Its row of the
# floor table (cmake/QvFloors.cmake) must allow every link and the QT mark.
function(qv_library name)
  cmake_parse_arguments(A "QT" "" "DIRS;API;LINKS;PRIVATE_LINKS" ${ARGN})
  _qv_floor_check(${name} "${A_QT}" ${A_LINKS} ${A_PRIVATE_LINKS})
  set(srcs "")
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    get_property(qt GLOBAL PROPERTY QV_FLOOR_QT_${name})
    if(qt STREQUAL "no")
      qv_unity(${name})
    endif()
    set(pub PUBLIC)
    set(priv PRIVATE)
  else()
    add_library(${name} INTERFACE)
    set(pub INTERFACE)
    set(priv INTERFACE)
  endif()
  target_link_libraries(${name} ${pub} ${A_LINKS} ${priv} ${A_PRIVATE_LINKS})
  set(public ${A_DIRS})
  if(A_API)
    set(public ${A_API})
    foreach(d ${A_DIRS})
      _qv_stage(${name} ${name}-private ${d} flat)
    endforeach()
    target_include_directories(${name} ${priv} ${QV_INC_ROOT}/${name}-private)
    set_property(GLOBAL PROPERTY QV_PRIVATE_ROOT_${name} ${QV_INC_ROOT}/${name}-private)
  endif()
  foreach(d ${public})
    _qv_stage(${name} ${name} ${d} flat)
  endforeach()
  target_include_directories(${name} ${pub} ${QV_INC_ROOT}/${name})
  get_property(qt GLOBAL PROPERTY QV_FLOOR_QT_${name})
  foreach(d ${A_DIRS} ${A_API})
    set_property(GLOBAL PROPERTY QV_LIB_OF_${d} ${name})
    set_property(GLOBAL APPEND PROPERTY QV_DEPS_FOLDERS "F ${name} ${d} ${qt}")
  endforeach()
endfunction()

# qv_floor(LIB FLOOR QT LINK ...): one row of the floor table.
function(qv_floor name floor qt)
  list(FIND QV_FLOOR_ORDER "${floor}" level)
  if(level LESS 0)
    message(FATAL_ERROR "Floor table: ${name}: no floor \"${floor}\" (floors: ${QV_FLOOR_ORDER})")
  endif()
  if(NOT qt MATCHES "^(yes|no)$")
    message(FATAL_ERROR "Floor table: ${name}: Qt is \"yes\" or \"no\", not \"${qt}\"")
  endif()
  get_property(rows GLOBAL PROPERTY QV_FLOOR_LIBS)
  if(name IN_LIST rows)
    message(FATAL_ERROR "Floor table: ${name} has two rows")
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_FLOOR_LIBS ${name})
  set_property(GLOBAL PROPERTY QV_FLOOR_LEVEL_${name} ${level})
  set_property(GLOBAL PROPERTY QV_FLOOR_QT_${name} ${qt})
  set_property(GLOBAL PROPERTY QV_FLOOR_LINKS_${name} ${ARGN})
endfunction()

# A library of one program only: refused when another program has it.
function(_qv_give_to_program lib program)
  get_property(owner GLOBAL PROPERTY QV_FLOOR_PROGRAM_${lib})
  if(owner)
    message(FATAL_ERROR "Floor table: ${lib} belongs to two programs, ${owner} and ${program}")
  endif()
  set_property(GLOBAL PROPERTY QV_FLOOR_PROGRAM_${lib} ${program})
endfunction()

# qv_program(PROGRAM LIB ...): the shells of one program. Every library on
# the top floor belongs to one program.
function(qv_program program)
  foreach(lib ${ARGN})
    get_property(level GLOBAL PROPERTY QV_FLOOR_LEVEL_${lib})
    list(GET QV_FLOOR_ORDER -1 top)
    list(FIND QV_FLOOR_ORDER ${top} toplevel)
    if(NOT level STREQUAL "${toplevel}")
      message(FATAL_ERROR "Floor table: ${lib} of the program ${program} is no row of the ${top} floor")
    endif()
    _qv_give_to_program(${lib} ${program})
  endforeach()
endfunction()

# qv_owned(PROGRAM LIB ...): parts of the parts floor that only PROGRAM uses.
function(qv_owned program)
  list(FIND QV_FLOOR_ORDER parts partslevel)
  foreach(lib ${ARGN})
    get_property(level GLOBAL PROPERTY QV_FLOOR_LEVEL_${lib})
    if(NOT level STREQUAL "${partslevel}")
      message(FATAL_ERROR "Floor table: ${lib}, owned by ${program}, is no row of the parts floor")
    endif()
    _qv_give_to_program(${lib} ${program})
  endforeach()
endfunction()

# The table itself keeps the plan: no link to a higher floor, nothing of Qt
# below a Qt-free library, and no program's shell linking another
# program's (what two programs share is a library of the floor below).
function(qv_check_floors)
  get_property(rows GLOBAL PROPERTY QV_FLOOR_LIBS)
  list(LENGTH QV_FLOOR_ORDER n)
  math(EXPR toplevel "${n} - 1")
  foreach(lib ${rows})
    get_property(level GLOBAL PROPERTY QV_FLOOR_LEVEL_${lib})
    get_property(qt GLOBAL PROPERTY QV_FLOOR_QT_${lib})
    get_property(links GLOBAL PROPERTY QV_FLOOR_LINKS_${lib})
    get_property(program GLOBAL PROPERTY QV_FLOOR_PROGRAM_${lib})
    if(level EQUAL toplevel AND NOT program)
      message(FATAL_ERROR "Floor table: ${lib} is on the top floor but belongs to no program (qv_program)")
    endif()
    foreach(l ${links})
      if(qt STREQUAL "no" AND l MATCHES "^Qt[0-9]*::")
        message(FATAL_ERROR "Floor table: ${lib} is Qt-free but may link ${l}")
      endif()
      if(NOT l IN_LIST rows)
        continue()
      endif()
      get_property(llevel GLOBAL PROPERTY QV_FLOOR_LEVEL_${l})
      get_property(lqt GLOBAL PROPERTY QV_FLOOR_QT_${l})
      if(llevel GREATER level)
        list(GET QV_FLOOR_ORDER ${level} f)
        list(GET QV_FLOOR_ORDER ${llevel} lf)
        message(FATAL_ERROR "Floor table: ${lib} (floor ${f}) may not link ${l} of the higher floor ${lf}")
      endif()
      if(qt STREQUAL "no" AND lqt STREQUAL "yes")
        message(FATAL_ERROR "Floor table: ${lib} is Qt-free but may link the Qt library ${l}")
      endif()
      get_property(lprogram GLOBAL PROPERTY QV_FLOOR_PROGRAM_${l})
      if(lprogram AND NOT program STREQUAL lprogram)
        if(program)
          set(who "${lib} of the program ${program}")
        else()
          set(who "${lib}, shared by programs,")
        endif()
        message(FATAL_ERROR "Floor table: ${who} may not link ${l} of the program ${lprogram}: "
                            "what two programs share goes into an unowned library of the parts floor")
      endif()
    endforeach()
  endforeach()
endfunction()

# Refuses, at configure time, a library without a row in the floor table,
# a QT mark on a Qt-free row and a link the row does not allow.
function(_qv_floor_check name qt)
  set(table "the floor table, cmake/QvFloors.cmake")
  get_property(level GLOBAL PROPERTY QV_FLOOR_LEVEL_${name})
  if(level STREQUAL "")
    message(FATAL_ERROR "Library ${name} has no row in ${table}")
  endif()
  get_property(rowqt GLOBAL PROPERTY QV_FLOOR_QT_${name})
  if(qt AND rowqt STREQUAL "no")
    message(FATAL_ERROR "Library ${name} is marked QT but is Qt-free in ${table}")
  endif()
  get_property(may GLOBAL PROPERTY QV_FLOOR_LINKS_${name})
  foreach(l ${ARGN})
    if(NOT l IN_LIST may)
      message(FATAL_ERROR "Library ${name} may not link ${l}: not in its row of ${table}")
    endif()
  endforeach()
endfunction()

# qv_test_sees(TARGET DIR [TREE])
# TARGET, a test program, also sees the headers of DIR (the helpers of
# another library's tests): DIR's own headers, or with TREE all below it.
function(qv_test_sees target dir)
  set(mode flat)
  if("TREE" IN_LIST ARGN)
    set(mode tree)
  endif()
  _qv_stage(${target} ${target} ${dir} ${mode})
endfunction()

# qv_private_includes(TARGET LIB)
# Lets TARGET (a test, a fuzz target) see LIB's own headers.
function(qv_private_includes target lib)
  get_property(root GLOBAL PROPERTY QV_PRIVATE_ROOT_${lib})
  if(root)
    target_include_directories(${target} PRIVATE ${root})
  endif()
endfunction()

# qv_test_includes(TARGET DIR)
# TARGET, a program of DIR's tests, sees DIR/tests and the own headers of
# DIR's library.
function(qv_test_includes target dir)
  _qv_stage(${target} ${target} ${dir}/tests tree)
  target_include_directories(${target} PRIVATE ${QV_INC_ROOT}/${target})
  get_property(lib GLOBAL PROPERTY QV_LIB_OF_${dir})
  if(lib)
    qv_private_includes(${target} ${lib})
  endif()
endfunction()

# Test programs and the Qt-free libraries compile their files in batches (one
# translation unit a batch): the headers, templates and sanitizer code that
# every file repeats are then parsed, instantiated and emitted once a batch
# instead of once a file. Such a file therefore keeps the helpers of its
# anonymous namespace in names of its own. (The forms libraries stay file by
# file: every form file names its control table kDefs.)
set(QV_UNITY_BATCH 8 CACHE STRING "Files compiled together (0: each alone)")

function(qv_unity target)
  if(QV_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
    # A batch includes its files, so GCC takes a test's fixture on a helper
    # of the file's anonymous namespace for a header's type; it is not one.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# qv_test_code(TARGET)
# TARGET is test, fuzz-replay or benchmark code: QV_TEST_CODE_FLAGS apply.
function(qv_test_code target)
  target_compile_options(${target} PRIVATE ${QV_TEST_CODE_FLAGS})
endfunction()

# The precompiled headers of the test programs: GoogleTest, GoogleMock and
# the standard headers they all use, plus Qt's for the Qt tests. Each set is
# compiled once, in a small donor target with the test programs' flags, and
# reused by every test program of its kind.
set(QV_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <cstring>
    <thread> <filesystem> <atomic> <functional> <fstream> <mutex> <chrono> <map> <set>)
# QtTest stays out: its headers read a define that differs per test folder.
set(QV_TEST_PCH_QT <QApplication> <QWidget> <QImage> <QPainter> <QTimer> <QComboBox> <QLineEdit>)

function(_qv_test_pch_donor donor qt)
  if(TARGET ${donor})
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
  file(WRITE ${src} "// The precompiled headers of the test programs are built here.\n")
  add_library(${donor} STATIC ${src})
  target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(${donor} PRIVATE ${QV_TEST_PCH})
  if(qt)
    target_link_libraries(${donor} PRIVATE Qt6::Widgets)
    target_compile_definitions(${donor} PRIVATE QT_NO_KEYWORDS)
    target_precompile_headers(${donor} PRIVATE ${QV_TEST_PCH_QT})
  endif()
  target_compile_definitions(${donor} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  qv_test_code(${donor})
endfunction()

# qv_test_pch(TARGET [QT]): TARGET, a test program, reuses the test headers.
function(qv_test_pch target)
  cmake_parse_arguments(A "QT" "" "" ${ARGN})
  set(donor qv_test_pch)
  if(A_QT)
    set(donor qv_test_pch_qt)
    # One set of defines for every Qt test, as the shared headers need:
    # the editors' libraries already ask for Qt without its keywords.
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  endif()
  _qv_test_pch_donor(${donor} ${A_QT})
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# The object every test program links that keeps its writes in the build
# tree (testing/workdir/testworkdir.cpp); compiled once.
function(_qv_test_workdir)
  if(TARGET qv_test_workdir)
    return()
  endif()
  add_library(qv_test_workdir OBJECT ${CMAKE_SOURCE_DIR}/testing/workdir/testworkdir.cpp)
  target_compile_definitions(qv_test_workdir PRIVATE QV_TEST_BUILD_ROOT="${CMAKE_BINARY_DIR}")
  qv_test_code(qv_test_workdir)
endfunction()

# The main every test program links (testing/main/): GoogleTest's, with a
# watchdog that prints the stacks and aborts when one test hangs; compiled once.
function(_qv_test_main)
  if(TARGET qv_test_main)
    return()
  endif()
  add_library(qv_test_main OBJECT ${CMAKE_SOURCE_DIR}/testing/main/testmain.cpp
                                  ${CMAKE_SOURCE_DIR}/testing/main/watchdog.cpp)
  target_link_libraries(qv_test_main PRIVATE GTest::gtest)
  qv_test_code(qv_test_main)
endfunction()

# qv_tests(NAME DIR dir LINKS ... [QT] [SHARDS n])
# One test executable of dir/tests/*.cpp, run by CTest; with SHARDS, as n
# CTest entries NAME_0 .. NAME_<n-1>, each running every n-th case
# (GoogleTest's sharding), so one long program does not bound CTest's time.
function(qv_tests name)
  cmake_parse_arguments(A "QT" "DIR;SHARDS" "LINKS" ${ARGN})
  if(NOT QV_BUILD_TESTS OR QV_FUZZ)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${A_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # A program's tests, like its shells, link no other program's shells.
  get_property(lib GLOBAL PROPERTY QV_LIB_OF_${A_DIR})
  if(lib)
    get_property(program GLOBAL PROPERTY QV_FLOOR_PROGRAM_${lib})
  endif()
  foreach(l ${A_LINKS})
    get_property(lprogram GLOBAL PROPERTY QV_FLOOR_PROGRAM_${l})
    if(program AND lprogram AND NOT program STREQUAL lprogram)
      message(FATAL_ERROR "Tests ${name} of the program ${program} may not link ${l} of the program ${lprogram}: "
                          "a shared helper goes into testing/, shared code into a library of the parts floor")
    endif()
  endforeach()
  add_executable(${name} ${srcs})
  qv_unity(${name})
  _qv_test_main()
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock qv_test_main)
  qv_test_includes(${name} ${A_DIR})
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Started outside the build tree, the program moves into its build folder
  # (testing/workdir/): what it writes stays out of the sources.
  _qv_test_workdir()
  target_link_libraries(${name} PRIVATE qv_test_workdir)
  qv_test_code(${name})
  if(A_QT)
    qv_test_pch(${name} QT)
  else()
    qv_test_pch(${name})
  endif()
  if(QV_TEST_RUNNER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QV_TEST_RUNNER}")
  endif()
  set(env "${QV_TEST_ENV};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${env}")
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_${i} COMMAND ${name})
    set_tests_properties(${name}_${i} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# qv_link_included(TARGET SOURCE)
# A fuzz target or benchmark links the libraries whose folders SOURCE
# includes, and nothing else (a benchmark with a test peer includes testing/).
function(qv_link_included target src)
  file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\"<>]+/")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  set(libs "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\"<>]+)/[^/\"<>]+[\">].*$" "\\1" dir "${line}")
    get_property(lib GLOBAL PROPERTY QV_LIB_OF_${dir})
    if(NOT lib)
      continue()
    endif()
    if(NOT lib IN_LIST libs)
      list(APPEND libs ${lib})
    endif()
    # A reader that is no public interface: the library's own headers.
    get_property(root GLOBAL PROPERTY QV_PRIVATE_ROOT_${lib})
    if(root AND EXISTS ${root}/${dir})
      target_include_directories(${target} PRIVATE ${root})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# Writes ${QV_DEPS_FILE} for scripts/check-deps.sh: the staged roots, the
# folders of each library with its Qt mark from the floor table ("F library
# folder yes|no"), and for every target its sources ("S target file") and
# include folders ("I target dir ..."), as the compiler sees them (a library
# of headers: as its users see them). Called once, at the end.
function(qv_write_deps)
  get_property(lines GLOBAL PROPERTY QV_DEPS_ROOTS)
  get_property(folders GLOBAL PROPERTY QV_DEPS_FOLDERS)
  list(APPEND lines ${folders})
  string(REPLACE ";" "\n" content "${lines}")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        string(APPEND content "\nI ${t} $<JOIN:$<TARGET_PROPERTY:${t},INTERFACE_INCLUDE_DIRECTORIES>, >")
        continue()
      endif()
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(srcs ${t} SOURCES)
      get_target_property(sdir ${t} SOURCE_DIR)
      foreach(s ${srcs})
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${sdir})
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${abs} generated)
        if(NOT generated)
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
          string(APPEND content "\nS ${t} ${rel}")
        endif()
      endforeach()
      string(APPEND content "\nI ${t} $<JOIN:$<TARGET_PROPERTY:${t},INCLUDE_DIRECTORIES>, >")
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${QV_DEPS_FILE} CONTENT "${content}\n")
endfunction()

# The floor plan of the libraries, which qv_library holds them to.
include(${CMAKE_CURRENT_LIST_DIR}/QvFloors.cmake)
