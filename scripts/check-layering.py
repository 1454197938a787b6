#!/usr/bin/env python3
"""Holds the #include lines under src/ to the libraries' declared dependencies and to the layers.

Every folder of src/ with a CMakeLists.txt that calls quorbel_add_library() is one library. A file
of a library may include headers of its own folder, and of libraries its CMakeLists declares
(DEPS or PRIVATE_DEPS); a header may only include libraries declared public (DEPS), since whoever
includes the header needs them too. Declared libraries must be used: a public one by a header, a
private one by some file. The layers run platform <- common <- settings <- subsystems <- app: no
include goes to a higher layer, and the declared dependencies form no cycle.

Usage: check-layering.py [SRC_DIR]   (default: the src/ folder next to this script's folder)
Prints one line per fault and exits with 1 when there is any.
"""

import re
import sys
from pathlib import Path

LAYER_NAMES = ["platform", "common", "settings", "subsystems", "app"]
# Folders that form a layer of their own; every other top-level folder is a subsystem.
FIXED_LAYERS = {"platform": 0, "common": 1, "settings": 2, "app": 4}
SUBSYSTEM_LAYER = 3

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ADD_LIBRARY = re.compile(r"quorbel_add_library\(\s*(\w+)(.*?)\)", re.DOTALL)
OUR_TARGET = re.compile(r"\bqb_\w+")


class Library:
    def __init__(self, name, folder, public, private):
        self.name = name
        self.folder = folder  # relative to src/, with "/" separators
        self.public = public
        self.private = private

    @property
    def layer(self):
        return FIXED_LAYERS.get(self.folder.split("/")[0], SUBSYSTEM_LAYER)


def strip_comments(cmake):
    return "\n".join(line.split("#", 1)[0] for line in cmake.splitlines())


def read_libraries(src):
    libraries = {}
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = strip_comments(cmake.read_text(encoding="utf-8"))
        for match in ADD_LIBRARY.finditer(text):
            sections = {"DEPS": [], "PRIVATE_DEPS": [], "RESOURCES": []}
            current = None
            for word in match.group(2).split():
                if word in sections:
                    current = word
                elif current:
                    sections[current].append(word)
            targets = lambda words: set(OUR_TARGET.findall(" ".join(words)))
            folder = cmake.parent.relative_to(src).as_posix()
            libraries[folder] = Library(match.group(1), folder, targets(sections["DEPS"]),
                                        targets(sections["PRIVATE_DEPS"]))
    return libraries


def library_files(src, folder, libraries):
    """The sources of a library: its folder's, and those of subfolders that are no library of their own."""
    files = []
    for path in sorted((src / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parent = path.parent.relative_to(src).as_posix()
        if owner(parent + "/x", libraries) is libraries[folder]:
            files.append(path)
    return files


def owner(include, libraries):
    """The library folder an include path points into: the longest folder that prefixes it."""
    parts = include.split("/")[:-1]
    for length in range(len(parts), 0, -1):
        folder = "/".join(parts[:length])
        if folder in libraries:
            return libraries[folder]
    return None


def find_cycle(libraries):
    by_name = {library.name: library for library in libraries.values()}
    state = {}

    def visit(name, path):
        state[name] = "open"
        for dep in sorted(by_name[name].public | by_name[name].private):
            if dep not in by_name:
                continue
            if state.get(dep) == "open":
                return path + [dep]
            if dep not in state:
                cycle = visit(dep, path + [dep])
                if cycle:
                    return cycle
        state[name] = "done"
        return None

    for name in sorted(by_name):
        if name not in state:
            cycle = visit(name, [name])
            if cycle:
                return cycle
    return None


def check(src):
    libraries = read_libraries(src)
    known = {library.name for library in libraries.values()}
    faults = []
    for folder, library in sorted(libraries.items()):
        for dep in sorted((library.public | library.private) - known):
            faults.append(f"{folder}/CMakeLists.txt: {library.name} declares {dep}, which no folder builds")
        used_by_header, used = set(), set()
        for path in library_files(src, folder, libraries):
            relative = path.relative_to(src).as_posix()
            is_header = path.suffix == ".h"
            for include in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if "/" not in include:
                    if not (path.parent / include).exists():
                        faults.append(f'{relative}: includes "{include}", which is not in its folder')
                    continue
                target = owner(include, libraries)
                if target is None:
                    faults.append(f'{relative}: includes "{include}", which no library folder holds')
                    continue
                if target is library:
                    continue
                if target.layer > library.layer:
                    faults.append(f'{relative}: includes "{include}": {LAYER_NAMES[library.layer]} code may not '
                                  f"use the {LAYER_NAMES[target.layer]} layer above it")
                    continue
                if target.name not in library.public | library.private:
                    faults.append(f'{relative}: includes "{include}", but {library.name} does not declare '
                                  f"{target.name} in {folder}/CMakeLists.txt")
                    continue
                used.add(target.name)
                if is_header:
                    used_by_header.add(target.name)
                    if target.name not in library.public:
                        faults.append(f'{relative}: header includes "{include}", so {target.name} must be '
                                      f"a public dependency (DEPS) of {library.name}")
        has_code = bool(library_files(src, folder, libraries))
        for dep in sorted((library.public | library.private) & known - used if has_code else set()):
            faults.append(f"{folder}/CMakeLists.txt: {library.name} declares {dep} but includes none of its headers")
        for dep in sorted(library.public & known & used - used_by_header):
            faults.append(f"{folder}/CMakeLists.txt: only sources of {library.name} include {dep}: "
                          f"make it a private dependency (PRIVATE_DEPS)")
    cycle = find_cycle(libraries)
    if cycle:
        faults.append("the declared dependencies form a cycle: " + " -> ".join(cycle))
    return faults


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    faults = check(src)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or dependencies go against the declared layering")
        return 1
    print(f"layering holds: {len(read_libraries(src))} libraries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
