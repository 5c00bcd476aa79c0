#!/usr/bin/env python3
"""Where a build's processor time goes, read from its ninja log.

The log is <build dir>/.ninja_log (format v5: "start_ms end_ms mtime output command_hash", tab
separated, after the header "# ninja log v5"). When an output appears several times its last entry
counts; outputs of one ninja step (a link and the files its post-build command writes) share their
times and hash and count once. The log is taken as given: an incremental build's entries mix with
those of the builds before it. <build dir>/build.ninja tells links from other steps.

Every figure is a step duration (end - start). In a -jN build on N otherwise idle processors a step's
duration approximates the CPU time it took; --cpu-total SECONDS (the build's user+system CPU, as
/usr/bin/time measures it) scales every figure so that they add up to it.

The report gives:
  - seconds by kind: engine objects (the area libraries, the kits, ThirdParty and Tools), test
    objects (test programs, *_tests, and the test-support areas), other objects (benchmarks, fuzz
    targets, the player's main), links (executables and libraries; a test program's link step runs
    its post-build test listing too) and custom steps (everything else);
  - object seconds and counts by area: the engine_area() whose DIRS hold the source's folder (a test
    in <folder>/Tests belongs to that folder's area), else the source's top folder (External/<Kit>,
    ThirdParty/<Lib>, Tools/<Tool>, Player, Benchmarks, Fuzz); an object whose source is generated
    in the build folder goes to its target's area;
  - seconds per 1,000 lines of the project's own compiled .cpp/.c files, and the clean build
    projected at five times today's lines;
  - the slowest units and links.

Exit status: 0 with the report; 2 when the log, build.ninja, the area list or the tree cannot be
read as given.

  build-cost.py BUILD_DIR [--root DIR] [--areas FILE] [--cpu-total SECONDS] [--top N] [--json]
"""

import argparse
import importlib.util
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_SPEC = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "check-layers.py"))
check_layers = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(check_layers)

LOG_HEADER = "# ninja log v5"
# <subdir>/CMakeFiles/<target>.dir/<source relative to the subdir, ".." written "__">.o; a
# precompiled header (<target>.dir/cmake_pch.hxx.gch) is no object and stays a custom step.
OBJECT_RE = re.compile(r"^(?:(?P<subdir>.+)/)?CMakeFiles/(?P<target>[^/]+)\.dir/(?P<source>.+)\.(?:o|obj)$")
NINJA_TOKEN_RE = re.compile(r"(?:\$.|[^\s$:|])+|[:|]")
TEST_SUPPORT_AREAS = ("TestSupport", "EngineTestSupport", "PlayerTestSupport")
# Top folders whose second folder names a kit, a library or a tool; their objects are the engine's.
KIT_TOPS = ("External", "ThirdParty", "Tools")
ENGINE, TESTS, OTHER, LINKS, CUSTOM = "engine objects", "test objects", "other objects", "links", "custom steps"
KINDS = (ENGINE, TESTS, OTHER, LINKS, CUSTOM)
OBJECT_KINDS = (ENGINE, TESTS, OTHER)
GROWTH = 5
PROCESSORS = (2, 8)


class CostError(Exception):
    """The log, build.ninja, the area list or the tree cannot be read as given."""


class Step:
    def __init__(self, outputs, seconds):
        self.outputs = outputs
        self.seconds = seconds
        self.kind = CUSTOM
        self.name = outputs[0]
        self.area = None
        self.lines = 0


def read_text(path, what):
    try:
        with open(path, encoding="utf-8", errors="replace", newline="") as handle:
            return handle.read()
    except OSError as error:
        raise CostError(f"cannot read {what} {path}: {error.strerror}")


def parse_log_line(path, number, line):
    fields = line.split("\t")
    if len(fields) != 5 or not fields[3]:
        raise CostError(f"{path}:{number}: expected 5 tab-separated fields "
                        f"(start, end, mtime, output, command hash), found {len(fields)}")
    try:
        start, end, _ = (int(field) for field in fields[:3])
    except ValueError:
        raise CostError(f"{path}:{number}: start, end and mtime must be whole numbers: {line!r}")
    if end < start:
        raise CostError(f"{path}:{number}: the step ends ({end} ms) before it starts ({start} ms)")
    return fields[3], (start, end, fields[4])


def read_log(path):
    """{output: (start_ms, end_ms, command_hash)}, the last entry of each output."""
    text = read_text(path, "the ninja log")
    lines = text.split("\n")
    if lines[0] != LOG_HEADER:
        raise CostError(f"{path}: the first line is {lines[0][:40]!r}, expected {LOG_HEADER!r}")
    if lines[-1] != "":
        raise CostError(f"{path}: the last line has no line end; the log was cut short "
                        "(a build that is still running writes it in blocks: read it when the build is over)")
    entries = {}
    for number, line in enumerate(lines[1:-1], 2):
        output, entry = parse_log_line(path, number, line)
        entries.pop(output, None)
        entries[output] = entry
    if not entries:
        raise CostError(f"{path}: the log holds no build steps")
    return entries


def linker_outputs(path):
    """The explicit outputs of build.ninja's link steps (rules named *_LINKER*)."""
    found = set()
    for line in read_text(path, "the build file").splitlines():
        if not line.startswith("build "):
            continue
        tokens = NINJA_TOKEN_RE.findall(line[len("build "):])
        if ":" not in tokens:
            continue
        colon = tokens.index(":")
        if colon + 1 < len(tokens) and "_LINKER" in tokens[colon + 1]:
            explicit = tokens[:tokens.index("|")] if "|" in tokens[:colon] else tokens[:colon]
            found.update(re.sub(r"\$(.)", r"\1", token) for token in explicit)
    return found


def group_steps(entries):
    """One Step per ninja step: the outputs that share their times and command hash."""
    groups = {}
    for output, entry in entries.items():
        groups.setdefault(entry, []).append(output)
    return [Step(outputs, (entry[1] - entry[0]) / 1000.0) for entry, outputs in groups.items()]


def top_folder(folder):
    parts = [part for part in folder.split("/") if part]
    if not parts:
        return "(root)"
    if parts[0] in KIT_TOPS and len(parts) > 1:
        return "/".join(parts[:2])
    return parts[0]


def count_lines(path):
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as error:
        raise CostError(f"cannot read {path}: {error.strerror}")
    return data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)


class Sources:
    """Finds an object's source under the root, its area and its line count."""

    def __init__(self, root, areas_file):
        self.root = root
        self.areas, order = check_layers.parse_areas(areas_file)
        self.tree = check_layers.Tree(root, order)

    def project_source(self, joined):
        """The source's path relative to the root when the file is the project's own, else None."""
        if joined.startswith("../") or os.path.isabs(joined):
            return None
        return joined if os.path.isfile(os.path.join(self.root, joined)) else None

    def area(self, target, subdir, source):
        if source is not None:
            owner, _ = self.tree.area_of(source)
            return owner.name if owner else top_folder(os.path.dirname(source))
        if target in self.areas:
            return target
        return top_folder(subdir) if subdir else target

    def kind(self, target, subdir, joined):
        if target.endswith("_tests") or target in TEST_SUPPORT_AREAS:
            return TESTS
        if target in self.areas:
            return ENGINE
        # A kit's, a library's or a tool's own objects; not a benchmark's copy of a tool's source.
        if subdir.split("/")[0] in KIT_TOPS and joined.split("/")[0] in KIT_TOPS:
            return ENGINE
        return OTHER

    def describe(self, step, match):
        subdir, target = match.group("subdir") or "", match.group("target")
        relative = "/".join(".." if part == "__" else part for part in match.group("source").split("/"))
        joined = os.path.normpath(os.path.join(subdir, relative)).replace(os.sep, "/")
        source = self.project_source(joined)
        step.kind = self.kind(target, subdir, joined)
        step.area = self.area(target, subdir, source)
        step.lines = count_lines(os.path.join(self.root, source)) if source else 0


def classify(steps, links, sources):
    for step in steps:
        linked = [output for output in step.outputs if output in links]
        match = next(filter(None, (OBJECT_RE.match(output) for output in step.outputs)), None)
        if linked:
            step.kind, step.name = LINKS, linked[0]
        elif match:
            step.name = match.group(0)
            sources.describe(step, match)
    objects = [step for step in steps if step.kind in OBJECT_KINDS]
    if objects and not any(step.lines for step in objects):
        raise CostError(f"no object's source is under {sources.root}; is it the tree this build was made from?")


def scale_steps(steps, cpu_total):
    measured = sum(step.seconds for step in steps)
    if cpu_total is None:
        return None
    if measured == 0:
        raise CostError("the steps of the log add up to 0 s; there is nothing to scale to --cpu-total")
    factor = cpu_total / measured
    for step in steps:
        step.seconds *= factor
    return {"cpu_total_seconds": cpu_total, "step_seconds": measured, "factor": factor}


def by_kind(steps):
    table = {kind: {"seconds": 0.0, "steps": 0} for kind in KINDS}
    for step in steps:
        table[step.kind]["seconds"] += step.seconds
        table[step.kind]["steps"] += 1
    return table


def by_area(steps):
    table = {}
    for step in steps:
        if step.kind not in OBJECT_KINDS:
            continue
        row = table.setdefault(step.area, {"area": step.area, "seconds": 0.0, "objects": 0,
                                           "test_seconds": 0.0, "test_objects": 0})
        row["seconds"] += step.seconds
        row["objects"] += 1
        if step.kind == TESTS:
            row["test_seconds"] += step.seconds
            row["test_objects"] += 1
    return sorted(table.values(), key=lambda row: (-row["seconds"], row["area"]))


def line_row(chosen):
    seconds, lines = sum(s.seconds for s in chosen), sum(s.lines for s in chosen)
    return {"seconds": seconds, "objects": len(chosen), "lines": lines,
            "seconds_per_1000_lines": seconds * 1000.0 / lines if lines else None}


def per_lines(steps):
    """Object seconds per 1,000 compiled lines by kind; the objects without lines apart."""
    objects = [step for step in steps if step.kind in OBJECT_KINDS]
    groups = {kind: [s for s in objects if s.kind == kind and s.lines] for kind in OBJECT_KINDS}
    groups["without lines"] = [s for s in objects if not s.lines]
    return {name: line_row(chosen) for name, chosen in groups.items()}


def projection(kinds, lines_table):
    """A clean build at GROWTH times today's lines at today's per-line rates: the objects of the
    project's own sources and the links grow by the factor, the rest stays as it is."""
    grown = GROWTH * (sum(lines_table[kind]["seconds"] for kind in OBJECT_KINDS) + kinds[LINKS]["seconds"])
    cpu = grown + lines_table["without lines"]["seconds"] + kinds[CUSTOM]["seconds"]
    today = sum(row["seconds"] for row in kinds.values())
    return {"factor": GROWTH, "today_cpu_minutes": today / 60.0, "cpu_minutes": cpu / 60.0,
            "today_wall_minutes": {str(p): today / 60.0 / p for p in PROCESSORS},
            "wall_minutes": {str(p): cpu / 60.0 / p for p in PROCESSORS}}


def slowest(steps, kinds, top):
    chosen = sorted((s for s in steps if s.kind in kinds), key=lambda s: (-s.seconds, s.name))[:top]
    return [{"seconds": step.seconds, "output": step.name} for step in chosen]


def build_report(build_dir, log_path, entries, steps, scale, top):
    kinds = by_kind(steps)
    lines_table = per_lines(steps)
    starts = [entry[0] for entry in entries.values()]
    ends = [entry[1] for entry in entries.values()]
    return {
        "build_dir": build_dir, "log": log_path, "steps": len(steps),
        "wall_span_seconds": (max(ends) - min(starts)) / 1000.0, "scale": scale,
        "kinds": kinds, "areas": by_area(steps), "per_1000_lines": lines_table,
        "projection": projection(kinds, lines_table), "top": top,
        "slowest_units": slowest(steps, OBJECT_KINDS, top), "slowest_links": slowest(steps, (LINKS,), top),
    }


def format_header(report):
    out = [f"Build cost of {report['build_dir']} ({report['steps']} steps, "
           f"wall span of the log {report['wall_span_seconds']:.1f} s)",
           "Figures are ninja step durations (end - start, the last entry of each output); in a -jN",
           "build on N otherwise idle processors they approximate CPU time."]
    scale = report["scale"]
    if scale:
        out.append(f"Scaled by {scale['factor']:.3f} so that they add up to the measured CPU total of "
                   f"{scale['cpu_total_seconds']:.1f} s (the steps summed to {scale['step_seconds']:.1f} s).")
    else:
        out.append("Not scaled: --cpu-total SECONDS (the build's user+system CPU) scales them to a measurement.")
    return out


def format_kinds(report):
    kinds = report["kinds"]
    total = sum(row["seconds"] for row in kinds.values())
    out = ["", "Seconds by kind", f"  {'kind':<16} {'seconds':>9} {'share':>6} {'steps':>6}"]
    for kind, row in kinds.items():
        share = row["seconds"] * 100.0 / total if total else 0.0
        out.append(f"  {kind:<16} {row['seconds']:9.1f} {share:5.1f}% {row['steps']:6d}")
    out.append(f"  {'total':<16} {total:9.1f} {100.0:5.1f}% {sum(r['steps'] for r in kinds.values()):6d}")
    out.append("  (a test program's link step runs its post-build test listing too: one ninja step)")
    return out


def format_areas(report):
    out = ["", "Object seconds by area",
           f"  {'area':<30} {'seconds':>9} {'objects':>8} {'of which tests':>15}"]
    for row in report["areas"]:
        tests = f"{row['test_seconds']:.1f} s / {row['test_objects']}" if row["test_objects"] else "-"
        out.append(f"  {row['area']:<30} {row['seconds']:9.1f} {row['objects']:8d} {tests:>15}")
    return out


def format_lines(report):
    table = report["per_1000_lines"]
    out = ["", "Seconds per 1,000 lines",
           f"  {'objects':<16} {'seconds':>9} {'objects':>8} {'lines':>8} {'s/1,000 lines':>14}"]
    for kind in OBJECT_KINDS:
        row = table[kind]
        rate = f"{row['seconds_per_1000_lines']:.2f}" if row["lines"] else "-"
        out.append(f"  {kind:<16} {row['seconds']:9.1f} {row['objects']:8d} {row['lines']:8d} {rate:>14}")
    rest = table["without lines"]
    out += ["  Lines: the lines of the project's own compiled .cpp/.c files (found under the root) only;",
            "  the headers they include are not counted separately, so their cost is in the rates. A file",
            "  compiled into several programs counts once for each.",
            f"  Objects whose source is generated or outside the root ({rest['objects']}, "
            f"{rest['seconds']:.1f} s) have no lines and stay out of the rates."]
    return out


def format_projection(report):
    proj = report["projection"]
    walls = ", ".join(f"{proj['wall_minutes'][str(p)]:.1f} min on {p}" for p in PROCESSORS)
    today = ", ".join(f"{proj['today_wall_minutes'][str(p)]:.1f} min on {p}" for p in PROCESSORS)
    return ["", f"A clean build at {proj['factor']}x today's lines",
            f"  today: {proj['today_cpu_minutes']:.1f} CPU minutes; wall {today} processors",
            f"  at {proj['factor']}x: {proj['cpu_minutes']:.1f} CPU minutes; wall {walls} processors",
            f"  (objects of the project's own sources at today's per-line rates and links, both {proj['factor']}x,",
            "  the link cost scaled by the same factor as a rough bound; objects without lines and custom",
            "  steps as today. Wall = CPU spread evenly over the processors, a lower bound.)"]


def format_slowest(title, rows):
    out = ["", title]
    out += [f"  {row['seconds']:8.1f}  {row['output']}" for row in rows] or ["  (none)"]
    return out


def format_report(report):
    out = format_header(report) + format_kinds(report) + format_areas(report)
    out += format_lines(report) + format_projection(report)
    out += format_slowest(f"The {report['top']} slowest units (seconds, output)", report["slowest_units"])
    out += format_slowest(f"The {report['top']} slowest links (seconds, output)", report["slowest_links"])
    return "\n".join(out)


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Where a build's processor time goes, from its ninja log.")
    parser.add_argument("build_dir", help="the build folder (holding .ninja_log and build.ninja)")
    parser.add_argument("--root", default=os.path.dirname(HERE), help="the source root (default: this repository)")
    parser.add_argument("--areas", help="the area list (default: <root>/cmake/Areas.cmake)")
    parser.add_argument("--cpu-total", type=float, metavar="SECONDS",
                        help="the build's measured user+system CPU seconds; every figure is scaled to add up to it")
    parser.add_argument("--top", type=int, default=20, help="how many of the slowest units and links (default 20)")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = parser.parse_args(argv)
    if args.cpu_total is not None and not args.cpu_total > 0:
        parser.error("--cpu-total must be a positive number of seconds")
    if args.top < 0:
        parser.error("--top must not be negative")
    return args


def run(args):
    root = os.path.abspath(args.root)
    log_path = os.path.join(args.build_dir, ".ninja_log")
    entries = read_log(log_path)
    links = linker_outputs(os.path.join(args.build_dir, "build.ninja"))
    sources = Sources(root, args.areas or os.path.join(root, "cmake", "Areas.cmake"))
    steps = group_steps(entries)
    classify(steps, links, sources)
    scale = scale_steps(steps, args.cpu_total)
    return build_report(args.build_dir, log_path, entries, steps, scale, args.top)


def main(argv):
    args = parse_args(argv)
    try:
        report = run(args)
    except (CostError, check_layers.CheckError) as error:
        print(f"build-cost: {error}", file=sys.stderr)
        return 2
    try:
        print(json.dumps(report, indent=2) if args.json else format_report(report))
    except BrokenPipeError:
        # The reader stopped early (a pager, head); nothing is left to say.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
