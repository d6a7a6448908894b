# The bundled sample region, built once per test run: the CTest fixture
# `sample_region` runs both builders into ORVEX_SAMPLE_FIXTURE_DIR before
# any test registered with orvex_add_test(... SAMPLE_REGION) starts.
# A cross build runs the builders under its emulator (one space-separated
# string here: a list would split the -D argument).
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " sample_region_runner)
add_test(NAME sample_region_build
  COMMAND ${CMAKE_COMMAND}
    "-DRUNNER=${sample_region_runner}"
    -DGRAPH_BUILD=$<TARGET_FILE:orvex-graph-build>
    -DSPINE_BUILD=$<TARGET_FILE:orvex-spine-build>
    -DEXTRACT=${PROJECT_SOURCE_DIR}/data/liechtenstein-2025-09-19.osm.pbf
    -DELEVATION=${PROJECT_SOURCE_DIR}/data/elevation
    -DOUTPUT_DIR=${ORVEX_SAMPLE_FIXTURE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/build-sample-region.cmake)
set_tests_properties(sample_region_build PROPERTIES FIXTURES_SETUP sample_region TIMEOUT 600)

# A cross build also checks that it answers as the native build does: the
# sample region built by both builds' builders, and the fixed trips planned by
# both servers, byte for byte (scripts/compare-arch-answers.sh). The native
# binaries come from the release preset (build/bin), built beforehand.
if(CMAKE_CROSSCOMPILING)
  set(ORVEX_NATIVE_BIN_DIR "${PROJECT_SOURCE_DIR}/build/bin" CACHE PATH
      "native release binaries that the cross build's answers are compared with")
  add_test(NAME cross_arch_plan_answers
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/compare-arch-answers.sh
      --native-bin ${ORVEX_NATIVE_BIN_DIR}
      --cross-bin $<TARGET_FILE_DIR:orvex-router-server>
      --runner "${sample_region_runner}"
      --cross-sample ${ORVEX_SAMPLE_FIXTURE_DIR})
  set_tests_properties(cross_arch_plan_answers PROPERTIES FIXTURES_REQUIRED sample_region TIMEOUT 1800)
endif()
