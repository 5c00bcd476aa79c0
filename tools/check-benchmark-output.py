#!/usr/bin/env python3
"""Runs a benchmark program with the JSON reporter and checks that its standard output is one JSON
document listing the benchmarks it ran, while the engine's log went to standard error.

usage: check-benchmark-output.py --log TEXT PROGRAM [ARGUMENT...]

TEXT is a line the engine logs during the run; finding it on standard error shows the log was
written and kept off the report. Exit status 0 when all holds, 1 (with the reason) when not.
"""
import argparse
import json
import subprocess
import sys

DEADLINE_SECONDS = 240


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True, help="text the engine logs during the run")
    parser.add_argument("program")
    parser.add_argument("arguments", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    command = [options.program, "--benchmark_format=json"] + options.arguments
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=DEADLINE_SECONDS)
    except subprocess.TimeoutExpired:
        print(f"{options.program} did not finish within {DEADLINE_SECONDS} s", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{options.program} could not be run: {error}", file=sys.stderr)
        return 1
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    try:
        report = json.loads(run.stdout)
        if not isinstance(report, dict) or not report.get("benchmarks"):
            problems.append("the report lists no benchmarks")
    except json.JSONDecodeError as error:
        problems.append(f"standard output is not JSON: {error}")
    if options.log not in run.stderr:
        problems.append(f"standard error does not hold the log line '{options.log}'")
    if problems:
        print("; ".join(problems), file=sys.stderr)
        print("standard output:\n" + run.stdout, file=sys.stderr)
        print("standard error:\n" + run.stderr, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
