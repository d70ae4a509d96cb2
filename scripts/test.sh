#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program and the benchmarks (the
# build the run command uses), then builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all, the window tests included, under Xvfb. Both
# builds treat warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
# Each stage prints its time and processor time when it ends.
TIMEFORMAT="%R s, processor %U s user + %S s system"

time scripts/build.sh default
time scripts/build.sh asan
# One more job than cores: a few suites spend much of their time waiting on servers, players
# and peers.
time scripts/with-xvfb.sh ctest --preset asan -j "$(($(nproc) + 1))" --timeout 600
