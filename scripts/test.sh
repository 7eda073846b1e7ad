#!/bin/bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd "${FW_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)"
