#!/usr/bin/env python3
"""Tests of header-lines.py on a scratch tree and a synthetic dependency listing: a header counted
once per unit however often it is listed, system and build-folder headers left out, records naming
files that are gone left out and counted, a Tests/ unit kept out of its folder's figures, the median over the units, and a folder with no unit failing with
exit status 2."""

import importlib.util
import os
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("header_lines", os.path.join(HERE, "header-lines.py"))
header_lines = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(header_lines)

# path: line count
FILES = {
    "Runtime/A/One.cpp": 5,
    "Runtime/A/Two.cpp": 5,
    "Runtime/A/Three.cpp": 5,
    "Runtime/A/Four.cpp": 5,
    "Runtime/A/Tests/OneTests.cpp": 5,
    "Runtime/A/Big.h": 100,
    "Runtime/A/Small.h": 10,
    "Runtime/B/Other.h": 7,
}

# As ninja prints it: the compiler's own file first, then the source, then what it pulled in.
DEPS = """\
CMakeFiles/A.dir/Runtime/A/One.cpp.o: #deps 5, deps mtime 1 (VALID)
    /usr/lib/sanitizer_ignorelist.txt
    ../../Runtime/A/One.cpp
    ../../Runtime/A/Big.h
    /usr/include/stdio.h
    ../../Runtime/A/Big.h

CMakeFiles/A.dir/Runtime/A/Two.cpp.o: #deps 3, deps mtime 1 (VALID)
    ../../Runtime/A/Two.cpp
    ../../Runtime/A/Small.h
    Generated/Config.h

CMakeFiles/A.dir/Runtime/A/Three.cpp.o: #deps 4, deps mtime 1 (VALID)
    ../../Runtime/A/Three.cpp
    ../../Runtime/A/Big.h
    ../../Runtime/A/Small.h
    ../../Runtime/B/Other.h

CMakeFiles/A.dir/Runtime/A/Moved.cpp.o: #deps 2, deps mtime 1 (VALID)
    ../../Runtime/A/Moved.cpp
    ../../Runtime/A/Big.h

CMakeFiles/A.dir/Runtime/A/Four.cpp.o: #deps 2, deps mtime 1 (VALID)
    ../../Runtime/A/Four.cpp
    ../../Runtime/A/GoneSince.h

CMakeFiles/A_tests.dir/Runtime/A/Tests/OneTests.cpp.o: #deps 2, deps mtime 1 (VALID)
    ../../Runtime/A/Tests/OneTests.cpp
    ../../Runtime/A/Big.h
"""


class HeaderLinesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, count in FILES.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as handle:
                handle.write("x\n" * count)
        self.build = os.path.join(self.root, "build", "asan")
        os.makedirs(os.path.join(self.build, "Generated"))
        with open(os.path.join(self.build, "Generated", "Config.h"), "w") as handle:
            handle.write("x\n" * 1000)

    def measure(self, folders):
        records = header_lines.parse_deps(DEPS)
        counter = header_lines.LineCounter()
        per_folder, reach, stale = header_lines.measure(records, self.build, self.root, folders, counter)
        return header_lines.build_report(per_folder, reach, stale, self.root, counter, 5)

    def test_sums_medians_and_reach(self):
        report = self.measure(["Runtime/A"])
        row = report["folders"][0]
        # One: Big once (100); Two: Small (10), the generated header left out; Three: 100+10+7.
        self.assertEqual((row["units"], row["median"], row["max"]), (3, 100, 117))
        reach = {entry["header"]: entry["units"] for entry in report["headers"]}
        self.assertEqual(reach, {"Runtime/A/Big.h": 2, "Runtime/A/Small.h": 2, "Runtime/B/Other.h": 1})
        # Moved.cpp and the header Four.cpp once included are gone: stale records, left out.
        self.assertEqual(report["stale"], 2)

    def test_tests_folder_is_a_folder_of_its_own(self):
        report = self.measure(["Runtime/A/Tests"])
        self.assertEqual(report["folders"][0]["median"], 100)

    def test_folder_without_units_fails(self):
        with self.assertRaises(header_lines.HeaderLinesError):
            self.measure(["Runtime/B"])
        self.assertEqual(header_lines.main([os.path.join(self.root, "nowhere"), "Runtime/A"]), 2)

    def test_unreadable_listing_fails(self):
        with self.assertRaises(header_lines.HeaderLinesError):
            header_lines.parse_deps("not a record\n")


if __name__ == "__main__":
    unittest.main()
