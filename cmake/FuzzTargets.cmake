# `fuzz_targets`: every fuzz target and seed maker of the tree (the
# executables whose name contains "fuzz"), so that CI builds them all without
# a list to keep up to date.
function(orvex_collect_fuzz_executables directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "fuzz")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdirectory IN LISTS subdirectories)
    orvex_collect_fuzz_executables(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

orvex_collect_fuzz_executables(${PROJECT_SOURCE_DIR} orvex_fuzz_executables)
add_custom_target(fuzz_targets)
add_dependencies(fuzz_targets ${orvex_fuzz_executables})
