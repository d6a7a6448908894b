# Builds the bundled sample region with the two builders, as a user runs them:
#   cmake -DGRAPH_BUILD=... -DSPINE_BUILD=... -DEXTRACT=... -DELEVATION=... -DOUTPUT_DIR=...
#         [-DRUNNER="qemu-aarch64 -L /"] -P build-sample-region.cmake
# RUNNER, when set, is the command (space-separated) that runs the builders:
# the emulator of a cross build.
# Leaves in OUTPUT_DIR: liechtenstein.graph, liechtenstein.chargers.json,
# liechtenstein.overlay, and what each builder printed on standard output
# (graph-build.txt, spine-build.txt). Whatever an earlier run left is removed
# first, so a failed build leaves no files behind to be read as current.

foreach(variable GRAPH_BUILD SPINE_BUILD EXTRACT ELEVATION OUTPUT_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build-sample-region: ${variable} is not set")
  endif()
endforeach()

separate_arguments(runner UNIX_COMMAND "${RUNNER}")

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

function(run_builder name output)
  execute_process(COMMAND ${runner} ${ARGN}
    OUTPUT_FILE "${OUTPUT_DIR}/${output}"
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "build-sample-region: ${name} failed (${status}):\n${errors}")
  endif()
endfunction()

run_builder(orvex-graph-build graph-build.txt
  "${GRAPH_BUILD}" "${EXTRACT}" --output "${OUTPUT_DIR}/liechtenstein.graph"
  --elevation "${ELEVATION}" --chargers "${OUTPUT_DIR}/liechtenstein.chargers.json" --no-progress)
run_builder(orvex-spine-build spine-build.txt
  "${SPINE_BUILD}" "${OUTPUT_DIR}/liechtenstein.graph" --output "${OUTPUT_DIR}/liechtenstein.overlay"
  --no-progress)
