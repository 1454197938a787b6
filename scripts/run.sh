#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the current X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" quorbel-capture

if [[ -z ${DISPLAY:-} ]] || ! xdpyinfo >/dev/null 2>&1; then
    echo "error: no X display to show Quorbel Capture on (DISPLAY is '${DISPLAY:-}')." >&2
    echo "Start it from a desktop session running X11 or XWayland." >&2
    exit 1
fi
# In a Wayland session too the windows go through XWayland (the capture overlays need X11's
# placement and pointer grabs); the pictures come from the compositor.
export QT_QPA_PLATFORM=xcb
exec "${QUORBEL_BUILD_DIR:-$root/build}/bin/quorbel-capture" "$@"
