#!/usr/bin/env python3
"""How many lines of the project's own headers reach each translation unit of some folders.

Reads the dependency records the compiler left in a ninja build (`ninja -t deps`): for every object
whose source lies directly in one of the named folders (not in its Tests/ folder), the headers that
source pulled in. A header counts when it lies under the source root and outside the build folder,
so system, package and generated headers are left out; each header counts once per unit, with its
line count. The report gives, per folder, the number of units and the median, mean and largest sum,
then the headers that reach the most units of all the named folders with their lines. A record that
names a file no longer there (an object not rebuilt since its source or a header moved) is left out
and counted.

  header-lines.py BUILD_DIR FOLDER... [--root DIR] [--top N] [--json]

Exit status: 0 with the report; 2 when the records cannot be read (no build folder, ninja failing,
a folder with no unit in the records).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_SUFFIXES = (".c", ".cc", ".cpp")


class HeaderLinesError(Exception):
    pass


def parse_deps(text):
    """The ninja deps listing as {object: [dependency paths as written]}."""
    records = {}
    current = None
    for line in text.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith(" "):
            target = line.split(": #deps", 1)[0] if ": #deps" in line else None
            if target is None:
                raise HeaderLinesError(f"unexpected line in the dependency records: {line[:80]!r}")
            current = records.setdefault(target, [])
        elif current is not None:
            current.append(line.strip())
    return records


def read_deps(build_dir):
    if not os.path.isfile(os.path.join(build_dir, "build.ninja")):
        raise HeaderLinesError(f"{build_dir} is not a ninja build folder (no build.ninja)")
    try:
        result = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True,
                                check=False)
    except OSError as error:
        raise HeaderLinesError(f"cannot run ninja: {error.strerror}")
    if result.returncode != 0:
        raise HeaderLinesError(f"ninja -t deps failed: {result.stderr.strip()}")
    return parse_deps(result.stdout)


class LineCounter:
    """Line counts by path, each file read once; None for a file that is gone."""

    def __init__(self):
        self.cache = {}

    def __call__(self, path):
        if path not in self.cache:
            try:
                with open(path, "rb") as handle:
                    data = handle.read()
                self.cache[path] = data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)
            except OSError:
                self.cache[path] = None
        return self.cache[path]


def relative_to_root(path, build_dir, root):
    """The dependency's path relative to the root, or None when it is not the project's own."""
    full = os.path.normpath(path if os.path.isabs(path) else os.path.join(build_dir, path))
    build = os.path.normpath(os.path.abspath(build_dir))
    if full == build or full.startswith(build + os.sep):
        return None
    if not full.startswith(root + os.sep):
        return None
    return os.path.relpath(full, root).replace(os.sep, "/")


def measure(records, build_dir, root, folders, count_lines):
    """{folder: {source: lines}}, {header: units reached} over the named folders, and how many
    records were left out as stale: a record whose source or one of whose headers is gone is left
    from a file moved or deleted since that object was last built."""
    root = os.path.normpath(os.path.abspath(root))
    build_dir = os.path.abspath(build_dir)
    per_folder = {folder: {} for folder in folders}
    reach = {}
    stale = 0
    for deps in records.values():
        if not deps:
            continue
        # The unit's source is the first source file among its dependencies (the compiler may list
        # a file of its own, such as a sanitizer's ignore list, before it).
        first = next((dep for dep in deps if dep.endswith(SOURCE_SUFFIXES)), None)
        source = relative_to_root(first, build_dir, root) if first is not None else None
        if source is None:
            continue
        folder = os.path.dirname(source)
        if folder not in per_folder or source in per_folder[folder]:
            continue
        headers = set()
        for dep in deps[1:]:
            header = relative_to_root(dep, build_dir, root)
            if header is not None and header != source and not header.endswith(SOURCE_SUFFIXES):
                headers.add(header)
        counts = [count_lines(os.path.join(root, name)) for name in [source, *headers]]
        if None in counts:
            stale += 1
            continue
        per_folder[folder][source] = sum(counts[1:])
        for header in headers:
            reach[header] = reach.get(header, 0) + 1
    return per_folder, reach, stale


def build_report(per_folder, reach, stale, root, count_lines, top):
    folders = []
    for folder, units in per_folder.items():
        if not units:
            raise HeaderLinesError(f"no unit of {folder} is in the dependency records (is it built?)")
        sums = list(units.values())
        folders.append({
            "folder": folder,
            "units": len(sums),
            "median": statistics.median(sums),
            "mean": round(statistics.mean(sums)),
            "max": max(sums),
        })
    widest = sorted(reach.items(), key=lambda item: (-item[1], item[0]))[:top]
    headers = [{"header": header, "units": units, "lines": count_lines(os.path.join(root, header))}
               for header, units in widest]
    return {"folders": folders, "headers": headers, "stale": stale}


def format_report(report):
    lines = ["Project-header lines reaching each unit (median, mean, largest):"]
    for row in report["folders"]:
        lines.append(f"  {row['folder']}: {row['units']} units, median {row['median']:g}, "
                     f"mean {row['mean']}, largest {row['max']}")
    lines.append("Headers reaching the most of those units:")
    for row in report["headers"]:
        lines.append(f"  {row['units']:4d} units  {row['lines']:5d} lines  {row['header']}")
    if report["stale"]:
        lines.append(f"Left out: {report['stale']} records naming files that are gone (objects not rebuilt "
                     "since files moved)")
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description="Project-header lines reaching the units of some folders.")
    parser.add_argument("build_dir", help="a ninja build folder that has been built")
    parser.add_argument("folders", nargs="+", help="source folders relative to the root (e.g. Runtime/Mono)")
    parser.add_argument("--root", default=os.path.dirname(HERE), help="the source root (default: this repository)")
    parser.add_argument("--top", type=int, default=10, help="how many of the widest-reaching headers (default 10)")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = parser.parse_args(argv)
    folders = [folder.strip("/") for folder in args.folders]
    try:
        counter = LineCounter()
        records = read_deps(args.build_dir)
        per_folder, reach, stale = measure(records, args.build_dir, args.root, folders, counter)
        report = build_report(per_folder, reach, stale, os.path.abspath(args.root), counter, args.top)
    except HeaderLinesError as error:
        print(f"header-lines: {error}", file=sys.stderr)
        return 2
    print(json.dumps(report, indent=2) if args.json else format_report(report))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
