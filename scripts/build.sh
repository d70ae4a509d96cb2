#!/usr/bin/env bash
# Configures and builds one preset (default: "default", the program and the benchmarks, which
# the run command and the test command share). Both presets treat warnings as errors;
# QM_WERROR=OFF in the environment turns that off for a compiler newer than Debian 12's.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
args=()
[ -n "${QM_WERROR:-}" ] && args+=("-DQM_WERROR=$QM_WERROR")
cmake --preset "$preset" "${args[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
