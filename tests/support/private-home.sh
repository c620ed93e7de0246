#!/bin/sh
# Runs a command with HOME and the XDG folders in a temporary folder of its own, removed when
# the command ends, so that the real program started outside a test program (its self test)
# never writes into the home of the person running it. The exit status is the command's.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/stapelmaus-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/runtime"
chmod 0700 "$home/runtime"
# A session bus found only through the old runtime folder stays reachable.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi
status=0
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime \
  "$@" || status=$?
exit "$status"
