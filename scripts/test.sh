#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Xvfb; then builds the libraries
# without widgets with AddressSanitizer and UndefinedBehaviorSanitizer and runs their tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb

scripts/build.sh default
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset default -j "$jobs" --timeout 300

scripts/build.sh asan
ctest --preset asan -j "$jobs" --timeout 600
