#!/usr/bin/env python3
"""Holds a tree to its LAYERS table: every quoted #include of a C or C++ file
must name a file of its own folder or of a folder the table lets it include
from. Prints each include that breaks the table as FILE:LINE and exits 1.

    check_includes.py [ROOT]    (the tree holding LAYERS; by default this one)
"""
import os
import re
import sys

SOURCES = (".c", ".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, allowed = line.partition(":")
            if not sep or not folder.strip():
                sys.exit(f"{path}:{number}: expected 'folder: folders it may include from'")
            table[folder.strip()] = set(allowed.split())
    return table


def folder_of(path, table):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in table:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def breaches(root):
    table = read_table(os.path.join(root, "LAYERS"))
    top_folders = {folder.split("/")[0] for folder in table}
    # Every folder of the tree is walked, so a new one the table does not
    # name is found, not skipped.
    walked = sorted(name for name in os.listdir(root)
                    if os.path.isdir(os.path.join(root, name)) and not name.startswith(("build", ".")))
    found = []
    for top in walked:
        for directory, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith(("build", ".")))
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                own = folder_of(path, table)
                if own is None:
                    found.append(f"{path}: its folder is not in LAYERS")
                    continue
                allowed = table[own]
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        quote, included = match.groups()
                        if quote == "<":
                            if included.split("/")[0] in top_folders and os.path.exists(os.path.join(root, included)):
                                found.append(f"{path}:{number}: includes our own {included} as a system header")
                            continue
                        if not os.path.exists(os.path.join(root, included)):
                            included = os.path.normpath(os.path.join(os.path.dirname(path), included))
                        target = folder_of(included, table)
                        if target is None or target == own or "*" in allowed or target in allowed:
                            continue
                        found.append(f"{path}:{number}: {own}/ may not include {included} ({target}/)")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    found = breaches(os.path.abspath(root))
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
