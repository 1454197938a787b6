#!/usr/bin/env bash
# run-fuzzer.sh <fuzzer> <seed corpus folder> <work folder> <seconds>
# Runs one libFuzzer target for a while from a copy of its seed corpus; any crash, leak, hang or
# sanitizer report fails the run and leaves the input in the work folder.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
mkdir -p "$work/corpus" "$work/artifacts"
[[ -d $seeds ]] && cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
exec "$fuzzer" "$work/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$work/artifacts/"
