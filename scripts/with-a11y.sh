#!/usr/bin/env bash
# with-a11y.sh <command...>
# Runs a command on a private D-Bus session bus, on which the accessibility bus (at-spi2-core's
# at-spi-bus-launcher, with its registry) starts when a program first asks for it. Everything
# started on that bus ends with it.
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: with-a11y.sh command..." >&2; exit 2; }
# Another session's accessibility bus must not be used, nor toolkits kept off the bus.
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
exec dbus-run-session -- "$@"
