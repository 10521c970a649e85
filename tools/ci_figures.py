#!/usr/bin/env python3
"""The figures `.ci/run` prints after the test command: the build's CPU seconds (the test command's
own measure, beside the ninja log's steps) and the tests' durations from CTest's JUnit files (one
per ctest pass of tools/test.sh), each beside its budget, and on the machine the budgets are for
which of them is over."""

import argparse
import functools
import json
import os
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ET

# The build's CPU seconds (the `ci` build from scratch) and the tests' durations (the normal run
# and the calendar passes) within which a run on a machine of 2 cores stays inside CI's time. They
# are judged on such a machine alone: with more cores the build builds the benchmarks and the
# tests run side by side, so both figures grow while the run gets shorter.
BUILD_BUDGET_S = 3600
TEST_BUDGET_S = 2400
BUDGET_CORES = 2

# tools/test.sh writes these, in this order; the sanitized pass is counted apart.
PASSES = [
    ("main", "the normal run"),
    ("calendar_utc", "calendar pass, UTC 21:30"),
    ("calendar_new_york", "calendar pass, America/New_York 19:30"),
]


def ninja_steps(build_dir, since_ns):
    """(seconds, output) of each step the log records as built since `since_ns`; the last entry of
    an output wins, as in ninja's own reading of its log. A step of several outputs (a moc step's
    timestamp and sources, under their relative and absolute names) has a line for each, with the
    same times and command: it counts once."""
    log = pathlib.Path(build_dir) / ".ninja_log"
    if not log.is_file():
        return None
    steps = {}
    for line in log.read_text(errors="replace").splitlines()[1:]:
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        start_ms, end_ms, mtime, output = int(parts[0]), int(parts[1]), int(parts[2]), parts[3]
        command = parts[4] if len(parts) > 4 else output
        if mtime >= since_ns:
            steps[output] = (start_ms, end_ms, command)
    edges = {}
    for output, (start_ms, end_ms, command) in steps.items():
        edges.setdefault((start_ms, end_ms, command), ((end_ms - start_ms) / 1000.0, output))
    return list(edges.values())


def budget_word(value, budget, judged):
    if not judged:
        return "not judged here"
    if value > budget:
        return f"OVER BUDGET by {value - budget:.0f} s"
    return f"within budget ({budget - value:.0f} s to spare)"


def print_build(build_dir, since_ns, title):
    """The steps' wall times summed, with the slowest units: a loaded machine stretches each step
    by the time its compiler waited for a core, so this is the build's CPU time only on a calm one."""
    steps = ninja_steps(build_dir, since_ns)
    if steps is None:
        print(f"{title}: no ninja log in {build_dir}")
        return None
    total = sum(s for s, _ in steps)
    print(f"{title} (the ninja log's steps, wall time summed): {total:.0f} s over {len(steps)} steps")
    units = sorted((s for s in steps if s[1].endswith((".o", ".gch"))), reverse=True)[:10]
    if units:
        print("slowest translation units (s):")
        for seconds, output in units:
            print(f"  {seconds:7.1f}  {output}")
    return total


def test_labels(build_dir):
    """Each test's labels, from CTest's own list of the tests."""
    try:
        listing = subprocess.run(["ctest", "--test-dir", str(build_dir), "--show-only=json-v1"],
                                 capture_output=True, text=True, timeout=300, check=False)
        tests = json.loads(listing.stdout)["tests"]
    except (OSError, subprocess.SubprocessError, ValueError, KeyError):
        return {}
    labels = {}
    for test in tests:
        for prop in test.get("properties", []):
            if prop.get("name") == "LABELS":
                labels[test["name"]] = prop.get("value", [])
    return labels


@functools.lru_cache(maxsize=None)
def junit_root(path):
    """A pass's JUnit file, read once for its durations and its failures."""
    return ET.parse(path).getroot()


def junit_durations(path):
    """(test name, seconds) of every test the pass ran."""
    root = junit_root(pathlib.Path(path))
    return [(case.get("name", ""), float(case.get("time", "0") or 0))
            for case in root.iter("testcase") if case.get("status") != "notrun"]


def print_failures(paths, lines_each=25, most=4):
    """The tests a pass failed, each with the end of its output: the run's log is long, and its end
    is what a reader sees first."""
    failed = []
    for path in paths:
        root = junit_root(pathlib.Path(path))
        for case in root.iter("testcase"):
            if case.get("status") == "fail":
                out = case.findtext("system-out") or ""
                failed.append((path.stem, case.get("name", ""), out))
    if not failed:
        return 0
    print(f"---- Failed tests ({len(failed)}) ----")
    for stem, name, _ in failed:
        print(f"  {stem}: {name}")
    for stem, name, out in failed[:most]:
        print(f"---- {stem}: {name} (the last {lines_each} lines of its output) ----")
        for line in out.rstrip().splitlines()[-lines_each:]:
            print("  " + line[:300])
    return len(failed)


def print_tests(junit_dir, asan_junit, labels, since):
    total = 0.0
    by_label = {}
    found = False
    for key, title in PASSES:
        path = pathlib.Path(junit_dir) / f"{key}.xml"
        if not path.is_file() or path.stat().st_mtime < since:
            continue
        found = True
        cases = junit_durations(path)
        seconds = sum(t for _, t in cases)
        total += seconds
        print(f"{title}: {len(cases)} tests, {seconds:.0f} s")
        for name, t in cases:
            for label in labels.get(name) or ["(no label)"]:
                by_label[label] = by_label.get(label, 0.0) + t
    if not found:
        print(f"test durations: no JUnit file in {junit_dir}")
        return None
    if by_label:
        print("by label, the passes above together (a test counts under each of its labels):")
        for label, seconds in sorted(by_label.items(), key=lambda item: -item[1]):
            print(f"  {seconds:7.0f} s  {label}")
    if asan_junit and pathlib.Path(asan_junit).is_file():
        cases = junit_durations(asan_junit)
        print(f"sanitized tests (label sanitize, outside the budget): {len(cases)} tests, "
              f"{sum(t for _, t in cases):.0f} s")
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--since", type=int, required=True, help="start of the run, seconds since the epoch")
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--asan-build", default="build/asan")
    parser.add_argument("--build-cpu", type=float, help="the build's processor seconds, user and system (tools/test.sh)")
    parser.add_argument("--cores", type=int, default=len(os.sched_getaffinity(0)), help="the cores the run had (as nproc counts them)")
    args = parser.parse_args()
    since_ns = args.since * 1_000_000_000
    judged = args.cores == BUDGET_CORES
    if judged:
        print(f"budgets for a machine of {BUDGET_CORES} cores, judged: this run had {args.cores}")
    else:
        print(f"budgets for a machine of {BUDGET_CORES} cores, not judged: this run had {args.cores} "
              "(more cores build the benchmarks and run tests side by side)")

    steps_s = print_build(args.build, since_ns, "build steps")
    # The processor time the build's own processes took; without it (an older test command) the
    # steps' sum stands in.
    build_cpu = args.build_cpu if args.build_cpu is not None else steps_s
    if build_cpu is not None:
        what = "user and system" if args.build_cpu is not None else "the steps' sum"
        print(f"build CPU time ({what}): {build_cpu:.0f} s of a {BUILD_BUDGET_S} s budget: "
              f"{budget_word(build_cpu, BUILD_BUDGET_S, judged)}")
    asan_log = pathlib.Path(args.asan_build) / ".ninja_log"
    if asan_log.is_file() and asan_log.stat().st_mtime >= args.since:
        print_build(args.asan_build, since_ns, "sanitized build steps")

    print("---- Test durations (CTest's records) ----")
    junit_dir = pathlib.Path(args.build) / "Testing" / "junit"
    asan_junit = pathlib.Path(args.asan_build) / "Testing" / "junit" / "sanitize.xml"
    if asan_junit.is_file() and asan_junit.stat().st_mtime < args.since:
        asan_junit = None
    tests = print_tests(junit_dir, asan_junit, test_labels(args.build), args.since)
    if tests is not None:
        print(f"test durations: {tests:.0f} s of a {TEST_BUDGET_S} s budget: {budget_word(tests, TEST_BUDGET_S, judged)}")

    junit_files = [p for p in sorted(junit_dir.glob("*.xml")) if p.stat().st_mtime >= args.since]
    if asan_junit and asan_junit.is_file():
        junit_files.append(asan_junit)
    print_failures(junit_files)

    if not judged:
        print(f"figures not judged: the budgets are for a machine of {BUDGET_CORES} cores, this run had {args.cores}")
        return 0
    over = []
    if build_cpu is not None and build_cpu > BUILD_BUDGET_S:
        over.append(f"build CPU {build_cpu:.0f} s > {BUILD_BUDGET_S} s")
    if tests is not None and tests > TEST_BUDGET_S:
        over.append(f"test durations {tests:.0f} s > {TEST_BUDGET_S} s")
    print("OVER BUDGET: " + "; ".join(over) if over else "figures within budget")
    return 0


if __name__ == "__main__":
    sys.exit(main())
