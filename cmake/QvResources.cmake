# qv_resources(TARGET SCRIPT [INCLUDES dir ...])
# Compiles the program's resource script SCRIPT (relative to the current
# source folder) with qvrc and links the generated resource table into
# TARGET, which must be an executable. Included headers and embedded files
# are tracked, so changing any of them recompiles the script.
function(qv_resources target script)
  cmake_parse_arguments(A "" "" "INCLUDES" ${ARGN})
  get_filename_component(abs "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${script}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp")
  set(incs "")
  foreach(d ${A_INCLUDES})
    get_filename_component(dabs "${d}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND incs -I "${dabs}")
  endforeach()
  add_custom_command(OUTPUT "${out}"
    COMMAND qvrc "${abs}" -o "${out}" --name "${target}_${stem}" --depfile "${out}.d" ${incs}
    DEPENDS qvrc "${abs}"
    DEPFILE "${out}.d"
    COMMENT "Compiling resource script ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE qvplatform)
endfunction()
