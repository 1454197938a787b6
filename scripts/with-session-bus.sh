#!/usr/bin/env bash
# with-session-bus.sh <command...>
# Runs a command on a private D-Bus session bus with a private, empty configuration home, so the
# desktop settings that tests change (dconf through gsettings, xfconf, openbox's rc.xml) never
# touch the user's. The desktop variables are cleared: a test says which desktop it plays.
set -euo pipefail
[[ ${1:-} == -- ]] && shift
[[ $# -gt 0 ]] || { echo "usage: with-session-bus.sh command..." >&2; exit 2; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GSETTINGS_BACKEND
dbus-run-session -- "$@"
