#!/usr/bin/env bash
# Configures and builds one preset (default: "default"). QM_WERROR=ON in the environment makes
# warnings errors (the test command does this).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" -DQM_WERROR="${QM_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
