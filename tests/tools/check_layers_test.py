#!/usr/bin/env python3
"""Runs scripts/check_layers.py over small made-up trees: a clean tree passes,
and each kind of upward include, each include of a target not linked, and
each use of Qt's scope guard, fails naming the offending line."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# A tree that keeps every rule, including both spellings of a local include.
CLEAN = {
    "src/rtl/CMakeLists.txt": "vyx_layer(vyx_rtl LINKS Qt6::Core)\n",
    "src/rtl/variant.h": '#include <QString>\n#include <vector>\n',
    "src/rtl/variant.cpp": '#include "rtl/variant.h"\n#include "variant.h"\n',
    "src/table/CMakeLists.txt": "add_subdirectory(containers)\nvyx_layer(vyx_table LINKS vyx_rtl vyx_table_containers)\n",
    "src/table/pager.h": '#include "rtl/variant.h"\n#include "table/containers/list.h"\n',
    "src/table/containers/CMakeLists.txt": "vyx_layer(vyx_table_containers LINKS vyx_rtl)\n",
    "src/table/containers/list.h": '#include "rtl/variant.h"\n#include "sort.h"\n',
    "src/table/containers/sort.h": "#pragma once\n",
    "src/table_actions/CMakeLists.txt": "vyx_layer(vyx_table_actions LINKS vyx_table Qt6::Gui)\n",
    "src/table_actions/group.h": '#include <QtGui/QAction>\n#include "table/pager.h"\n',
    # Links over several lines, commented out, and added by target_link_libraries.
    "src/forms/CMakeLists.txt": ("# vyx_layer(vyx_forms LINKS vyx_rtl)\nvyx_layer(vyx_forms\n  LINKS vyx_table_actions)\n"
                                 "target_link_libraries(vyx_forms PUBLIC Qt6::Widgets)\n"),
    "src/forms/form.h": '#include <QWidget>\n#include "table_actions/group.h"\n',
    "sim/market.cpp": '#include "rtl/variant.h"\n#include <QString>\n',
    # The client library's shared header: standard C headers only.
    "include/zynsrl/api.h": "#include <stdint.h>\n",
    # A layer whose root is no target shares the headers at its root.
    "src/controls/geometry.h": "#pragma once\n",
    # Everything its links bring, however far down: the table through the
    # forms and the action layer, QtGui's headers through QtWidgets.
    "src/controls/grid/CMakeLists.txt": "vyx_layer(vyx_controls_grid LINKS vyx_forms)\n",
    "src/controls/grid/grid.h": ('#include "controls/geometry.h"\n#include "forms/form.h"\n#include "table/pager.h"\n'
                                 '#include <QColor>\n'),
    "src/controls/desktop/CMakeLists.txt": "vyx_layer(vyx_controls_desktop LINKS vyx_forms vyx_controls_grid)\n",
    "src/controls/desktop/desktop.h": '#include "controls/grid/grid.h"\n',
    # A target above the widget layers that links QtCore only.
    "src/controls/tree/CMakeLists.txt": "vyx_layer(vyx_controls_tree LINKS vyx_rtl)\n",
    "src/controls/tree/node.h": '#include <QString>\n#include "rtl/variant.h"\n#include "controls/geometry.h"\n',
    # Qt's scope guard named in comments only.
    "tests/rtl/guard_test.cpp": ('// Not qScopeGuard: its destructor is noexcept.\n'
                                 '/* QScopeGuard\n   qScopeGuard */ int x;\n'),
    # Commented-out lines are not includes.
    "src/rtl/notes.h": '/*\n#include "forms/form.h"\n*/\n',
}

QT = {
    "QtCore/QString": "", "QtGui/QAction": "", "QtGui/QColor": "",
    "QtWidgets/QWidget": "",
}


def write(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def check(files):
    with tempfile.TemporaryDirectory() as tmp:
        tree, qt = os.path.join(tmp, "tree"), os.path.join(tmp, "qt")
        write(tree, files)
        write(qt, QT)
        run = subprocess.run([sys.executable, SCRIPT, "--root", tree, "--qt-include", qt],
                             capture_output=True, text=True)
        return run.returncode, run.stdout


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, out = check(CLEAN)
        self.assertEqual(status, 0, out)

    def test_each_upward_include_fails_naming_its_line(self):
        cases = [
            # (file, text, expected start of the report)
            ("src/rtl/bad.cpp", '#include "table/pager.h"\n', "src/rtl/bad.cpp:1:"),
            ("src/table/containers/bad.h", '\n#include "table_actions/group.h"\n',
             "src/table/containers/bad.h:2:"),
            ("src/table/containers/bad.h", '#include "table/pager.h"\n', "src/table/containers/bad.h:1:"),
            ("src/table/containers/bad.h", '#include "../pager.h"\n', "src/table/containers/bad.h:1:"),
            ("sim/bad.cpp", '#include "table/pager.h"\n', "sim/bad.cpp:1:"),
            ("include/zynsrl/bad.h", '#include "rtl/variant.h"\n', "include/zynsrl/bad.h:1:"),
            ("src/table/bad.h", "#include <QtGui/QColor>\n", "src/table/bad.h:1:"),
            ("src/table_actions/bad.h", "#include <QWidget>\n", "src/table_actions/bad.h:1:"),
            ("src/rtl/bad.h", '  #  include <forms/form.h>\n', "src/rtl/bad.h:1:"),
            ("src/plugins/bad.h", "#pragma once\n", "src/plugins:"),
            # A target includes only what it links, also of its own layer.
            ("src/controls/grid/bad.h", '#include "controls/desktop/desktop.h"\n', "src/controls/grid/bad.h:1:"),
            ("src/controls/tree/bad.h", '#include "forms/form.h"\n', "src/controls/tree/bad.h:1:"),
            # A Qt module's headers only where the target links the module.
            ("src/controls/tree/bad.h", "#include <QWidget>\n", "src/controls/tree/bad.h:1:"),
            ("src/controls/tree/bad.h", "#include <QtGui/QColor>\n", "src/controls/tree/bad.h:1:"),
            # Qt's scope guard, in every folder of our code and either spelling.
            ("src/controls/grid/bad.cpp", "void f() { auto g = qScopeGuard([] {}); }\n",
             "src/controls/grid/bad.cpp:1:"),
            ("tests/rtl/bad_test.cpp", "#include <QScopeGuard>\n", "tests/rtl/bad_test.cpp:1:"),
            ("fuzz/bad.cpp", "int a; /* x */ QScopeGuard<F> g; // qScopeGuard\n", "fuzz/bad.cpp:1:"),
            ("sim/bad.cpp", "/* one */\n  auto g = qScopeGuard(f);\n", "sim/bad.cpp:2:"),
        ]
        for rel, text, report in cases:
            with self.subTest(file=rel, include=text.strip()):
                status, out = check({**CLEAN, rel: text})
                self.assertEqual(status, 1, out)
                self.assertTrue(out.startswith(report), out)
                self.assertEqual(len(out.splitlines()), 1, out)


if __name__ == "__main__":
    unittest.main()
