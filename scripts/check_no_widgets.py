#!/usr/bin/env python3
"""Fails when a static library needs a symbol of Qt's widget module: the
proof that a layer meant to run headless (the connection's binding and
session) calls no widget code, whatever its headers include.

    scripts/check_no_widgets.py ARCHIVE... [--widgets-library PATH]

The symbols each archive leaves undefined (nm -u) are compared with those the
widget library defines (nm -D --defined-only on libQt6Widgets.so, asked of the
build or found in the usual folders); without that library, a demangled name
that mentions one of the module's well-known classes counts. Prints one line
per archive member and symbol, and exits 1; exits 0 when no widget symbol is
needed.
"""

import argparse
import os
import re
import subprocess
import sys

# Used only when the widget library itself cannot be read.
WIDGET_CLASSES = re.compile(
    r"\b(QWidget|QApplication|QDialog|QMessageBox|QAbstractButton|QPushButton|QLabel|QLayout|QBoxLayout|"
    r"QMainWindow|QMenu|QLineEdit|QStyle|QAbstractScrollArea|QFileDialog|QProgressBar|QToolTip)\b")

LIBRARY_FOLDERS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib")


def run_nm(args):
    return subprocess.run(["nm"] + args, capture_output=True, text=True, check=True).stdout


def widget_symbols(path):
    """The mangled names the widget library defines, or None when it cannot be read."""
    if path is None:
        for folder in LIBRARY_FOLDERS:
            candidate = os.path.join(folder, "libQt6Widgets.so.6")
            if os.path.exists(candidate):
                path = candidate
                break
    if path is None or not os.path.exists(path):
        return None
    names = set()
    for line in run_nm(["-D", "--defined-only", path]).splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.add(parts[2].split("@")[0])
    return names


def undefined_symbols(archive):
    """(member, mangled name) for every symbol a member of the archive needs."""
    member = os.path.basename(archive)
    for line in run_nm(["-u", archive]).splitlines():
        line = line.strip()
        if not line:
            continue
        if line.endswith(":"):
            member = line[:-1]
            continue
        parts = line.split()
        if len(parts) >= 2 and parts[0] in ("U", "w", "v"):
            yield member, parts[1]


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return dict(zip(names, out.splitlines()))


def offences(archive, widgets):
    needed = list(undefined_symbols(archive))
    readable = demangle(sorted({name for _, name in needed}))
    found = []
    for member, name in needed:
        text = readable.get(name, name)
        if (name in widgets) if widgets is not None else WIDGET_CLASSES.search(text):
            found.append(f"{os.path.basename(archive)}({member}): needs {text}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("archives", nargs="+")
    parser.add_argument("--widgets-library", help="libQt6Widgets.so (default: found in the usual folders)")
    args = parser.parse_args()

    widgets = widget_symbols(args.widgets_library)
    if widgets is None:
        print("check_no_widgets: the widget library was not found; class names are matched instead", file=sys.stderr)
    errors = []
    for archive in args.archives:
        if not os.path.exists(archive):
            errors.append(f"{archive}: not built")
            continue
        errors.extend(offences(archive, widgets))
    for e in errors:
        print(e)
    if errors:
        print(f"check_no_widgets: {len(errors)} widget symbol(s) needed", file=sys.stderr)
        return 1
    print(f"check_no_widgets: {', '.join(os.path.basename(a) for a in args.archives)} need no widget symbol")
    return 0


if __name__ == "__main__":
    sys.exit(main())
