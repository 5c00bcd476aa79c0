#!/usr/bin/env python3
"""Tests of check-layers.py on small scratch trees: an allowed tree passes, an include that reaches
above or beside its area fails naming the file, the line and both areas, and a tree the check cannot
read (unreadable file, unresolvable include, a folder no area holds, a bad area list) fails with a
message instead of passing."""

import importlib.util
import io
import os
import shutil
import stat
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "check-layers.py"))
check_layers = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(check_layers)

AREAS = """
# comment with engine_area(Ignored DIRS Nowhere)
engine_area(Base DIRS Runtime/Base LIBS Kit)
engine_area(TestSupport DIRS Tests DEPS Base)
engine_area(Left DIRS Runtime/Left DEPS Base)
engine_area(Right
    DIRS Runtime/Right
    DEPS Base
    TEST_DEPS Top)
engine_area(Top DIRS Runtime/Top DEPS Left Right)
"""

FILES = {
    "cmake/Areas.cmake": AREAS,
    "Runtime/Base/Core.h": "#pragma once\n#include <vector>\n#include \"Kit/Api.h\"\n",
    "Runtime/Base/Core.cpp": "#include \"Runtime/Base/Core.h\"\n#include \"ThirdParty/glue/include/glue.h\"\n",
    "Runtime/Left/Left.h": "#include \"Runtime/Base/Core.h\"\n",
    "Runtime/Right/Right.cpp": "#include \"Right.h\"\n#include \"Runtime/Base/Core.h\"\n",
    "Runtime/Right/Right.h": "#pragma once\n",
    "Runtime/Right/Tests/RightTests.cpp": "#include \"Runtime/Top/Top.h\"\n#include \"Tests/Support.h\"\n",
    "Runtime/Top/Top.h": "#include \"Runtime/Left/Left.h\"\n#include \"Runtime/Right/Right.h\"\n",
    "Tests/Support.h": "#include \"Runtime/Base/Core.h\"\n",
    "External/Kit/include/Kit/Api.h": "#pragma once\n",
    "ThirdParty/glue/include/glue.h": "#pragma once\n",
}


# A platform folder with its seams and one backend, which an engine area stands on.
BACKEND_AREAS = """
engine_area(Host DIRS PlatformDependent/Linux DEPS Base)
engine_area(Headless DIRS PlatformDependent/Linux/Backends/Headless DEPS Host)
engine_area(Engine DIRS Runtime/Engine DEPS Headless Top)
"""
SCREEN_HEADER = "PlatformDependent/Linux/Backends/Headless/Screen.h"
BACKEND_FILES = {
    "PlatformDependent/Linux/Host.h": "#pragma once\n",
    "PlatformDependent/Linux/Backends/Headless/Screen.h": "#include \"PlatformDependent/Linux/Host.h\"\n",
    "Runtime/Engine/Engine.cpp": "#include \"PlatformDependent/Linux/Host.h\"\n",
}


# The graphics device below the engine, as the real area list lays it out: formats under the device
# interface, the threaded client and the renderer services over it, the engine's graphics above all
# three; the device's tests may stand on the engine.
DEVICE_AREAS = """
engine_area(GfxFormats DIRS Runtime/GfxDevice/Formats DEPS Base)
engine_area(GfxDevice DIRS Runtime/GfxDevice DEPS GfxFormats TEST_DEPS Graphics)
engine_area(GfxDeviceThreaded DIRS Runtime/GfxDevice/threaded DEPS GfxDevice)
engine_area(RenderServices DIRS Runtime/GfxDevice/RenderServices DEPS GfxDevice)
engine_area(Graphics DIRS Runtime/Graphics Runtime/Shaders DEPS RenderServices GfxDeviceThreaded)
"""
DEVICE_FILES = {
    "Runtime/GfxDevice/Formats/TextureFormat.h": "#pragma once\n",
    "Runtime/GfxDevice/GfxDevice.h": "#include \"Runtime/GfxDevice/Formats/TextureFormat.h\"\n",
    "Runtime/GfxDevice/threaded/GfxDeviceClient.h": "#include \"Runtime/GfxDevice/GfxDevice.h\"\n",
    "Runtime/GfxDevice/RenderServices/InstancingLayout.h": "#include \"Runtime/GfxDevice/GfxDevice.h\"\n",
    "Runtime/Graphics/Texture.h": "#include \"Runtime/GfxDevice/threaded/GfxDeviceClient.h\"\n",
    "Runtime/Shaders/ShaderPropertySheet.h": "#include \"Runtime/GfxDevice/GfxDevice.h\"\n",
}


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers-")
        for path, text in FILES.items():
            self.write(path, text)

    def tearDown(self):
        for current, dirs, files in os.walk(self.root):
            for name in dirs + files:
                os.chmod(os.path.join(current, name), stat.S_IRWXU)
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write(text)

    def run_check(self, *extra):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            code = check_layers.main(["--root", self.root, *extra])
        return code, out.getvalue(), err.getvalue()

    def assert_verdict(self, found):
        """The tree passes when found is None; else the check fails with every text of found in its
        report."""
        code, out, err = self.run_check()
        if found is None:
            self.assertEqual(code, 0, out + err)
            return
        self.assertEqual(code, 1, out + err)
        for text in found:
            self.assertIn(text, out)
        self.assertIn("reach an area above or beside", err)

    def test_allowed_tree_passes(self):
        code, out, err = self.run_check()
        self.assertEqual(code, 0, out + err)
        self.assertIn("every include stays on its floor", out)

    def test_upward_and_sideways_includes_fail_with_file_line_and_areas(self):
        cases = [
            ("Runtime/Base/Core.cpp", "#include \"Runtime/Left/Left.h\"\n", "Runtime/Base/Core.cpp:1:",
             "area Base includes area Left, which is above it"),
            ("Runtime/Left/Left.h", "#pragma once\n\n#include \"Runtime/Right/Right.h\"\n",
             "Runtime/Left/Left.h:3:", "area Left includes area Right, which is beside it"),
            # TEST_DEPS and the test support are for tests only.
            ("Runtime/Right/Right.h", "#include \"Runtime/Top/Top.h\"\n", "Runtime/Right/Right.h:1:",
             "area Right includes area Top, which is above it"),
            ("Runtime/Left/Left.h", "#include \"Tests/Support.h\"\n", "Runtime/Left/Left.h:1:",
             "area Left includes area TestSupport, which is beside it"),
            # A test may use its own TEST_DEPS, not another area's.
            ("Runtime/Left/Tests/LeftTests.cpp", "#include \"Runtime/Top/Top.h\"\n",
             "Runtime/Left/Tests/LeftTests.cpp:1:", "area Left includes area Top, which is above it"),
            # A kit only where the area (or one below it) links it.
            ("Tests/Support.h", "#include \"Kit/Api.h\"\n", None, None),
            ("Runtime/Left/Left.h", "#include \"External/Kit/include/Kit/Api.h\"\n", None, None),
        ]
        for path, text, where, message in cases:
            with self.subTest(path=path, text=text):
                original = FILES.get(path)
                self.write(path, text)
                self.assert_verdict(None if where is None else (where, message))
                if original is None:
                    os.remove(os.path.join(self.root, path))
                else:
                    self.write(path, original)

    def test_backend_headers_only_from_inside_platform_dependent(self):
        self.write("cmake/Areas.cmake", AREAS + BACKEND_AREAS)
        for path, text in BACKEND_FILES.items():
            self.write(path, text)
        include = f"#include \"{SCREEN_HEADER}\"\n"
        # Each case: the files it adds, and where the failure is reported (None: the tree passes).
        cases = [
            # Allowed by the area list (Engine stands on the backend's area), refused by the rule.
            ({"Runtime/Engine/Engine.h": include}, "Runtime/Engine/Engine.h:1:"),
            ({"Runtime/Engine/Tests/EngineTests.cpp": include}, "Runtime/Engine/Tests/EngineTests.cpp:1:"),
            # Outside every area: a program's main.
            ({"Player/main.cpp": "#include <cstdio>\n\n" + include}, "Player/main.cpp:3:"),
            # Build trees and hidden folders are not read.
            ({"build/asan/CMakeCache.txt": "", "build/asan/gen.cpp": include}, None),
            ({".cache/old.cpp": include}, None),
            # Inside PlatformDependent the backend and its tests may use it.
            ({"PlatformDependent/Linux/Backends/Headless/Screen.cpp": include}, None),
            ({"PlatformDependent/Linux/Backends/Headless/Tests/ScreenTests.cpp": include}, None),
            # The seams are for everyone.
            ({"Player/main.cpp": "#include \"PlatformDependent/Linux/Host.h\"\n"}, None),
        ]
        for files, where in cases:
            with self.subTest(files=sorted(files)):
                for path, text in files.items():
                    self.write(path, text)
                backend = " includes the host backend header " + SCREEN_HEADER
                seams = "seams of PlatformDependent/Linux"
                self.assert_verdict(None if where is None else (where + backend, seams))
                for path in files:
                    os.remove(os.path.join(self.root, path))

    def test_device_interface_includes_nothing_of_the_engine(self):
        self.write("cmake/Areas.cmake", AREAS + DEVICE_AREAS)
        for path, text in DEVICE_FILES.items():
            self.write(path, text)
        self.assert_verdict(None)
        # Each case: a unit added to the device's folders and where it fails (None: the tree passes).
        cases = [
            ("Runtime/GfxDevice/GfxDeviceSetup.cpp", "#include \"Runtime/Graphics/Texture.h\"\n",
             "Runtime/GfxDevice/GfxDeviceSetup.cpp:1:", "area GfxDevice includes area Graphics, which is above it"),
            ("Runtime/GfxDevice/GfxDeviceTypes.h", "#pragma once\n#include \"Runtime/Shaders/ShaderPropertySheet.h\"\n",
             "Runtime/GfxDevice/GfxDeviceTypes.h:2:", "area GfxDevice includes area Graphics, which is above it"),
            # The interface reaches the client and the services only through its seams.
            ("Runtime/GfxDevice/GfxDevice.cpp", "#include \"Runtime/GfxDevice/threaded/GfxDeviceClient.h\"\n",
             "Runtime/GfxDevice/GfxDevice.cpp:1:",
             "area GfxDevice includes area GfxDeviceThreaded, which is above it"),
            ("Runtime/GfxDevice/threaded/GfxDeviceWorker.cpp",
             "#include \"Runtime/GfxDevice/RenderServices/InstancingLayout.h\"\n",
             "Runtime/GfxDevice/threaded/GfxDeviceWorker.cpp:1:",
             "area GfxDeviceThreaded includes area RenderServices, which is beside it"),
            ("Runtime/GfxDevice/Formats/ImageBlit.cpp", "#include \"Runtime/GfxDevice/GfxDevice.h\"\n",
             "Runtime/GfxDevice/Formats/ImageBlit.cpp:1:", "area GfxFormats includes area GfxDevice, which is above it"),
            # The device's tests may drive it with the engine's objects.
            ("Runtime/GfxDevice/Tests/GfxDeviceTests.cpp", "#include \"Runtime/Graphics/Texture.h\"\n", None, None),
        ]
        for path, text, where, message in cases:
            with self.subTest(path=path):
                self.write(path, text)
                self.assert_verdict(None if where is None else (where, message))
                os.remove(os.path.join(self.root, path))

    def test_member_tables_are_read_and_the_bindings_floor_stands_on_them(self):
        # A managed class's table (a .inc read in several modes) is a source like any other: the
        # bindings above may read it, and its own includes are held to its area.
        self.write("Runtime/Left/Thing.members.inc", "#include \"Runtime/Base/Core.h\"\n")
        self.write("Runtime/Top/ThingBindings.cpp",
                   "#define ENTRIES\n#include \"Runtime/Left/Thing.members.inc\"\n")
        self.assert_verdict(None)
        self.write("Runtime/Left/Thing.members.inc", "#include \"Runtime/Top/Top.h\"\n")
        self.assert_verdict(["Runtime/Left/Thing.members.inc:1:", "area Left includes area Top, which is above it"])
        # The engine never reads a table's bindings side.
        self.write("Runtime/Left/Thing.members.inc", "#pragma once\n")
        self.write("Runtime/Right/Engine.cpp", "#include \"Runtime/Top/ThingBindings.cpp\"\n")
        self.assert_verdict(["Runtime/Right/Engine.cpp:1:", "area Right includes area Top, which is above it"])

    def test_kit_outside_the_areas_that_link_it_fails(self):
        self.write("cmake/Areas.cmake", AREAS.replace(" LIBS Kit", ""))
        code, out, _ = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("Runtime/Base/Core.h:3: area Base includes kit Kit", out)

    def test_a_test_reaches_the_kits_of_its_test_areas_and_code_does_not(self):
        # Gear links Kit2; Side stands on Base only and takes Gear as a test area.
        self.write("cmake/Areas.cmake", AREAS + "engine_area(Gear DIRS Runtime/Gear DEPS Base LIBS Kit2)\n"
                   "engine_area(Side DIRS Runtime/Side DEPS Base TEST_DEPS Gear)\n")
        self.write("External/Kit2/include/Kit2/Api.h", "#pragma once\n")
        self.write("Runtime/Gear/Gear.h", "#include \"Kit2/Api.h\"\n")
        self.write("Runtime/Side/Tests/SideTests.cpp", "#include \"Kit2/Api.h\"\n")
        self.assert_verdict(None)
        self.write("Runtime/Side/Side.cpp", "#include \"Kit2/Api.h\"\n")
        self.assert_verdict(("Runtime/Side/Side.cpp:1: area Side includes kit Kit2",))

    def test_conditions_the_check_cannot_read_fail_with_a_message(self):
        cases = [
            ("unresolvable include", "Runtime/Left/Left.h", "#include \"Runtime/Left/Missing.h\"\n",
             "Runtime/Left/Left.h:1: cannot resolve #include \"Runtime/Left/Missing.h\""),
            ("folder no area holds", "Runtime/Orphan/Orphan.cpp", "int x;\n",
             "folders of sources that no area"),
            ("game folder no area holds", "Game/Screens/Menu.cpp", "int x;\n",
             "folders of sources that no area"),
            ("undeclared dependency", "cmake/Areas.cmake", AREAS.replace("DEPS Left Right", "DEPS Left Later"),
             "stands on Later, which is not declared before it"),
            ("dependency declared after", "cmake/Areas.cmake",
             "engine_area(Base DIRS Runtime/Base DEPS Top)\n" + AREAS.replace("engine_area(Base DIRS Runtime/Base LIBS Kit)", ""),
             "stands on Top, which is not declared before it"),
            ("missing folder", "cmake/Areas.cmake", AREAS + "engine_area(Ghost DIRS Runtime/Ghost DEPS Base)\n",
             "names folder Runtime/Ghost, which does not exist"),
            ("empty area list", "cmake/Areas.cmake", "# nothing here\n", "no engine_area() found"),
            ("text that is not UTF-8", "Runtime/Top/Top.cpp", "\udcff", "cannot read"),
        ]
        for name, path, text, message in cases:
            with self.subTest(name):
                original = FILES.get(path)
                full = os.path.join(self.root, path)
                if text == "\udcff":
                    with open(full, "wb") as handle:
                        handle.write(b"#include \"x.h\" \xff\xfe\n")
                else:
                    self.write(path, text)
                code, out, err = self.run_check()
                self.assertEqual(code, 2, out + err)
                self.assertIn(message, err)
                if original is None:
                    os.remove(full)
                else:
                    self.write(path, original)

    def test_unreadable_file_and_missing_area_list_fail(self):
        if os.geteuid() != 0:
            path = os.path.join(self.root, "Runtime/Top/Top.h")
            os.chmod(path, 0)
            code, _, err = self.run_check()
            self.assertEqual(code, 2)
            self.assertIn("cannot read", err)
            os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
        code, _, err = self.run_check("--areas", os.path.join(self.root, "nope.cmake"))
        self.assertEqual(code, 2)
        self.assertIn("cannot read the area list", err)

    def test_graph_reports_folder_cycles(self):
        self.write("Runtime/Base/Core.cpp", "#include \"Runtime/Left/Left.h\"\n")
        code, out, _ = self.run_check("--graph")
        self.assertEqual(code, 0)
        self.assertIn("cycle of 2 folders: Runtime/Base, Runtime/Left", out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=1)
