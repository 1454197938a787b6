#!/usr/bin/env bash
# check-install.sh <build folder>
# Installs a build into a temporary prefix and checks what desktops read from it: the desktop
# entry (desktop-file-validate), the AppStream metadata (appstreamcli validate), the icon at each
# size of the hicolor theme, and the man page.
set -euo pipefail
build=${1:?usage: check-install.sh <build folder>}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quorbel-capture"
desktop-file-validate "$prefix/share/applications/quorbel-capture.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.quorbel.Capture.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quorbel-capture.png
    [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] || { echo "$icon is not ${size}x${size}" >&2; exit 1; }
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/quorbel-capture.1" 2>&1 >/dev/null)
[[ -z $warnings ]] || { echo "$warnings" >&2; exit 1; }
echo "installed tree is valid"
