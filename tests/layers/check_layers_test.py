#!/usr/bin/env python3
"""The layer check over a small tree (fixture/): the tree as it is passes, and each case below
breaks it in one way and must be reported with exactly the expected lines."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture")
CHECK = os.path.join(HERE, "..", "..", "scripts", "check_layers")

HIGH_CMAKE_WITHOUT_LOW = """add_library(high STATIC high.cpp)
target_link_libraries(high PUBLIC mid)  # low comes with mid, but a comment links nothing: low
add_executable(program main.cpp)
target_link_libraries(program PRIVATE high)
"""

CASES = [
    ("an include up a layer",
     {"src/mid/parts.h": '#pragma once\n#include "high/high.h"\n'},
     ["src/mid/parts.h:2: includes high/high.h (layer high) but mid sits below high"]),
    ("a lower layer that comes only through another library",
     {"src/high/CMakeLists.txt": HIGH_CMAKE_WITHOUT_LOW},
     ["src/high/high.cpp:3: includes low/low.h (layer low) but src/high/CMakeLists.txt does not "
      "link low",
      "src/high/main.cpp:2: includes low/low.h (layer low) but src/high/CMakeLists.txt does not "
      "link low"]),
    ("a test folder that does not declare what it includes",
     {"tests/mid/CMakeLists.txt": "kx_test(mid_tests DEPS mid)\n"},
     ["tests/mid/mid_test.cpp:2: includes low/low.h (layer low) but tests/mid/CMakeLists.txt "
      "does not link low"]),
    ("a benchmark using what only another benchmark links",
     {"bench/low_bench.cpp": '#include "low/low.h"\n#include "mid/mid.h"\n'},
     ["bench/low_bench.cpp:2: includes mid/mid.h (layer mid) but bench/CMakeLists.txt does not "
      "link mid"]),
    ("a tool using a library it does not link",
     {"tools/tool/main.cpp": '#include "high/high.h"\n#include "mid/mid.h"\n'},
     ["tools/tool/main.cpp:2: includes mid/mid.h (layer mid) but tools/tool/CMakeLists.txt does "
      "not link mid"]),
    ("a library that links a higher layer",
     {"src/low/CMakeLists.txt": "kx_library(low DEPS mid)\n"},
     ["src/low/CMakeLists.txt:1: links mid (layer mid) but low sits below mid"]),
    ("a library folder missing from the map",
     {"src/extra/CMakeLists.txt": "kx_library(extra DEPS low)\n",
      "src/extra/extra.h": '#include "low/low.h"\n'},
     ["src/extra/CMakeLists.txt:1: the folder extra is not in KX_LAYERS of CMakeLists.txt, so "
      "it has no place in the layer map"]),
]


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_the_fixture_tree_passes(self):
        result = run_check(FIXTURE)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_each_fault_is_reported_by_file_and_line(self):
        for name, edits, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="kx-layers-") as tmp:
                root = os.path.join(tmp, "tree")
                shutil.copytree(FIXTURE, root)
                for path, text in edits.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                result = run_check(root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(sorted(result.stdout.splitlines()), sorted(expected))


if __name__ == "__main__":
    unittest.main()
