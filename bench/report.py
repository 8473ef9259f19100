#!/usr/bin/env python3
"""Prints the whole-install tables from the samples that bench/run.sh took.

    report.py SAMPLES.tsv PAYLOADS.tsv [EXTRACTION.txt]

SAMPLES.tsv: payload, program, round, wall ms, peak RSS KB, peak private
(RssAnon) KB, and for ours the messages sent to the progress page and its
phases in ms: start to the first page, the mode and folder pages driven
through, the progress page to "Готово", "Готово" to the end ("-" for the
others).
PAYLOADS.tsv: payload, bytes, files, and the installer files' bytes (ours,
NSIS store, NSIS zlib, the earlier build of BENCH_BEFORE or "-"). The
extraction benchmark's output, when given, is quoted for its message
figures and its ratio to the floor. "before" is the earlier build
(BENCH_BEFORE); NSIS GUI's start to the first page is when its progress
page was first seen.
"""

import re
import statistics
import sys

PROGRAMS = [
    ("ours", "ours: VantorelSetup, Install, GUI (driven)"),
    ("before", "before: the earlier build, the same way"),
    ("nsis-off-silent", "NSIS, SetCompress off, /S"),
    ("nsis-zlib-gui", "NSIS, zlib (default), GUI"),
    ("floor", "floor: 1 WriteFile per file"),
]

# The aims of our page's pace, as ratios of medians: (payload, against, at most).
TARGETS = {
    "bench": [("nsis-zlib-gui", 0.3), ("nsis-off-silent", 0.75), ("floor", 1.5)],
    "small": [("nsis-zlib-gui", 0.3), ("nsis-off-silent", 1.0)],
    "large": [("floor", 1.5)],
}
SHORT = {"nsis-zlib-gui": "NSIS GUI zlib", "nsis-off-silent": "NSIS silent store", "floor": "floor"}


def median(values):
    return statistics.median(values) if values else float("nan")


def numbers(values):
    return [float(v) for v in values if v not in ("-", "")]


def main():
    samples = {}
    with open(sys.argv[1]) as f:
        for line in f:
            kind, name, _, wall, rss, anon, messages, first_page, pages, worker, finish = line.rstrip("\n").split("\t")
            samples.setdefault(kind, {}).setdefault(name, []).append(
                (float(wall), int(rss), int(anon), messages, first_page, pages, worker, finish))
    payloads = []
    with open(sys.argv[2]) as f:
        for line in f:
            kind, size, files, ours, off, zlib, before = line.split()
            exes = {"ours": int(ours), "nsis-off-silent": int(off), "nsis-zlib-gui": int(zlib)}
            if before != "-":
                exes["before"] = int(before)
            payloads.append((kind, int(size), int(files), exes))

    summary = []
    for kind, size, files, exe_sizes in payloads:
        programs = samples.get(kind, {})
        if not programs:
            continue
        runs = min(len(v) for v in programs.values())
        mb = size / 1e6
        walls = {name: median([s[0] for s in values]) / 1000 for name, values in programs.items()}
        fastest = {name: min(s[0] for s in values) / 1000 for name, values in programs.items()}
        print(f"Payload \"{kind}\": {files} files, {size:,} bytes ({mb:.1f} MB); {runs} runs of each program "
              f"in rotating order, medians (wall: process start to exit)")
        header = (f"  {'program':44} {'file MiB':>9} {'wall s':>8} {'min':>7} {'max':>7} {'s/MB':>8} {'ms/file':>8} "
                  f"{'RSS MiB':>8} {'priv MiB':>9}")
        for peer in ("nsis-zlib-gui", "nsis-off-silent", "floor"):
            header += f" {'x ' + SHORT[peer]:>20}"
        print(header)
        for name, label in PROGRAMS:
            if name not in programs:
                continue
            values = programs[name]
            low = min(s[0] for s in values) / 1000
            high = max(s[0] for s in values) / 1000
            rss = median([s[1] for s in values]) / 1024
            anon = median([s[2] for s in values]) / 1024
            wall = walls[name]
            exe = exe_sizes.get(name)
            exe_text = f"{exe / 1048576:9.1f}" if exe else f"{'-':>9}"
            row = (f"  {label:44} {exe_text} {wall:8.2f} {low:7.2f} {high:7.2f} {wall / mb:8.4f} "
                   f"{wall * 1000 / files:8.2f} {rss:8.1f} {anon:9.1f}")
            for peer in ("nsis-zlib-gui", "nsis-off-silent", "floor"):
                row += f" {wall / walls[peer]:20.2f}" if peer in walls else f" {'-':>20}"
            print(row)
        for who in ("ours", "before"):
            runs_of = programs.get(who, [])
            if not runs_of:
                continue
            messages = numbers([s[3] for s in runs_of])
            phase = [median(numbers([s[i] for s in runs_of])) / 1000 for i in (4, 5, 6, 7)]
            print(f"  {who}: {median(messages):,.0f} messages to the progress page per run (label and bars, "
                  f"counted by the benchmark build; besides them the bars' set-up and ID_WORKER_DONE)")
            print(f"  {who}, medians of its phases: start to the first page {phase[0]:.3f} s; mode and folder "
                  f"pages {phase[1]:.3f} s; progress page to \"Готово\" {phase[2]:.3f} s; \"Готово\" to the "
                  f"end {phase[3]:.3f} s")
        gui = numbers([s[4] for s in programs.get("nsis-zlib-gui", [])])
        if gui:
            print(f"  NSIS GUI zlib: start to its first page (the progress page) {median(gui) / 1000:.3f} s")
            if kind == "large":
                per_gb = {name: walls[name] / (size / 1e9) for name in walls}
                print("  seconds per GB: " + ", ".join(f"{SHORT.get(n, n)} {v:.2f}" for n, v in per_gb.items()))
        print()
        for peer, limit in TARGETS.get(kind, []):
            if "ours" in walls and peer in walls:
                summary.append((kind, SHORT[peer], walls["ours"] / walls[peer],
                                fastest["ours"] / fastest[peer], limit))

    if summary:
        # The fastest runs beside the medians: on a shared machine a slow run
        # says more about its neighbours than about the program.
        print("Ours against the others (ratio of medians, of the fastest runs; the aim in brackets)")
        for kind, peer, ratio, best, limit in summary:
            print(f"  {kind:6} ours / {peer:18} {ratio:6.2f} {best:6.2f}  (at most {limit})")

    extraction = {}
    if len(sys.argv) > 3:
        text = open(sys.argv[3], encoding="utf-8").read()
        for section in re.split(r"^== ", text, flags=re.M)[1:]:
            head = re.match(r"extraction: (\w+) payload, (\w+)", section)
            page = re.search(r"^  page: worker thread -> page\s+([\d.]+)", section, re.M)
            floor = re.search(r"^  floor: 1 WriteFile per file\s+([\d.]+)", section, re.M)
            count = re.search(r"Messages sent to the page per run: ([\d,]+)", section)
            if head and page and floor:
                extraction[(head.group(1), head.group(2))] = (float(page.group(1)), float(floor.group(1)),
                                                              count.group(1) if count else "?")
        for (kind, who), (page, floor, count) in sorted(extraction.items()):
            print(f"  the extraction benchmark, {kind} payload, {who}: {count} messages to the page per run")

    before_and_after(samples, payloads, extraction)


def before_and_after(samples, payloads, extraction):
    """The figures of a change, side by side: the earlier build against
    ours, each against its peers, all from this one run."""
    if not any("before" in programs for programs in samples.values()):
        return
    print()
    print("Before and after, side by side in this run (medians; ratios of medians; the aim in brackets)")

    def med(kind, name, index):
        values = [float(s[index]) for s in samples.get(kind, {}).get(name, []) if s[index] not in ("-", "")]
        return median(values)

    print(f"  {'peak private memory, MiB':34} {'before':>8} {'after':>8} {'NSIS GUI':>9} {'NSIS sil.':>9}"
          f" {'bef/GUI':>8} {'aft/GUI':>8} {'aft/sil.':>8}")
    for kind, _, _, _ in payloads:
        b, a = med(kind, "before", 2) / 1024, med(kind, "ours", 2) / 1024
        g, n = med(kind, "nsis-zlib-gui", 2) / 1024, med(kind, "nsis-off-silent", 2) / 1024
        print(f"    {kind:32} {b:8.1f} {a:8.1f} {g:9.1f} {n:9.1f} {b / g:8.2f} {a / g:8.2f} {a / n:8.2f}"
              f"  (after at most 1.0 x NSIS GUI)")
    print(f"  {'whole Install, s':34} {'before':>8} {'after':>8} {'NSIS sil.':>9} {'':>9}"
          f" {'bef/sil.':>8} {'aft/sil.':>8}")
    for kind, _, files, _ in payloads:
        b, a, n = (med(kind, name, 0) / 1000 for name in ("before", "ours", "nsis-off-silent"))
        aim = "  (after at most 0.85 x NSIS silent)" if files >= 1000 else ""
        print(f"    {kind + f' ({files} files)':32} {b:8.2f} {a:8.2f} {n:9.2f} {'':>9} {b / n:8.2f} {a / n:8.2f}{aim}")
    print(f"  {'start to the first page, s':34} {'before':>8} {'after':>8} {'NSIS GUI':>9} {'':>9}"
          f" {'bef/GUI':>8} {'aft/GUI':>8}")
    for kind, _, _, _ in payloads:
        b, a, g = (med(kind, name, 4) / 1000 for name in ("before", "ours", "nsis-zlib-gui"))
        print(f"    {kind:32} {b:8.3f} {a:8.3f} {g:9.3f} {'':>9} {b / g:8.2f} {a / g:8.2f}")
    if extraction:
        print(f"  {'extraction (page way) / floor':34} {'before':>8} {'after':>8}   (medians of the extraction"
              f" benchmark's ways, in ms)")
        for kind in ("bench", "small"):
            if (kind, "ours") not in extraction:
                continue
            a_page, a_floor, _ = extraction[(kind, "ours")]
            row = f"    {kind:32}"
            if (kind, "before") in extraction:
                b_page, b_floor, _ = extraction[(kind, "before")]
                row += f" {b_page / b_floor:8.2f}"
            else:
                row += f" {'-':>8}"
            row += f" {a_page / a_floor:8.2f}"
            if kind == "small":
                row += "  (after at most 1.1)"
            print(row)


if __name__ == "__main__":
    main()
