#!/usr/bin/env python3
"""Reads the JSON of the benchmark runs and prints one table: each figure, its budget and the
ratio figure/budget. A budget marked >= is a floor (the ratio must reach 1), all others are
ceilings (the ratio must stay at or below 1). Exit status 1 when a budget is missed or a
benchmark did not report."""

import json
import sys

FLOOR_MS = 2 * 300 + 80 + 50 + 320 * 50  # the download's protocol pauses: 16,730 ms

# (what, benchmark name, where the figure is, unit, budget, ceiling?)
# "time" is the benchmark's real time; "max_time" the slowest of the names that start with it;
# anything else names a counter.
BUDGETS = [
    ("320-record download, simulator", "BM_Download320", "worst_ms", "ms", 1.02 * FLOOR_MS, True),
    ("100,000 rows: binary load", "BM_Load/binary", "time", "ms", 300, True),
    ("100,000 rows: text load", "BM_Load/text", "time", "ms", 1000, True),
    ("100,000 rows: binary save", "BM_Save/binary", "time", "ms", 1000, True),
    ("100,000 rows: text save", "BM_Save/text", "time", "ms", 1000, True),
    ("100,000 rows: sort, slowest column", "BM_Sort/", "max_time", "ms", 300, True),
    ("100,000 rows: one search keystroke", "BM_SearchKeystroke", "time", "ms", 100, True),
    ("100,000 rows: statistics", "BM_Statistics/", "max_time", "ms", 50, True),
    ("100,000 rows: statistics panel, half selected", "BM_StatisticsPanel", "time", "ms", 50, True),
    ("100,000 rows: memory", "BM_TableMemory", "MB", "MB", 100, True),
    ("text archive read: peak memory / file size", "BM_LoadMemory/text", "x_file", "x", 4, True),
    ("binary archive read: peak memory / file size", "BM_LoadMemory/binary", "x_file", "x", 2, True),
    ("show --json, 100,000 rows: peak memory", "BM_ShowJson", "peak_MB", "MB", 150, True),
    (".xlsx export, 65,534 rows: time", "BM_ExportXlsx", "time", "ms", 3000, True),
    (".xlsx export, 65,534 rows: extra memory", "BM_ExportXlsx", "extra_MB", "MB", 50, True),
    (".xls export, 320 rows (LibreOffice, kept profile)", "BM_ExportXls/320", "time", "ms", 5000, True),
    (".xls export, 65,534 rows: time / .xlsx", "BM_ExportXls/65534", "x_xlsx", "x", 10, True),
    ("1,000-row report laid out", "BM_Report", "time", "ms", 2000, True),
    ("start-up to the shown main window", "BM_StartUpProcess", "worst_ms", "ms", 500, True),
    ("BlockCrc throughput", "BM_BlockCrc/1048576", "bytes_per_second", "MB/s", 200, False),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(paths):
    runs = []
    for path in paths:
        # A benchmark whose runs a filter left out writes an empty file: its budgets show as missing.
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not text.strip():
            continue
        runs += [b for b in json.loads(text)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    return runs


def figure(runs, name, where, unit):
    """The figure and the run it came from, or (None, None)."""
    if where == "max_time":
        found = [b for b in runs if b["name"].startswith(name) and not b.get("error_occurred")]
        if not found:
            return None, None
        worst = max(found, key=lambda b: b["real_time"] * TO_MS[b["time_unit"]])
        return worst["real_time"] * TO_MS[worst["time_unit"]], worst
    for b in runs:
        # Fixed iteration counts and manual time add suffixes to the name.
        base = b["name"].split("/iterations:")[0].split("/manual_time")[0]
        if base != name or b.get("error_occurred"):
            continue
        if where == "time":
            return b["real_time"] * TO_MS[b["time_unit"]], b
        if where == "worst_ms" and where not in b:
            return b["real_time"] * TO_MS[b["time_unit"]], b
        if where in b:
            value = b[where]
            return (value / 1e6 if unit == "MB/s" else value), b
    return None, None


def main():
    runs = load(sys.argv[1:])
    rows = []
    missed = 0
    for what, name, where, unit, budget, ceiling in BUDGETS:
        value, run = figure(runs, name, where, unit)
        if run is not None and run.get("label"):
            what += f" ({run['label']})"
        if value is None:
            rows.append((what, "no figure", f"{'' if ceiling else '>= '}{budget:g} {unit}", "-", "MISSING"))
            missed += 1
            continue
        ratio = value / budget
        ok = ratio <= 1 if ceiling else ratio >= 1
        missed += not ok
        rows.append((what, f"{value:,.1f} {unit}", f"{'<= ' if ceiling else '>= '}{budget:,.1f} {unit}",
                     f"{ratio:.3f}", "ok" if ok else "MISSED"))
    head = ("What", "Figure", "Budget", "Ratio", "")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    line = lambda r: "  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
    print(line(head))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
    if missed:
        print(f"\n{missed} budget(s) missed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
