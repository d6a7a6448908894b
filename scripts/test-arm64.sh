#!/usr/bin/env bash
# The 64-bit Arm run, apart from the normal CI: installs the cross toolchain,
# qemu-user and the arm64 libraries (scripts/install-arm64-deps.sh), builds
# the native release programs the Arm answers are compared with, cross-builds
# everything for aarch64-linux-gnu (preset arm64), packages and checks the
# arm64 Debian package, then runs the whole test suite under qemu-user through
# CTest: the test programs, and the servers, builders and clients they start,
# run under the emulator; the test cross_arch_plan_answers compares the Arm
# server's answers with the native one's byte for byte. Extra arguments go to
# ctest (e.g. -R plan).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-arm64-deps.sh

cmake --preset release
cmake --build --preset release -j "$(nproc)" --target orvex-router-server orvex-graph-build \
  orvex-spine-build plan_wire_answers

cmake --preset arm64
cmake --build --preset arm64 -j "$(nproc)"
(cd build/arm64 && cpack)
bash scripts/check-package.sh build/arm64/packages/orvex-router-server_*_arm64.deb \
  --runner "qemu-aarch64 -L /"

ctest --preset arm64 "$@"
