#!/usr/bin/env bash
# with-sway.sh [--] <command...>
# Runs a command beside a private headless sway (pixman renderer, no input devices, one
# 1280x720 output HEADLESS-1 at 0,0) with its XWayland, and tears it down afterwards. The
# command sees WAYLAND_DISPLAY (an absolute path), SWAYSOCK and DISPLAY (sway's XWayland) set.
# sway refuses to run as root, so as root it runs as the unprivileged user "nobody"; the command
# itself keeps the caller's identity (root may use the compositor's sockets).
set -euo pipefail
[[ ${1:-} == -- ]] && shift
[[ $# -gt 0 ]] || { echo "usage: with-sway.sh command..." >&2; exit 2; }

tmp=$(mktemp -d)
chmod 755 "$tmp"
runtime=$tmp/runtime
mkdir -m 700 "$runtime"
sway_pid="" pipewire_pid=""
cleanup() {
    [[ -n $pipewire_pid ]] && kill "$pipewire_pid" 2>/dev/null || true
    [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The outputs' content stays plain (no bar, no wallpaper program) so that pictures are known.
cat >"$tmp/config" <<CONFIG
output HEADLESS-1 resolution 1280x720 position 0 0 scale 1 background #204060 solid_color
default_border none
focus_follows_mouse no
# XWayland lets in its own user only; the command may run as root.
exec sh -c 'xhost +si:localuser:root >/dev/null 2>&1; env >$runtime/environment.part && mv $runtime/environment.part $runtime/environment'
CONFIG
chmod 644 "$tmp/config"

run_as=()
if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup "$runtime"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$tmp" && exec "${run_as[@]}" env -i PATH=/usr/bin:/bin HOME="$tmp" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$tmp/config" >"$tmp/sway.log" 2>&1) &
sway_pid=$!

# sway is ready once its start-up command has let us into XWayland and written its environment;
# on a loaded machine that can take a while.
for _ in $(seq 1 600); do
    [[ -s $runtime/environment ]] && grep -q '^DISPLAY=' "$runtime/environment" && break
    kill -0 "$sway_pid" 2>/dev/null || { cat "$tmp/sway.log" >&2; exit 1; }
    sleep 0.05
done
grep -q '^DISPLAY=' "$runtime/environment" 2>/dev/null || { echo "sway did not start" >&2; cat "$tmp/sway.log" >&2; exit 1; }
export WAYLAND_DISPLAY=$runtime/$(grep '^WAYLAND_DISPLAY=' "$runtime/environment" | cut -d= -f2-)
export SWAYSOCK=$(grep '^SWAYSOCK=' "$runtime/environment" | cut -d= -f2-)
export DISPLAY=$(grep '^DISPLAY=' "$runtime/environment" | cut -d= -f2-)
export XDG_SESSION_TYPE=wayland
# The desktop portal's wlroots backend will not start without a PipeWire server (it also records
# screens); the command gets its own runtime folder for it.
export XDG_RUNTIME_DIR=$tmp/client-runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pipewire >"$tmp/pipewire.log" 2>&1 &
pipewire_pid=$!
for _ in $(seq 1 200); do
    [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break
    sleep 0.05
done
# A private session bus, on which the desktop portal (and its wlroots backend, chosen by the
# desktop's name) starts when first called.
export XDG_CURRENT_DESKTOP=sway
status=0
dbus-run-session -- "$@" || status=$?
exit $status
