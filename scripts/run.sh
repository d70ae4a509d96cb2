#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere in its own data folder
# (QUILLMERE_DATA, default ~/Quillmere), created when missing.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/install-deps.sh"
"$src/scripts/build.sh" default
data="${QUILLMERE_DATA:-$HOME/Quillmere}"
mkdir -p "$data"
cd "$data"
exec "$src/build/src/app/quillmere" "$@"
