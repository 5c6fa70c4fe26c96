# Shared build helpers: every library is the *.cpp files of its folders,
# its tests are <folder>/tests/*.cpp in one GoogleTest executable.

# The environment of every test: headless Qt, and leaks inside system
# libraries suppressed, so a plain `ctest` run behaves as ./test.sh.
set(QV_TEST_ENV "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")

function(qv_setup_flags)
  add_compile_options(-Wall -Wextra)
  if(QV_WERROR)
    add_compile_options(-Werror)
  endif()
  if(QV_SANITIZE)
    add_compile_options(-fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QV_SANITIZE})
  endif()
  if(QV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endfunction()

# qv_library(NAME DIRS d1 d2 ... LINKS l1 l2 ... [QT])
# A library registered here is also linked by the fuzz and bench programs
# (Qt-free libraries only).
function(qv_library name)
  cmake_parse_arguments(A "QT" "" "DIRS;LINKS" ${ARGN})
  set(srcs "")
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  if(NOT A_QT)
    set_property(GLOBAL APPEND PROPERTY QV_CORE_LIBS ${name})
  endif()
endfunction()

# qv_tests(NAME DIR dir LINKS ... [QT])
# One test executable of dir/tests/*.cpp, run by CTest.
function(qv_tests name)
  cmake_parse_arguments(A "QT" "DIR" "LINKS" ${ARGN})
  if(NOT QV_BUILD_TESTS OR QV_FUZZ)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${A_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "${QV_TEST_ENV};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
