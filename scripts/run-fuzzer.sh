#!/usr/bin/env bash
# run-fuzzer.sh <fuzzer> <seed corpus folder> <work folder> <seconds> [runs] [seed]
# Runs one libFuzzer target from a fresh copy of its seed corpus for at most <seconds> and <runs>
# inputs (0: no limit). A fixed <seed> makes the run repeat exactly; 0 picks a random one. Any
# crash, leak, hang or sanitizer report fails the run and leaves the input in the work folder.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4 runs=${5:-0} seed=${6:-0}
rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/artifacts"
[[ -d $seeds ]] && cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
limits=(-max_total_time="$seconds")
((runs > 0)) && limits+=(-runs="$runs")
exec "$fuzzer" "$work/corpus" "${limits[@]}" -seed="$seed" -timeout=10 -rss_limit_mb=3072 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$work/artifacts/"
