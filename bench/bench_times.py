"""The best times of each benchmark in a Google Benchmark JSON report."""
import json


def best_times(report):
    """Per benchmark name: (wall ms, CPU ms), the least of its repetitions."""
    times = {}
    for b in json.loads(report)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        wall, cpu = times.get(b["run_name"], (float("inf"), float("inf")))
        times[b["run_name"]] = (min(wall, b["real_time"]), min(cpu, b["cpu_time"]))
    return times
