#!/bin/sh
# Runs a command in a D-Bus session of its own with a gnome-keyring of its own, unlocked, whose
# files live in a temporary folder removed afterwards: tests of the Secret Service never see
# the user's keyring, and tests running side by side never see each other's.
set -eu

if [ -z "${QM_KEYRING_SCRATCH:-}" ]; then
  QM_KEYRING_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/qm-keyring-XXXXXX")
  export QM_KEYRING_SCRATCH
  trap 'rm -rf "$QM_KEYRING_SCRATCH"' EXIT
  mkdir -m 700 "$QM_KEYRING_SCRATCH/runtime" "$QM_KEYRING_SCRATCH/data"
  # No window can ask for a keyring password: such a prompt fails at once instead of waiting
  # for a person.
  unset DISPLAY WAYLAND_DISPLAY
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the session: the daemon's sockets and keyring files go to the scratch folder.
export XDG_RUNTIME_DIR="$QM_KEYRING_SCRATCH/runtime" XDG_DATA_HOME="$QM_KEYRING_SCRATCH/data"
printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
# Ends with the session's bus only when it was fully up by then: end it ourselves.
trap 'kill "$daemon" 2>/dev/null || true' EXIT
# Not D-Bus activation (it would start a second daemon): wait for this one to take the name.
gdbus wait --session --timeout 30 org.freedesktop.secrets
"$@"
