# The bundled sample region, built once per test run: the CTest fixture
# `sample_region` runs both builders into ORVEX_SAMPLE_FIXTURE_DIR before
# any test registered with orvex_add_test(... SAMPLE_REGION) starts.
add_test(NAME sample_region_build
  COMMAND ${CMAKE_COMMAND}
    -DGRAPH_BUILD=$<TARGET_FILE:orvex-graph-build>
    -DSPINE_BUILD=$<TARGET_FILE:orvex-spine-build>
    -DEXTRACT=${PROJECT_SOURCE_DIR}/data/liechtenstein-2025-09-19.osm.pbf
    -DELEVATION=${PROJECT_SOURCE_DIR}/data/elevation
    -DOUTPUT_DIR=${ORVEX_SAMPLE_FIXTURE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/build-sample-region.cmake)
set_tests_properties(sample_region_build PROPERTIES FIXTURES_SETUP sample_region TIMEOUT 600)
