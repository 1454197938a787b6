#pragma once

#include <benchmark/benchmark.h>

// Wall times suffer when other work shares the machine, so the display benchmarks also report
// the processor time the X server spent (server_ms), read from /proc for the process at the other
// end of a connection of our own.

// Processor time the X server has used so far, in milliseconds; 0 when it cannot be read.
double serverCpuMilliseconds();

// Reports as server_ms the X server's processor time per iteration since `before`.
void reportServerTime(benchmark::State &state, double before);
