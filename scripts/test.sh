#!/usr/bin/env bash
# Installs what is needed, checks that every C++ file is formatted, builds the
# test configuration (AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
ctest --preset debug
