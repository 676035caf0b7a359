#!/usr/bin/env python3
"""ratio.py NAME JSON OURS PEER [LABEL]: reads Google Benchmark JSON output
(run with --benchmark_repetitions and aggregates) and prints
    NAME: ours/LABEL = RATIO (cpu CPU_RATIO)
where RATIO is the median real time of the benchmark OURS over that of PEER
and CPU_RATIO the same for the CPU time of the benchmark's thread, which the
other programs on a shared machine disturb less. A benchmark that runs
another program reports that program's CPU time in a counter
"child_cpu_seconds" (per iteration); it counts as CPU time too. OURS and PEER are benchmark
names as reported, without the _median suffix; LABEL defaults to PEER's name
without "BM_" and without its argument."""
import json
import sys

name, path, ours, peer = sys.argv[1:5]
label = sys.argv[5] if len(sys.argv) > 5 else peer.split("/")[0].removeprefix("BM_")
with open(path) as f:
    data = json.load(f)
UNIT = {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}
real, cpu = {}, {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        real[b["run_name"]] = b["real_time"]
        cpu[b["run_name"]] = b["cpu_time"] + b.get("child_cpu_seconds", 0.0) * UNIT[b.get("time_unit", "ns")]
for key in (ours, peer):
    if key not in real:
        sys.exit(f"ratio.py: no median of {key} in {path}")
print(f"{name}: ours/{label} = {real[ours] / real[peer]:.2f} (cpu {cpu[ours] / cpu[peer]:.2f})")
