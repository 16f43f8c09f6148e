#!/usr/bin/env python3
"""Checks that every area uses only the areas before it.

The areas and their order are the TC_AREAS list of the root CMakeLists.txt. For each area's sources (tests/ and
bench/ are not areas: they may use anything) this reads every quoted #include and fails when it names a file of a
later area, or of tests/ or bench/. It also reads the libraries the areas' CMakeLists.txt files make and link, and
fails when a library links one of a later area or when the links go round in a cycle.

    scripts/check_layers.py [<source tree>]      (default: the tree this script is in)

Exit status 0 when the layers hold, 1 with one line per fault otherwise, 2 when the tree cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
TEST_ONLY = ("tests", "bench")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
# The CMake commands that make a target or link one, with their arguments up to the closing parenthesis.
COMMAND = re.compile(r"\b(tc_add_library|add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
TC_ADD_LIBRARY_KEYWORDS = {"DEPS", "RESOURCES", "EXCLUDE", "NO_UNITY"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


def read_areas(root):
    """The TC_AREAS list of the root CMakeLists.txt, in order."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = strip_cmake_comments(f.read())
    match = re.search(r"\bset\s*\(\s*TC_AREAS\s+([^)]*)\)", text)
    if not match:
        raise ValueError("no set(TC_AREAS ...) in the root CMakeLists.txt")
    return match.group(1).split()


def strip_cmake_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def area_of(path, areas):
    """The area a path relative to the root belongs to (the longest area folder that holds it), or None."""
    best = None
    for area in areas:
        if path == area or path.startswith(area + "/"):
            if best is None or len(area) > len(best):
                best = area
    return best


def source_files(root, area, areas):
    """The sources below an area's folder that belong to it (not to a nested area of its own)."""
    top = os.path.join(root, area)
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if area_of(rel, areas) == area:
                    yield rel


def check_includes(root, areas):
    order = {area: i for i, area in enumerate(areas)}
    faults = []
    for area in areas:
        for rel in source_files(root, area, areas):
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                target = os.path.normpath(match.group(1)).replace(os.sep, "/")
                line = text.count("\n", 0, match.start()) + 1
                if target.split("/")[0] in TEST_ONLY:
                    faults.append(f"{rel}:{line}: includes {target}: area {area} may not use test code")
                    continue
                used = area_of(target, areas)
                if used is not None and order[used] > order[area]:
                    faults.append(f"{rel}:{line}: includes {target}: area {area} comes before {used}")
    return faults


def read_targets(root, areas):
    """{target: (area, CMakeLists.txt path, [linked names])} for every target the areas' CMakeLists.txt make."""
    targets = {}
    links = []
    for area in areas:
        top = os.path.join(root, area)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
            if area_of(rel_folder, areas) != area:
                continue
            cmake = f"{rel_folder}/CMakeLists.txt"
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_cmake_comments(f.read())
            for command, args in COMMAND.findall(text):
                words = args.split()
                if not words:
                    continue
                if command == "tc_add_library":
                    name = "tc_" + words[0]
                    deps, taking = [], False
                    for word in words[1:]:
                        if word in TC_ADD_LIBRARY_KEYWORDS:
                            taking = word == "DEPS"
                        elif taking:
                            deps.append(word)
                    targets[name] = (area, cmake)
                    links.append((name, deps, cmake))
                elif command in ("add_library", "add_executable"):
                    targets.setdefault(words[0], (area, cmake))
                else:
                    links.append((words[0], [w for w in words[1:] if w not in LINK_KEYWORDS], cmake))
    graph = {name: [] for name in targets}
    for name, deps, cmake in links:
        graph.setdefault(name, []).extend(deps)
    return targets, graph


def check_links(root, areas):
    order = {area: i for i, area in enumerate(areas)}
    targets, graph = read_targets(root, areas)
    faults = []
    for name, deps in sorted(graph.items()):
        if name not in targets:
            continue
        area, cmake = targets[name]
        for dep in deps:
            if dep in targets and order[targets[dep][0]] > order[area]:
                faults.append(f"{cmake}: {name} links {dep}: area {area} comes before {targets[dep][0]}")
    faults.extend(find_cycles({n: [d for d in ds if d in targets] for n, ds in graph.items() if n in targets}))
    return faults


def find_cycles(graph):
    """One line per library cycle (each reported once, from its smallest name)."""
    faults, seen = [], set()
    state = {}  # name -> 1 while on the current path, 2 when done

    def visit(name, path):
        state[name] = 1
        path.append(name)
        for dep in sorted(graph.get(name, [])):
            if state.get(dep) == 1:
                cycle = path[path.index(dep):]
                start = cycle.index(min(cycle))
                cycle = cycle[start:] + cycle[:start]
                key = tuple(cycle)
                if key not in seen:
                    seen.add(key)
                    faults.append("library cycle: " + " -> ".join(cycle + [cycle[0]]))
            elif state.get(dep) is None:
                visit(dep, path)
        path.pop()
        state[name] = 2

    for name in sorted(graph):
        if state.get(name) is None:
            visit(name, [])
    return faults


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    try:
        areas = read_areas(root)
        faults = check_includes(root, areas) + check_links(root, areas)
    except (OSError, ValueError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} use(s) against the layer order ({' '.join(areas)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
