#!/usr/bin/env python3
"""Prints every benchmark figure that has a goal beside it and names the goals missed.

Usage: report_goals.py <goals.tsv> <folder of <program>.json results>
Exits 0 either way: a missed goal is reported, not a failed run.
"""
import json
import pathlib
import sys


def runs(folder, program):
    path = folder / f"{program}.json"
    if not path.exists():
        return []
    return json.loads(path.read_text()).get("benchmarks", [])


def figure(run, name):
    if name == "time":
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
        return run["real_time"] * scale
    return run.get(name)


def main():
    goals_file, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    missed, unmeasured = [], []
    print(f"{'figure':<66} {'measured':>10} {'goal':>10}")
    for line in goals_file.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        program, prefix, name, limit, unit, what = line.split("\t")
        limit = float(limit)
        # Only the mean of repeated runs or the single run, never the other aggregates.
        found = [r for r in runs(folder, program)
                 if (r["name"] == prefix or r["name"].startswith(prefix + "/"))
                 and r.get("aggregate_name", "mean") == "mean" and not r.get("error_occurred")]
        values = [v for v in (figure(r, name) for r in found) if v is not None]
        if not values:
            unmeasured.append(what)
            print(f"{what:<66} {'–':>10} {'< %g %s' % (limit, unit):>10}  not measured")
            continue
        value = max(values)
        ok = value < limit
        if not ok:
            missed.append(what)
        print(f"{what:<66} {value:>7.1f} {unit:<2} {'< %g %s' % (limit, unit):>10}  "
              f"{'met' if ok else 'MISSED'}")
    if missed:
        print("bench: goals missed: " + "; ".join(missed))
    else:
        print("bench: every measured goal met")
    if unmeasured:
        print(f"bench: {len(unmeasured)} figures with a goal not measured in this run")


if __name__ == "__main__":
    main()
