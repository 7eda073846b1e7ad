#!/bin/bash
# Sets up the machine, builds the launcher and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
# Until the launcher window is part of the build, no arguments means its status report.
[ $# -gt 0 ] || set -- --status
exec "${FW_BUILD_DIR:-build}/bin/fernwick-launcher" "$@"
