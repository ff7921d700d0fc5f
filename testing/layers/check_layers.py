#!/usr/bin/env python3
"""Checks every #include "..." of the tree against the layer table.

Usage: check_layers.py ROOT [LAYERS]   (LAYERS defaults to layers.txt beside
this script). Prints each include that the table forbids and exits 1 when
there is one; exits 2 when the table or the tree cannot be read.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".rc")
SKIPPED_FOLDERS = {"build", ".git", ".deps"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST_NAME = re.compile(r"_(test|win_test|fuzz|benchmark|bench)\.(c|cc|cpp|h)$")


def read_layers(path):
    """{module: (may_use, tests_may_use)} from the table's lines."""
    layers = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            module, sep, uses = line.partition(":")
            if not sep or not module.strip():
                sys.exit(f"{path}:{number}: expected 'module: may use [| tests may also use]'")
            product, _, tests = uses.partition("|")
            layers[module.strip().rstrip("/")] = (product.split(), tests.split())
    return layers


def covers(folder, path):
    """True when `path` is `folder` or lies below it."""
    return path == folder or path.startswith(folder + "/")


def module_of(path, layers):
    """The longest module of the table that holds `path`, or None."""
    best = None
    for module in layers:
        if covers(module, path) and (best is None or len(module) > len(best)):
            best = module
    return best


def is_test_support(path):
    return "testing" in path.split("/")[:-1]


def is_test_code(path):
    return is_test_support(path) or TEST_NAME.search(os.path.basename(path)) is not None


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, layers):
    """The list of problems found, one text each."""
    problems = []
    top_folders = {entry for entry in os.listdir(root) if os.path.isdir(os.path.join(root, entry))}
    for source in sources(root):
        module = module_of(source, layers)
        if module is None:
            problems.append(f"{source}: its folder is in no row of the layer table")
            continue
        may_use, tests_may_use = layers[module]
        allowed = may_use + (tests_may_use if is_test_code(source) else [])
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if "/" not in target or target.split("/", 1)[0] not in top_folders:
                    continue  # beside the source, or outside the tree
                where = f"{source}:{number}: #include \"{target}\""
                if is_test_support(target):
                    if not is_test_code(source):
                        problems.append(f"{where}: test support included by product code")
                    continue
                target_module = module_of(target, layers)
                if target_module is None:
                    problems.append(f"{where}: the included folder is in no row of the layer table")
                elif target_module != module and not any(covers(a, target_module) for a in allowed):
                    problems.append(f"{where}: {module} may not use {target_module} "
                                    f"(it may use: {' '.join(allowed) or 'nothing'})")
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    root = argv[1]
    table = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "layers.txt")
    try:
        problems = check(root, read_layers(table))
    except OSError as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer table {table}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
