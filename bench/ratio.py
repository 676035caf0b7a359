#!/usr/bin/env python3
"""ratio.py NAME JSON OURS PEER: reads Google Benchmark JSON output (run with
--benchmark_repetitions and aggregates) and prints  NAME: ours/PEER = RATIO
where RATIO is the median real time of the benchmark OURS over that of PEER.
OURS and PEER are benchmark names as reported, without the _median suffix."""
import json
import sys

name, path, ours, peer = sys.argv[1:5]
with open(path) as f:
    data = json.load(f)
med = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        med[b["run_name"]] = b["real_time"]
peer_label = peer.split("/")[0].removeprefix("BM_")
print(f"{name}: ours/{peer_label} = {med[ours] / med[peer]:.2f}")
