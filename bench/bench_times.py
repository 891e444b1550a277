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


def batch_tool(bench_dir):
    """The kestrane-batch beside the benchmarks' build, or $KESTRANE_BATCH."""
    import os
    return os.environ.get("KESTRANE_BATCH",
                          os.path.join(os.path.dirname(bench_dir), "src", "cli", "kestrane-batch"))


def best_process(argv, cwd, runs=3, one_core=False):
    """Best wall time (s), best CPU time (s, user + system of every thread) and the largest
    peak resident size (bytes) of `runs` runs of a separate process, as a user starts it;
    one_core pins it (and every thread) to one CPU."""
    import os
    import subprocess
    import time
    if one_core:
        argv = ["taskset", "-c", str(min(os.sched_getaffinity(0)))] + list(argv)
    best, best_cpu, peak = float("inf"), float("inf"), 0
    for _ in range(runs):
        t0 = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        best = min(best, time.perf_counter() - t0)
        best_cpu = min(best_cpu, usage.ru_utime + usage.ru_stime)
        peak = max(peak, usage.ru_maxrss * 1024)
        if status != 0:
            raise SystemExit(f"{argv[0]} failed: {proc.stderr.read().decode()}")
    return best, best_cpu, peak
