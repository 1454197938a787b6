#!/usr/bin/env bash
# xdisplay.sh [--no-wm] [--size WxHxD] [--] <command...>
# Runs a command inside a private virtual X display (Xvfb, with openbox as window manager unless
# --no-wm) and tears both down afterwards. The command sees DISPLAY set to the private display.
set -euo pipefail
wm=1
size=1920x1080x24
while [[ $# -gt 0 ]]; do
    case $1 in
        --no-wm) wm=0; shift ;;
        --size) size=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: xdisplay.sh [--no-wm] [--size WxHxD] [--] command..." >&2; exit 2; }

tmp=$(mktemp -d)
xvfb_pid="" wm_pid=""
cleanup() {
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# -displayfd lets Xvfb pick a free display number, so several displays can run side by side.
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [[ -s $tmp/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[[ -s $tmp/display ]] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
# The private display is the whole desktop here, even when this runs inside a Wayland session.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

if [[ $wm -eq 1 ]]; then
    openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
    wm_pid=$!
    # Wait until the window manager has announced itself, so tests see managed windows.
    for _ in $(seq 1 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi

set +e
"$@"
status=$?
set -e
exit $status
