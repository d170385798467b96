#!/usr/bin/env python3
"""Runs scripts/check_no_widgets.py over archives compiled from a few lines:
one that calls no widget code passes, one that calls a widget's member fails
and names it, both against Qt's widget library and, without it, by class name.

The compiler is $CXX, else c++."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_no_widgets.py")
CXX = os.environ.get("CXX") or shutil.which("c++") or "g++"

# Declared by hand: the check reads symbols, so no Qt header is needed.
CLEAN = """
class QString { public: long long size() const; };
namespace connection { long long Length(const QString& s) { return s.size(); } }
"""
WIDGET_CALL = """
class QWidget { public: void show(); };
namespace connection { void Reveal(QWidget* w) { w->show(); } }
"""


def check(code, *extra):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "session.cpp")
        with open(source, "w") as f:
            f.write(code)
        obj = os.path.join(tmp, "session.cpp.o")
        archive = os.path.join(tmp, "libvyx_connection_session.a")
        subprocess.run([CXX, "-std=c++20", "-c", source, "-o", obj], check=True)
        subprocess.run(["ar", "rcs", archive, obj], check=True)
        return subprocess.run([sys.executable, SCRIPT, archive, *extra], capture_output=True, text=True)


class CheckNoWidgets(unittest.TestCase):
    def test_modes(self):
        modes = [("widget library", ())]
        modes.append(("class names", ("--widgets-library", "/nonexistent/libQt6Widgets.so.6")))
        for mode, extra in modes:
            with self.subTest(mode=mode):
                clean = check(CLEAN, *extra)
                self.assertEqual(clean.returncode, 0, clean.stdout + clean.stderr)
                bad = check(WIDGET_CALL, *extra)
                self.assertEqual(bad.returncode, 1, bad.stdout + bad.stderr)
                self.assertIn("QWidget::show()", bad.stdout)
                self.assertIn("session.cpp.o", bad.stdout)


if __name__ == "__main__":
    unittest.main()
