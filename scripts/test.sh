#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors and runs every
# test under Xvfb; then builds everything again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, the window tests included, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
jobs="$(nproc)"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
export QM_WERROR=ON

scripts/build.sh default
scripts/with-xvfb.sh ctest --preset default -j "$jobs" --timeout 300

scripts/build.sh asan
scripts/with-xvfb.sh ctest --preset asan -j "$jobs" --timeout 600
