#!/usr/bin/env python3
"""The layer checker against small trees made for each case."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """
low:
mid: low
high: low mid | extra
extra: low
"""


class CheckLayersTest(unittest.TestCase):
    def run_tree(self, files):
        """The problems found in a tree of `files` ({path: text}) under TABLE."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as out:
                    out.write(text)
            table = os.path.join(root, "layers.txt")
            with open(table, "w", encoding="utf-8") as out:
                out.write(TABLE)
            return check_layers.check(root, check_layers.read_layers(table))

    def test_allowed_includes_pass(self):
        self.assertEqual(self.run_tree({
            "low/a.h": "",
            "low/sub/b.h": '#include "low/a.h"\n',
            "mid/c.cpp": '#include "low/sub/b.h"\n#include "c.h"\n#include <vector>\n',
            "high/d_test.cpp": '#include "extra/e.h"\n#include "mid/testing/fake.h"\n',
            "mid/testing/fake.h": '#include "mid/c.h"\n',
            "high/f.cpp": '#include "gtest/gtest.h"\n',  # not a folder of the tree
        }), [])

    def test_forbidden_includes_are_named(self):
        cases = [
            ("an arrow up", {"low/a.cpp": '#include "mid/b.h"\n', "mid/b.h": ""},
             'low/a.cpp:1: #include "mid/b.h": low may not use mid'),
            ("test support in product code",
             {"mid/a.cpp": '\n#  include "low/testing/fake.h"\n', "low/testing/fake.h": ""},
             'mid/a.cpp:2: #include "low/testing/fake.h": test support included by product code'),
            ("a test-only use in product code", {"high/a.cpp": '#include "extra/e.h"\n', "extra/e.h": ""},
             'high/a.cpp:1: #include "extra/e.h": high may not use extra'),
            ("a folder without a row", {"stray/a.cpp": ""},
             "stray/a.cpp: its folder is in no row of the layer table"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                problems = self.run_tree(files)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])


if __name__ == "__main__":
    unittest.main()
