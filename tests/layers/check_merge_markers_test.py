#!/usr/bin/env python3
"""The merge-marker check on small made-up checkouts: which lines it finds, and none in a file
that only looks like a conflict (a Markdown heading's underline, markers quoted inside a line)."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.environ.get("VANTORO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_merge_markers  # noqa: E402

CONFLICT = "a\n<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> branch\nb\n"
CASES = [
    # (name, file text, line numbers found)
    ("two sides", CONFLICT, [2, 4, 6]),
    ("three sides", "<<<<<<< HEAD\nx\n||||||| base\ny\n=======\nz\n>>>>>>> other\n", [1, 3, 5, 7]),
    ("crlf lines", CONFLICT.replace("\n", "\r\n"), [2, 4, 6]),
    ("only an opening left", "x\n<<<<<<< HEAD\ny\n", [2]),
    ("heading underline", "Title\n=======\ntext\n", []),
    ("markers quoted in a line", "grep '^<<<<<<< ' file\n  >>>>>>> indented\n", []),
    ("no conflict", "plain\ntext\n", []),
]


class MergeMarkers(unittest.TestCase):
    def test_cases(self):
        for name, text, lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "README.md")
                with open(path, "w", newline="") as f:
                    f.write(text)
                self.assertEqual([n for n, _ in check_merge_markers.markers(path)], lines)

    def test_only_tracked_files_of_a_checkout(self):
        with tempfile.TemporaryDirectory() as folder:
            git = ["git", "-C", folder, "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(git + ["init", "-q"], check=True)
            for name in ("tracked.txt", "untracked.txt"):
                with open(os.path.join(folder, name), "w") as f:
                    f.write(CONFLICT)
            subprocess.run(git + ["add", "tracked.txt"], check=True)
            script = os.path.join(ROOT, "tools", "check_merge_markers.py")
            run = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("tracked.txt:2:", run.stdout)
            self.assertNotIn("untracked.txt", run.stdout)
            os.remove(os.path.join(folder, "tracked.txt"))
            subprocess.run(git + ["rm", "-q", "--cached", "tracked.txt"], check=True)
            self.assertEqual(subprocess.run([sys.executable, script, folder]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
