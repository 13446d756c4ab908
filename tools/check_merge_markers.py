#!/usr/bin/env python3
"""check_merge_markers: no tracked file keeps the markers of a merge left half-done.

  check_merge_markers.py [FOLDER]    lists every line that opens, divides or closes a conflict
                                     (exit 1 when there is one)

The files are those git tracks in FOLDER (default: this repository); outside a git checkout,
every file under FOLDER but build output. Standard library only.
"""
import os
import re
import subprocess
import sys

# A conflict's opening and closing lines carry a label; its middle line stands alone, and counts
# only inside an opened conflict (a line of seven '=' is a heading's underline in Markdown too).
OPEN = re.compile(rb"^<{7}( |$)")
BASE = re.compile(rb"^\|{7}( |$)")
MIDDLE = re.compile(rb"^={7}\r?$")
CLOSE = re.compile(rb"^>{7}( |$)")


def tracked_files(folder):
    try:
        out = subprocess.run(["git", "-C", folder, "ls-files", "-z"], check=True,
                             capture_output=True).stdout
        return [os.path.join(folder, f.decode()) for f in out.split(b"\0") if f]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
            found += [os.path.join(top, f) for f in files]
        return found


def markers(path):
    """(line number, line) of each conflict marker in the file."""
    try:
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
    except OSError:
        return []
    hits, opened = [], False
    for number, line in enumerate(lines, 1):
        if OPEN.match(line) or CLOSE.match(line) or BASE.match(line) or (opened and MIDDLE.match(line)):
            hits.append((number, line.decode("utf-8", "replace").rstrip()))
            opened = bool(OPEN.match(line) or BASE.match(line) or (opened and MIDDLE.match(line)))
    return hits


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = 0
    for path in sorted(tracked_files(folder)):
        for number, line in markers(path):
            print(f"{os.path.relpath(path, folder)}:{number}: {line}")
            found += 1
    if found:
        print(f"{found} merge-conflict marker(s): resolve each conflict into one text", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
