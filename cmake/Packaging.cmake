# The Debian package orvex-router-server_<version>_<arch>.deb (CPack, DEB):
# the server, the two data builders and the client in /usr/bin, the systemd
# unit, its settings file /etc/default/orvex-router-server and an example
# vehicle under /etc/orvex-router/vehicles (both conffiles), the system user
# (sysusers.d, created by postinst) and the read-only data directory
# /var/lib/orvex-router. The architecture follows the build's target, so the
# cross build packages arm64. `cpack` in a build directory writes it there.

set(ORVEX_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging/deb")

install(TARGETS orvex-router-server orvex-graph-build orvex-spine-build orvex-cli RUNTIME DESTINATION bin)
install(FILES "${ORVEX_PACKAGING_DIR}/orvex-router-server.service" DESTINATION lib/systemd/system)
install(FILES "${ORVEX_PACKAGING_DIR}/sysusers.conf" DESTINATION lib/sysusers.d RENAME orvex-router-server.conf)
install(FILES "${ORVEX_PACKAGING_DIR}/orvex-router-server.default"
        DESTINATION /etc/default RENAME orvex-router-server)
install(FILES "${ORVEX_PACKAGING_DIR}/example-vehicle.yaml"
        DESTINATION /etc/orvex-router/vehicles RENAME example.yaml)
install(DIRECTORY DESTINATION /var/lib/orvex-router)
install(FILES "${PROJECT_SOURCE_DIR}/data/ATTRIBUTION.md" DESTINATION share/doc/orvex-router-server)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORVEX_DEB_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(ORVEX_DEB_ARCHITECTURE amd64)
else()
  set(ORVEX_DEB_ARCHITECTURE "${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex-router-server)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "orvex-router maintainers <orvex-router@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "energy-aware road routing server for an electric car (gRPC)")
set(CPACK_PACKAGE_DESCRIPTION
    "Trip planning with charging stops, map queries and navigation over gRPC, on a memory-mapped road graph
and its spine overlay; with the data builders orvex-graph-build and orvex-spine-build and the client
orvex-cli. Runs as the systemd service orvex-router-server.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ORVEX_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_FILE_NAME "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${ORVEX_DEB_ARCHITECTURE}.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from the binaries (dpkg-shlibdeps reads the target
# architecture's packages, installed through multiarch for the cross build).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser | systemd (>= 215)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${ORVEX_PACKAGING_DIR}/conffiles"
    "${ORVEX_PACKAGING_DIR}/postinst"
    "${ORVEX_PACKAGING_DIR}/prerm"
    "${ORVEX_PACKAGING_DIR}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")

include(CPack)

if(ORVEX_BUILD_TESTS)
  orvex_add_test(packaging_tests
    SOURCES packaging/tests/example_vehicle_test.cpp
    LIBS orvex_router orvex_common)
  target_compile_definitions(packaging_tests PRIVATE
    ORVEX_EXAMPLE_VEHICLE="${ORVEX_PACKAGING_DIR}/example-vehicle.yaml")
endif()
