#!/bin/bash
# Sets up the machine (scripts/setup.sh) and builds everything into build/ (or $FW_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  prefix=$(bash scripts/setup.sh | tail -n 1 | sed 's/^CMAKE_PREFIX_PATH=//')
else
  prefix="${FERNWICK_DEPS_ROOT:-/opt/fernwick-deps}/imgui;${FERNWICK_DEPS_ROOT:-/opt/fernwick-deps}/sdl3"
fi
dir=${FW_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" ${FW_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir"
