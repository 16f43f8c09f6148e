#!/usr/bin/env python3
"""The layer check on small source trees: a clean tree passes, and each kind of upward use fails with its place."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check_layers.py")

ROOT_CMAKE = """
# (areas in order)
set(TC_AREAS
  base mid mid/upper top)
add_subdirectory(tests)
"""

# A tree whose layers hold: base < mid < mid/upper < top; tests/ uses everything.
CLEAN = {
    "CMakeLists.txt": ROOT_CMAKE,
    "base/CMakeLists.txt": "tc_add_library(base DEPS Qt6::Core)\n",
    "base/b.h": "#pragma once\n#include <vector>\n",
    "mid/CMakeLists.txt": "# tc_add_library(ignored DEPS tc_top)\ntc_add_library(mid DEPS tc_base\n  EXCLUDE \"/mid/upper/\")\n",
    "mid/m.cpp": '#include "base/b.h"\n#include "mid/m.h"\n',
    "mid/m.h": "#pragma once\n",
    "mid/upper/CMakeLists.txt": "tc_add_library(mid_upper DEPS tc_mid tc_base)\n",
    "mid/upper/u.cpp": '#include "mid/m.h"\n#include "mid/upper/u.h"\n',
    "top/CMakeLists.txt": "add_library(tc_top STATIC t.cpp)\ntarget_link_libraries(tc_top PUBLIC tc_mid_upper Qt6::Core)\n"
                          "add_executable(top_program main.cpp)\ntarget_link_libraries(top_program PRIVATE tc_top)\n",
    "top/t.cpp": '#include "mid/upper/u.h"\n#include "top/t.h"\n#include "ui_generated.h"\n',
    "tests/CMakeLists.txt": "add_executable(t t.cpp)\ntarget_link_libraries(t PRIVATE tc_top)\n",
    "tests/t.cpp": '#include "top/t.h"\n#include "base/b.h"\n',
}


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheckTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual((code, out), (0, ""))

    def test_each_upward_use_fails_with_its_place(self):
        cases = [
            ("include of a later area",
             {"base/b.cpp": '#include "base/b.h"\n\n#include "mid/m.h"\n'},
             "base/b.cpp:3: includes mid/m.h: area base comes before mid"),
            ("include of a nested later area from its parent folder",
             {"mid/m.h": '#pragma once\n#include "mid/upper/u.h"\n'},
             "mid/m.h:2: includes mid/upper/u.h: area mid comes before mid/upper"),
            ("include written with a leading ./",
             {"base/b.h": '#pragma once\n#  include "./top/../top/t.h"\n'},
             "base/b.h:2: includes top/t.h: area base comes before top"),
            ("include of test code",
             {"top/t.cpp": '#include "tests/support/fake.h"\n'},
             "top/t.cpp:1: includes tests/support/fake.h: area top may not use test code"),
            ("link of a later area's library",
             {"base/CMakeLists.txt": "tc_add_library(base DEPS Qt6::Core tc_mid)\n"},
             "base/CMakeLists.txt: tc_base links tc_mid: area base comes before mid"),
            ("link of a later area's library by target_link_libraries",
             {"mid/upper/CMakeLists.txt": "tc_add_library(mid_upper DEPS tc_mid)\n"
                                          "target_link_libraries(tc_mid_upper PRIVATE\n  top_program)\n"},
             "mid/upper/CMakeLists.txt: tc_mid_upper links top_program: area mid/upper comes before top"),
            ("cycle within one area",
             {"base/CMakeLists.txt": "tc_add_library(base DEPS tc_base_extra)\n"
                                     "add_library(tc_base_extra STATIC x.cpp)\n"
                                     "target_link_libraries(tc_base_extra PUBLIC tc_base)\n"},
             "library cycle: tc_base -> tc_base_extra -> tc_base"),
        ]
        for name, change, fault in cases:
            with self.subTest(name):
                code, out = run({**CLEAN, **change})
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out.splitlines())

    def test_tree_without_areas_is_an_error(self):
        code, _ = run({**CLEAN, "CMakeLists.txt": "project(x)\n"})
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()
