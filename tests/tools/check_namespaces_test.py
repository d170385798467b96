#!/usr/bin/env python3
"""Runs scripts/check_namespaces.py over a layer library compiled from a few
lines: a library whose names all live in namespaces passes, and each kind of
name left at global scope fails, named in the report.

The compiler is $CXX, else c++."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_namespaces.py")
CXX = os.environ.get("CXX") or shutil.which("c++") or "g++"

# What a layer may define: namespaced classes and functions, the unnamed namespace,
# standard-library instantiations over a type of any scope, main and vyx_* helpers.
CLEAN = """
#include <string>
#include <vector>
struct Plain { int x; };
namespace {
int Twice(int v) { return 2 * v; }
}
namespace table {
struct TVyxThing { virtual ~TVyxThing(); void Go(); };
TVyxThing::~TVyxThing() {}
void TVyxThing::Go() {}
int Count() { static int calls = 0; return Twice(++calls); }
std::vector<Plain> Plains() { return {Plain{Twice(1)}}; }
std::string Text() { return std::string(40, 'x'); }
}
extern "C" int vyx_helper() { return 1; }
int main() { return table::Count(); }
"""

OFFENDERS = [
    # (extra code, name the report must show)
    ("int HelperAtTop(int v) { return v + 1; }", "HelperAtTop(int)"),
    ("int CounterAtTop = 7;", "CounterAtTop"),
    ("struct TGlobalThing { virtual ~TGlobalThing(); }; TGlobalThing::~TGlobalThing() {}", "TGlobalThing"),
    ("__attribute__((used)) static int FileLocal() { return 3; }", "FileLocal()"),
    ("struct Mine { int v; }; bool operator==(const Mine& a, const Mine& b) { return a.v == b.v; }",
     "operator==(Mine const&, Mine const&)"),
]


def check(code):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "layer.cpp")
        with open(source, "w") as f:
            f.write(code)
        lib = os.path.join(tmp, "build", "src", "table")
        os.makedirs(lib)
        obj = os.path.join(tmp, "layer.cpp.o")
        subprocess.run([CXX, "-std=c++20", "-O1", "-c", source, "-o", obj], check=True)
        subprocess.run(["ar", "rcs", os.path.join(lib, "libvyx_table.a"), obj], check=True)
        run = subprocess.run([sys.executable, SCRIPT, os.path.join(tmp, "build")],
                             capture_output=True, text=True)
        return run.returncode, run.stdout


class CheckNamespaces(unittest.TestCase):
    def test_namespaced_library_passes(self):
        status, out = check(CLEAN)
        self.assertEqual(status, 0, out)

    def test_each_global_name_fails_and_is_named(self):
        for extra, name in OFFENDERS:
            with self.subTest(name=name):
                status, out = check(CLEAN + extra + "\n")
                self.assertEqual(status, 1, out)
                self.assertIn(name, out)
                self.assertIn("layer.cpp.o", out)

    def test_missing_build_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = subprocess.run([sys.executable, SCRIPT, tmp], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)

    def test_toolchain_names_pass_and_look_alikes_do_not(self):
        spec = importlib.util.spec_from_file_location("check_namespaces", SCRIPT)
        script = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(script)
        for sym, passes in [("C.0.0", True), ("C.12.3", True), ("CSWTCH.7", True), (".LC0", True),
                            ("C", False), ("C.0", False), ("Counter", False)]:
            with self.subTest(sym=sym):
                self.assertEqual(script.offence(sym) is None, passes)


if __name__ == "__main__":
    unittest.main()
