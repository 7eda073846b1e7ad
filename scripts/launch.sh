#!/bin/bash
# Sets up the machine, builds the launcher and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
exec "${FW_BUILD_DIR:-build}/bin/fernwick-launcher" "$@"
