#!/usr/bin/env python3
"""Prints the whole-install table from the samples that bench/run.sh took.

    report.py SAMPLES.tsv SIZES.tsv [EXTRACTION.txt]

SAMPLES.tsv: program, round, wall ms, peak RSS in KB, extra (ours: the
driver's phases). SIZES.tsv: program, installer file in bytes. The
extraction benchmark's output, when given, supplies the message figures of
our extraction (the same code and payload as the installer's run).
"""

import re
import statistics
import sys

ORDER = [
    ("ours", "ours: VantorelSetup, Install, GUI (driven)"),
    ("nsis-off-gui", "NSIS, SetCompress off, GUI"),
    ("nsis-off-silent", "NSIS, SetCompress off, /S"),
    ("nsis-zlib-gui", "NSIS, zlib (default), GUI"),
    ("nsis-zlib-silent", "NSIS, zlib (default), /S"),
    ("floor", "floor: 1 WriteFile per file"),
]


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    samples = {}
    phases = {}
    with open(sys.argv[1]) as f:
        for line in f:
            name, _, wall, rss, extra = (line.rstrip("\n").split("\t") + [""])[:5]
            samples.setdefault(name, []).append((float(wall), int(rss)))
            for key, value in re.findall(r"(\w+)=([\d.]+)", extra):
                phases.setdefault(key, []).append(float(value))
    sizes = {}
    with open(sys.argv[2]) as f:
        for line in f:
            name, size = line.split()
            sizes[name] = int(size)

    walls = {name: spread([w for w, _ in values]) for name, values in samples.items()}
    runs = min(len(v) for v in samples.values())
    floor = walls["floor"][0]
    peers = [("nsis-zlib-gui", "NSIS zlib GUI"), ("nsis-off-gui", "NSIS off GUI")]

    print(f"Whole install, {runs} runs of each, in rotating order (wall: process start to exit; "
          f"peak: max RSS of the wine process)")
    header = f"  {'program':44} {'file MiB':>9} {'wall s':>8} {'min':>7} {'max':>7} {'peak MiB':>9} {'x floor':>8}"
    for _, label in peers:
        header += f" {'x ' + label:>16}"
    print(header)
    for name, label in ORDER:
        if name not in samples:
            continue
        median, low, high = walls[name]
        peak = statistics.median(r for _, r in samples[name]) / 1024
        row = (f"  {label:44} {sizes.get(name, 0) / 1048576:9.1f} {median / 1000:8.2f} {low / 1000:7.2f} "
               f"{high / 1000:7.2f} {peak:9.1f} {median / floor:8.1f}")
        for peer, _ in peers:
            row += f" {median / walls[peer][0]:16.2f}" if peer in walls else f" {'-':>16}"
        print(row)

    if phases:
        parts = ", ".join(f"{key} {statistics.median(values) / 1000:.2f} s" for key, values in phases.items())
        print(f"  ours, as the driver saw it (medians): {parts}")
        print("    pages: mode page shown -> progress page shown; worker: progress page -> \"Готово\";"
              " finish: press -> process end")

    if len(sys.argv) > 3:
        text = open(sys.argv[3], encoding="utf-8").read()
        count = re.search(r"Messages sent to the page per run: ([\d,]+)", text)
        answer = re.search(r"page: the interface thread answering them: median ([\d.]+) ms", text)
        if count and answer:
            print(f"  our extraction's progress messages per run: {count.group(1)}, answered by the interface "
                  f"thread in {float(answer.group(1)) / 1000:.1f} s (median, from the extraction benchmark)")


if __name__ == "__main__":
    main()
