#!/usr/bin/env python3
"""Two builds of TLMjavaBenchmarks side by side in one run: listeners.py BEFORE AFTER
[ROUNDS [MIN_TIME]] runs the events', the wrapper's call and the listener benchmarks of each
program in turn, ROUNDS times (3 by default), and prints for every arrangement and thread
count the time per event of the bridge over the JNI floor's on the same threads (medians of
the rounds), the events per second, the releases per second of the replacing threads, and
the time of a wrapper's call (a text getter's round trip) and of an AddListener with its
Release."""
import json
import os
import statistics
import subprocess
import sys


def run(program, min_time):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_min_time=%s" % min_time,
                          "--benchmark_filter=Events_|AddListenerAndRelease|TextGetterRoundTrip"],
                         check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return json.loads(out)["benchmarks"]


def main():
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    min_time = sys.argv[4] if len(sys.argv) > 4 else "0.2"
    figures = {}  # (build, name) -> [values]
    for _ in range(rounds):
        for build, program in (("before", before), ("after", after)):
            for bench in run(program, min_time):
                name = bench["name"]
                figures.setdefault((build, name), []).append(bench)
    median = lambda build, name, key: statistics.median(b[key] for b in figures[(build, name)])
    print("cores (nproc): %d; medians of %d rounds, the two programs run in turn" % (os.cpu_count(), rounds))
    print("time per event, bridge / floor (events per second of the bridge, M/s; releases per second of the")
    print("replacing threads, k/s)")
    threads = [1, 2, 4, 8, 16, 32, 64, 128]
    for arrangement in ("spread", "alike", "alikeReplacing"):
        print("\n%s" % arrangement)
        print("%8s  %-32s  %-32s" % ("threads", "before", "after"))
        for n in threads:
            cells = []
            for build in ("before", "after"):
                floor = "BM_Events_%s_floor/real_time/threads:%d" % (arrangement, n)
                bridge = "BM_Events_%s_bridge/real_time/threads:%d" % (arrangement, n)
                if (build, bridge) not in figures:
                    cells.append("-")
                    continue
                ratios = [f["items_per_second"] / b["items_per_second"]
                          for f, b in zip(figures[(build, floor)], figures[(build, bridge)])]
                cell = "%.2f (%.1f M/s" % (statistics.median(ratios),
                                           median(build, bridge, "items_per_second") / 1e6)
                if arrangement == "alikeReplacing":
                    cell += ", %.0f k rel/s" % (median(build, bridge, "releases") / 1e3)
                cells.append(cell + ")")
            print("%8d  %-32s  %-32s" % (n, cells[0], cells[1]))
    print()
    for name, what in (("BM_TextGetterRoundTrip", "a wrapper's call (text getter round trip)"),
                       ("BM_AddListenerAndRelease/real_time", "an AddListener and its Release")):
        cells = ["%.0f ns" % (1e9 / median(build, name, "items_per_second")) for build in ("before", "after")]
        print("%-44s before %10s   after %10s" % (what, cells[0], cells[1]))


main()
