#!/usr/bin/env python3
"""Tests of build-cost.py on a scratch tree (two areas, a tool, a benchmark, sources of known line
counts) and a synthetic ninja log: the kinds, the areas (a Tests/ object in its folder's area), the
last entry of a repeated output, the outputs of one step counted once, --cpu-total scaling, the
per-line rates and the projection, and a log or tree it cannot read failing with a message and
exit status 2."""

import importlib.util
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "build-cost.py")
SPEC = importlib.util.spec_from_file_location("build_cost", SCRIPT)
build_cost = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(build_cost)

AREAS = """
# engine_area(Ignored DIRS Nowhere) in a comment is not read
engine_area(Base DIRS Runtime/Base)
engine_area(Top
    DIRS Runtime/Top
    DEPS Base)
"""

# path: line count (T.cpp ends without a line end; its last line still counts).
SOURCES = {
    "Runtime/Base/A.cpp": 10,
    "Runtime/Base/B.cpp": 4,
    "Runtime/Base/Tests/ATests.cpp": 6,
    "Runtime/Top/T.cpp": 20,
    "Tools/Dump/Dump.cpp": 5,
    "Benchmarks/bench_x.cpp": 3,
}

BUILD_NINJA = """ninja_required_version = 1.5
include CMakeFiles/rules.ninja
build CMakeFiles/Base.dir/Runtime/Base/A.cpp.o: CXX_COMPILER__Base_Debug /src/Runtime/Base/A.cpp
build Base_tests Base_tests[1]_tests.cmake | ${cmake_ninja_workdir}Base_tests[1]_tests.cmake: \
CXX_EXECUTABLE_LINKER__Base_tests_Debug CMakeFiles/Base.dir/Runtime/Base/A.cpp.o
build Tools/dump: CXX_EXECUTABLE_LINKER__dump_Debug Tools/CMakeFiles/dump.dir/Dump/Dump.cpp.o
build libKit$ one.a: CXX_STATIC_LIBRARY_LINKER__Kit_Debug kit.o
build build.ninja: RERUN_CMAKE | CMakeLists.txt
"""


def log_lines(build_dir):
    """(start ms, end ms, output, hash); A.cpp.o is built twice, the second time in 3 s."""
    return [
        (0, 9000, "CMakeFiles/Base.dir/Runtime/Base/A.cpp.o", "a1"),
        (0, 2000, "CMakeFiles/Base.dir/Runtime/Base/B.cpp.o", "b2"),
        (0, 5000, "CMakeFiles/Top.dir/Runtime/Top/T.cpp.o", "c3"),
        (0, 4000, "CMakeFiles/Base_tests.dir/Runtime/Base/Tests/ATests.cpp.o", "d4"),
        (0, 1000, "Tools/CMakeFiles/dump.dir/Dump/Dump.cpp.o", "e5"),
        # A source of the Top area generated in the build folder.
        (0, 1000, "CMakeFiles/Top.dir/CMakeFiles/Top.dir/Generated/batch_0.cpp.o", "f6"),
        (0, 500, "Benchmarks/CMakeFiles/bench_x.dir/bench_x.cpp.o", "a7"),
        (0, 500, "CMakeFiles/Top.dir/cmake_pch.hxx.gch", "b8"),
        (0, 500, "build.ninja", "c9"),
        (10000, 13000, "CMakeFiles/Base.dir/Runtime/Base/A.cpp.o", "a1"),
        # One link step, three outputs (the program and its test listing, twice named).
        (13000, 15000, "Base_tests", "d10"),
        (13000, 15000, "Base_tests[1]_tests.cmake", "d10"),
        (13000, 15000, os.path.join(build_dir, "Base_tests[1]_tests.cmake"), "d10"),
        (13000, 14500, "Tools/dump", "e11"),
        (15000, 15500, "libKit one.a", "f12"),
    ]


def log_text(build_dir):
    rows = [f"{start}\t{end}\t{start + 1}\t{output}\t{digest}" for start, end, output, digest in log_lines(build_dir)]
    return "# ninja log v5\n" + "\n".join(rows) + "\n"


class BuildCostTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="build-cost-")
        self.build = os.path.join(self.root, "build")
        self.write("cmake/Areas.cmake", AREAS)
        for path, count in SOURCES.items():
            text = "".join(f"int line{n};\n" for n in range(count))
            self.write(path, text.rstrip("\n") if path.endswith("T.cpp") else text)
        self.write("build/build.ninja", BUILD_NINJA)
        self.write("build/.ninja_log", log_text(self.build))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write(text)

    def report(self, *extra):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            code = build_cost.main([self.build, "--root", self.root, *extra])
        self.assertEqual(code, 0, err.getvalue())
        return out.getvalue()

    def figures(self, *extra):
        return json.loads(self.report("--json", *extra))

    def assertSeconds(self, table, expected):
        for key, seconds in expected.items():
            with self.subTest(key=key):
                self.assertAlmostEqual(table[key]["seconds"], seconds, places=6)

    def test_kinds_count_each_step_once_and_the_last_entry_of_an_output(self):
        figures = self.figures()
        # A.cpp.o counts 3 s (its last entry), not 9 s; the link's three outputs are one 2 s step.
        self.assertSeconds(figures["kinds"], {"engine objects": 12.0, "test objects": 4.0,
                                              "other objects": 0.5, "links": 4.0, "custom steps": 1.0})
        self.assertEqual({kind: row["steps"] for kind, row in figures["kinds"].items()},
                         {"engine objects": 5, "test objects": 1, "other objects": 1, "links": 3,
                          "custom steps": 2})
        self.assertEqual(figures["steps"], 12)
        self.assertAlmostEqual(figures["wall_span_seconds"], 15.5)
        self.assertIsNone(figures["scale"])

    def test_objects_go_to_the_area_holding_their_folder(self):
        areas = {row["area"]: row for row in self.figures()["areas"]}
        expected = {
            # A test in Runtime/Base/Tests belongs to Base.
            "Base": (9.0, 3, 4.0, 1),
            # The generated source goes to its target's area.
            "Top": (6.0, 2, 0.0, 0),
            # Sources outside the areas go under their top folder.
            "Tools/Dump": (1.0, 1, 0.0, 0),
            "Benchmarks": (0.5, 1, 0.0, 0),
        }
        self.assertEqual(set(areas), set(expected))
        for name, (seconds, objects, test_seconds, test_objects) in expected.items():
            with self.subTest(area=name):
                row = areas[name]
                self.assertAlmostEqual(row["seconds"], seconds)
                self.assertEqual(row["objects"], objects)
                self.assertAlmostEqual(row["test_seconds"], test_seconds)
                self.assertEqual(row["test_objects"], test_objects)

    def test_per_line_rates_and_projection(self):
        figures = self.figures()
        lines = figures["per_1000_lines"]
        cases = [
            # kind, seconds, objects, lines (A 10 + B 4 + T 20 + Dump 5 for the engine)
            ("engine objects", 11.0, 4, 39),
            ("test objects", 4.0, 1, 6),
            ("other objects", 0.5, 1, 3),
        ]
        for kind, seconds, objects, count in cases:
            with self.subTest(kind=kind):
                row = lines[kind]
                self.assertEqual((row["objects"], row["lines"]), (objects, count))
                self.assertAlmostEqual(row["seconds_per_1000_lines"], seconds * 1000.0 / count)
        self.assertEqual((lines["without lines"]["objects"], lines["without lines"]["seconds"]), (1, 1.0))
        # 5 x (15.5 s of lined objects + 4 s of links) + 1 s generated object + 1 s custom steps.
        projection = figures["projection"]
        self.assertAlmostEqual(projection["cpu_minutes"], 99.5 / 60.0)
        self.assertAlmostEqual(projection["today_cpu_minutes"], 21.5 / 60.0)
        self.assertAlmostEqual(projection["wall_minutes"]["2"], 99.5 / 120.0)
        self.assertAlmostEqual(projection["wall_minutes"]["8"], 99.5 / 480.0)

    def test_cpu_total_scales_every_figure_and_the_report_says_so(self):
        figures = self.figures("--cpu-total", "43")
        self.assertAlmostEqual(figures["scale"]["factor"], 2.0)
        self.assertSeconds(figures["kinds"], {"engine objects": 24.0, "test objects": 8.0, "links": 8.0})
        self.assertAlmostEqual(sum(row["seconds"] for row in figures["kinds"].values()), 43.0)
        self.assertAlmostEqual(figures["per_1000_lines"]["test objects"]["seconds_per_1000_lines"],
                               8000.0 / 6)
        self.assertEqual(figures["slowest_units"][0],
                         {"seconds": 10.0, "output": "CMakeFiles/Top.dir/Runtime/Top/T.cpp.o"})
        text = self.report("--cpu-total", "43")
        self.assertIn("Scaled by 2.000 so that they add up to the measured CPU total of 43.0 s", text)
        self.assertIn("headers they include are not counted separately", text)

    def test_slowest_units_and_links(self):
        figures = self.figures("--top", "2")
        self.assertEqual([row["output"] for row in figures["slowest_units"]],
                         ["CMakeFiles/Top.dir/Runtime/Top/T.cpp.o",
                          "CMakeFiles/Base_tests.dir/Runtime/Base/Tests/ATests.cpp.o"])
        self.assertEqual([(row["seconds"], row["output"]) for row in figures["slowest_links"]],
                         [(2.0, "Base_tests"), (1.5, "Tools/dump")])
        text = self.report("--top", "2")
        self.assertIn("The 2 slowest links (seconds, output)\n       2.0  Base_tests\n       1.5  Tools/dump", text)

    def test_input_it_cannot_read_fails_with_a_message_and_status_2(self):
        log = log_text(self.build)
        cases = [
            # name, log text, file removed, extra arguments, message
            ("a line of three fields", log + "12\t13\tx\n", None, (), "expected 5 tab-separated fields"),
            ("a start that is no number", log + "a\t13\t0\tout\tff\n", None, (), "must be whole numbers"),
            ("a step ending before its start", log + "20\t10\t0\tout\tff\n", None, (), "before it starts"),
            ("another log version", log.replace("v5", "v4", 1), None, (), "expected '# ninja log v5'"),
            ("a log cut short", log[:-8], None, (), "the log was cut short"),
            ("a log without steps", "# ninja log v5\n", None, (), "holds no build steps"),
            ("no log", log, "build/.ninja_log", (), "cannot read the ninja log"),
            ("no build file", log, "build/build.ninja", (), "cannot read the build file"),
            ("no area list", log, None, ("--areas", os.path.join(self.root, "none.cmake")),
             "cannot read the area list"),
            ("a negative CPU total", log, None, ("--cpu-total", "-1"), "must be a positive number"),
        ]
        for name, text, removed, extra, message in cases:
            with self.subTest(name):
                self.write("build/.ninja_log", text)
                self.write("build/build.ninja", BUILD_NINJA)
                if removed:
                    os.remove(os.path.join(self.root, removed))
                run = subprocess.run([sys.executable, SCRIPT, self.build, "--root", self.root, *extra],
                                     capture_output=True, text=True, check=False)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn(message, run.stderr)
                self.assertNotIn("Traceback", run.stderr)

    def test_a_root_without_the_build_sources_fails(self):
        for path in SOURCES:
            os.remove(os.path.join(self.root, path))
        err = io.StringIO()
        with redirect_stdout(io.StringIO()), redirect_stderr(err):
            code = build_cost.main([self.build, "--root", self.root])
        self.assertEqual(code, 2)
        self.assertIn("no object's source is under", err.getvalue())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=1)
