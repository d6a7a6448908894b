# Compile options shared by every target of the project.

add_library(orvex_project_options INTERFACE)
target_compile_options(orvex_project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference)

# Costs and energies are specified operation by operation in 32-bit floats:
# no fused multiply-add contraction on any target, with either compiler.
add_compile_options(-ffp-contract=off)

if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The bundled sample region as the test run builds it once, with both
# builders, before the tests that need it (cmake/SampleRegionFixture.cmake).
set(ORVEX_SAMPLE_FIXTURE_DIR "${CMAKE_BINARY_DIR}/sample-fixture")

# Adds a GoogleTest executable and registers its tests with CTest.
#   orvex_add_test(name SOURCES ... LIBS ... [SAMPLE_REGION])
# SAMPLE_REGION: the tests read the sample region the test run built; they
# get its files as ORVEX_SAMPLE_GRAPH, ORVEX_SAMPLE_OVERLAY,
# ORVEX_SAMPLE_CHARGERS and what the overlay builder printed as
# ORVEX_SAMPLE_SPINE_BUILD_OUTPUT, and run after the fixture that builds them.
function(orvex_add_test name)
  cmake_parse_arguments(ARG "SAMPLE_REGION" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvex_project_options GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  set(properties TIMEOUT 300)
  if(ARG_SAMPLE_REGION)
    target_compile_definitions(${name} PRIVATE
      ORVEX_SAMPLE_GRAPH="${ORVEX_SAMPLE_FIXTURE_DIR}/liechtenstein.graph"
      ORVEX_SAMPLE_OVERLAY="${ORVEX_SAMPLE_FIXTURE_DIR}/liechtenstein.overlay"
      ORVEX_SAMPLE_CHARGERS="${ORVEX_SAMPLE_FIXTURE_DIR}/liechtenstein.chargers.json"
      ORVEX_SAMPLE_SPINE_BUILD_OUTPUT="${ORVEX_SAMPLE_FIXTURE_DIR}/spine-build.txt")
    # The fixture runs the builders: building the tests builds them.
    add_dependencies(${name} orvex-graph-build orvex-spine-build)
    list(APPEND properties FIXTURES_REQUIRED sample_region)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
