#!/usr/bin/env python3
"""Checks that every quoted include of the engine's areas stays on its own floor.

Sources are .h/.hpp/.inl/.c/.cc/.cpp files and the member tables (.inc) that sources read in several
modes. The areas come from the engine_area(...) calls of cmake/Areas.cmake, the same file the build reads:
each names its folders (DIRS), the areas it stands on (DEPS) and the areas only its tests use
(TEST_DEPS). A source or header directly in an area's folder may include files of its own area and
of the areas below it (DEPS, followed down). A test in <folder>/Tests may also include the TestSupport
area and its TEST_DEPS. Includes in angle brackets are system or package headers and are not read.

A host backend (PlatformDependent/<Platform>/Backends/<Name>) is reached only through the seams of
its platform folder: any file outside PlatformDependent/ (engine, tools, tests, benchmarks) that
includes a backend header fails, whichever area it is in or when it is in none. Build folders (those
holding a CMakeCache.txt) and hidden folders are not read for this rule.

Every quoted include must resolve: next to the including file, from the repository root, or in a
kit's include folder (External/<Kit>/include, ThirdParty/<Lib>/include). ThirdParty is glue for
Debian's code and may be included from anywhere; a kit's headers only from an area that links the
kit (its folder name in the LIBS of the area or one below it).

Exit status: 0 when every include is allowed; 1 with one line per offending include (file, line,
both areas); 2 when the check itself cannot run (an unreadable file, an unresolvable include, a
folder of sources that no area holds, a malformed area list).

  check-layers.py [--root DIR] [--areas FILE]   check the tree
  check-layers.py --graph [--root DIR]          print the folder-level include graph and its cycles
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".inc", ".c", ".cc", ".cpp")
# Top-level folders whose sub-folders are areas' folders; every folder of sources under them must
# belong to an area.
ENGINE_ROOTS = ("Runtime", "PlatformDependent", "Modules", "Classes", "Game")
# The area every test program links.
TEST_SUPPORT_AREA = "TestSupport"

BACKEND_RE = re.compile(r"^PlatformDependent/[^/]+/Backends/")

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
AREA_CALL_RE = re.compile(r"\bengine_area\s*\(([^)]*)\)", re.S)
KEYWORDS = ("DIRS", "DEPS", "LIBS", "TEST_DEPS", "TEST_LIBS")


class CheckError(Exception):
    """A condition that stops the check: the tree or the list cannot be read as given."""


class Area:
    def __init__(self, name, index):
        self.name = name
        self.index = index
        self.dirs = []
        self.deps = []
        self.libs = []
        self.test_deps = []
        self.closure = set()
        self.kits = set()


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def parse_areas(path):
    try:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
    except OSError as error:
        raise CheckError(f"cannot read the area list {path}: {error.strerror}")
    areas = {}
    order = []
    for match in AREA_CALL_RE.finditer(strip_cmake_comments(text)):
        words = match.group(1).split()
        if not words:
            raise CheckError(f"{path}: engine_area() without a name")
        area = Area(words[0], len(order))
        if area.name in areas:
            raise CheckError(f"{path}: area {area.name} is declared twice")
        section = None
        for word in words[1:]:
            if word in KEYWORDS:
                section = word
            elif section is None:
                raise CheckError(f"{path}: area {area.name}: '{word}' before DIRS/DEPS/LIBS")
            elif section == "DIRS":
                area.dirs.append(word.strip("/"))
            elif section == "DEPS":
                area.deps.append(word)
            elif section == "LIBS":
                area.libs.append(word)
            elif section == "TEST_DEPS":
                area.test_deps.append(word)
        for dep in area.deps:
            if dep not in areas:
                raise CheckError(f"{path}: area {area.name} stands on {dep}, which is not declared before it")
        area.closure = {area.name}
        area.kits = {lib.split("::")[-1] for lib in area.libs}
        for dep in area.deps:
            area.closure |= areas[dep].closure
            area.kits |= areas[dep].kits
        areas[area.name] = area
        order.append(area)
    if not order:
        raise CheckError(f"{path}: no engine_area() found")
    for area in order:
        for dep in area.test_deps:
            if dep not in areas:
                raise CheckError(f"{path}: area {area.name}: TEST_DEPS names unknown area {dep}")
    return areas, order


def list_sources(folder):
    try:
        names = sorted(os.listdir(folder))
    except OSError as error:
        raise CheckError(f"cannot list {folder}: {error.strerror}")
    return [n for n in names if n.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(folder, n))]


def read_includes(path):
    try:
        with open(path, encoding="utf-8", errors="strict") as handle:
            lines = handle.readlines()
    except (OSError, UnicodeDecodeError) as error:
        reason = error.strerror if isinstance(error, OSError) else "not UTF-8 text"
        raise CheckError(f"cannot read {path}: {reason}")
    for number, line in enumerate(lines, 1):
        match = INCLUDE_RE.match(line)
        if match:
            yield number, match.group(1)


def include_roots(root):
    roots = [root]
    for top in ("External", "ThirdParty"):
        base = os.path.join(root, top)
        if os.path.isdir(base):
            for kit in sorted(os.listdir(base)):
                inc = os.path.join(base, kit, "include")
                if os.path.isdir(inc):
                    roots.append(inc)
    return roots


def resolve(root, roots, including, target):
    candidates = [os.path.join(os.path.dirname(including), target)] + [os.path.join(r, target) for r in roots]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root).replace(os.sep, "/")
    return None


class Tree:
    """Maps repository-relative paths to the area whose folder holds them."""

    def __init__(self, root, order):
        self.root = root
        self.owner = {}
        for area in order:
            for folder in area.dirs:
                if folder in self.owner:
                    raise CheckError(f"folder {folder} is in both {self.owner[folder].name} and {area.name}")
                if not os.path.isdir(os.path.join(root, folder)):
                    raise CheckError(f"area {area.name} names folder {folder}, which does not exist")
                self.owner[folder] = area

    def area_of(self, relpath):
        """(area, is_test) for a file in an area's folder or its Tests folder, else (None, False)."""
        folder = os.path.dirname(relpath)
        if folder in self.owner:
            return self.owner[folder], False
        if os.path.basename(folder) == "Tests" and os.path.dirname(folder) in self.owner:
            return self.owner[os.path.dirname(folder)], True
        return None, False


def unowned_folders(root, tree):
    """Folders of sources under the engine roots that no area holds."""
    missing = []
    for top in ENGINE_ROOTS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for current, dirs, files in os.walk(base):
            dirs.sort()
            rel = os.path.relpath(current, root).replace(os.sep, "/")
            if not any(f.endswith(SOURCE_SUFFIXES) for f in files):
                continue
            area, _ = tree.area_of(rel + "/x.h")
            if area is None:
                missing.append(rel)
    return missing


def allowed_areas(area, is_test, areas):
    allowed = set(area.closure)
    if is_test:
        for extra in area.test_deps + ([TEST_SUPPORT_AREA] if TEST_SUPPORT_AREA in areas else []):
            allowed |= areas[extra].closure
    return allowed


def check(root, areas_file):
    areas, order = parse_areas(areas_file)
    tree = Tree(root, order)
    problems = []
    missing = unowned_folders(root, tree)
    if missing:
        raise CheckError("folders of sources that no area in " + areas_file + " holds: " + ", ".join(missing))
    roots = include_roots(root)
    violations = []
    files = 0
    for area in order:
        for folder in area.dirs:
            for sub, is_test in ((folder, False), (folder + "/Tests", True)):
                full = os.path.join(root, sub)
                if not os.path.isdir(full):
                    continue
                allowed = allowed_areas(area, is_test, areas)
                for name in list_sources(full):
                    files += 1
                    rel = sub + "/" + name
                    for line, target in read_includes(os.path.join(full, name)):
                        resolved = resolve(root, roots, os.path.join(full, name), target)
                        if resolved is None:
                            problems.append(f"{rel}:{line}: cannot resolve #include \"{target}\"")
                            continue
                        verdict = judge(resolved, area, allowed, areas, tree, is_test)
                        if verdict:
                            violations.append(f"{rel}:{line}: {verdict} (#include \"{target}\")")
    if problems:
        raise CheckError("\n".join(problems))
    violations += backend_includes(root, roots)
    return files, violations


def outside_sources(root):
    """Repository-relative paths of the sources outside PlatformDependent/, build trees skipped."""
    for current, dirs, files in os.walk(root):
        rel = os.path.relpath(current, root).replace(os.sep, "/")
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.isfile(os.path.join(current, d, "CMakeCache.txt"))
                         and not (rel == "." and d == "PlatformDependent"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield name if rel == "." else rel + "/" + name


def backend_includes(root, roots):
    """Includes of a host backend's header from a file outside PlatformDependent/."""
    found = []
    for rel in outside_sources(root):
        full = os.path.join(root, rel)
        for line, target in read_includes(full):
            resolved = resolve(root, roots, full, target) or target
            if BACKEND_RE.match(resolved):
                platform = resolved.split("/")[1]
                found.append(f"{rel}:{line}: includes the host backend header {resolved}; outside "
                             f"PlatformDependent/ a host is reached through the seams of "
                             f"PlatformDependent/{platform} (#include \"{target}\")")
    return found


def judge(resolved, area, allowed, areas, tree, is_test):
    parts = resolved.split("/")
    if parts[0] == "ThirdParty":
        return None
    if parts[0] == "External":
        kit = parts[1] if len(parts) > 1 else ""
        # A test also reaches the kits its test areas link.
        kits = set(area.kits)
        if is_test:
            for name in allowed:
                kits |= areas[name].kits
        if kit in kits:
            return None
        return f"area {area.name} includes kit {kit}, which no area it stands on links"
    target_area, target_is_test = tree.area_of(resolved)
    if target_area is None:
        return f"area {area.name} includes {resolved}, which belongs to no area"
    if target_is_test and not is_test:
        return f"area {area.name} includes a test file of area {target_area.name}"
    if target_area.name in allowed:
        return None
    relation = "above" if area.name in target_area.closure else "beside"
    return f"area {area.name} includes area {target_area.name}, which is {relation} it"


def folder_graph(root):
    """Folder-level include edges between the engine's folders (tests left out)."""
    edges = {}
    roots = include_roots(root)
    for top in ENGINE_ROOTS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for current, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d != "Tests")
            rel = os.path.relpath(current, root).replace(os.sep, "/")
            sources = [f for f in sorted(files) if f.endswith(SOURCE_SUFFIXES)]
            if not sources:
                continue
            edges.setdefault(rel, set())
            for name in sources:
                for _, target in read_includes(os.path.join(current, name)):
                    resolved = resolve(root, roots, os.path.join(current, name), target)
                    if resolved is None:
                        continue
                    folder = os.path.dirname(resolved)
                    if folder != rel and folder.split("/")[0] in ENGINE_ROOTS:
                        edges[rel].add(folder)
    return edges


def cycles(edges):
    """Strongly connected components of more than one folder (Tarjan's algorithm)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(edges.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return result


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the engine's include layering.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--areas", help="the area list (default: <root>/cmake/Areas.cmake)")
    parser.add_argument("--graph", action="store_true", help="print the folder graph and its cycles")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    areas_file = args.areas or os.path.join(root, "cmake", "Areas.cmake")
    try:
        if args.graph:
            edges = folder_graph(root)
            for folder in sorted(edges):
                print(f"{folder} -> {', '.join(sorted(edges[folder])) or '-'}")
            found = cycles(edges)
            print(f"{sum(len(v) for v in edges.values())} folder edges, {len(found)} cycle(s)")
            for component in found:
                print(f"cycle of {len(component)} folders: {', '.join(component)}")
            return 0
        files, violations = check(root, areas_file)
    except CheckError as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    for line in violations:
        print(line)
    if violations:
        print(f"check-layers: {len(violations)} include(s) reach an area above or beside their own, or a "
              f"host backend from outside PlatformDependent/ ({files} files read; areas from {areas_file})",
              file=sys.stderr)
        return 1
    print(f"check-layers: {files} files, every include stays on its floor")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
