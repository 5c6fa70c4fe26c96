# qv_resources(TARGET SCRIPT [INCLUDES dir ...] [DEPENDS target ...])
# Compiles the program's resource script SCRIPT (relative to the current
# source folder) with qvrc and links the generated resource table into
# TARGET, which must be an executable. Included headers and embedded files
# are tracked, so changing any of them recompiles the script. INCLUDES are
# searched for included and embedded files after the script's folder;
# DEPENDS names targets whose output the script embeds (a program carried
# as a resource), so they are built first and their changes recompile it.
function(qv_resources target script)
  cmake_parse_arguments(A "" "" "INCLUDES;DEPENDS" ${ARGN})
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
    DEPENDS qvrc "${abs}" ${A_DEPENDS}
    DEPFILE "${out}.d"
    COMMENT "Compiling resource script ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Resource tables are large data files with names of their own: never batched.
  set_source_files_properties("${out}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # The program harness links the same tables into its dialog renderer.
  set_property(TARGET ${target} APPEND PROPERTY QV_RC_SOURCES "${out}")
  target_link_libraries(${target} PRIVATE qvplatform)
endfunction()
