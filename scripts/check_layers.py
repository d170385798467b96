#!/usr/bin/env python3
"""Fails when a source file includes a header from above its own layer or of
a target its own target does not link, or uses Qt's scope guard anywhere in
our code.

    scripts/check_layers.py [--root DIR] [--qt-include DIR | --no-qt]

Rules, for every .h/.cpp under src/ and sim/:
  * a file in src/<layer>/ (sub-folders included) includes headers of its own
    layer and of the layers below it only, in the order of LAYERS;
  * a file of a target (the nearest folder above it whose CMakeLists.txt
    makes a library with vyx_layer(NAME LINKS ...)) includes headers of its
    own target and of the targets it links, directly or through them, only:
    the link lists are read from every CMakeLists.txt under src/, with the
    target_link_libraries calls that add to them. A sub-folder that is its
    own target thus never includes the files of its layer's root target,
    which is built on top of it; a layer whose root is no target keeps
    headers at its root that all its sub-folders share;
  * sim/ includes nothing of ours but rtl;
  * include/ (the client library's header, shared by sim/ and the
    connection's binding) includes nothing of ours;
  * a Qt module's headers are included only by a target that links the
    module, directly or through its links (Qt6::Widgets brings Qt6::Gui,
    which brings Qt6::Core); a file outside any target only from the lowest
    layer that links it (QT_MODULES). Qt's include folder is asked of qmake6
    when not given.
And for every source under the folders of GUARDED_FOLDERS:
  * no qScopeGuard or QScopeGuard outside comments: its destructor is
    noexcept, so a clean-up that raises inside the bracket it closes ends the
    program; rtl::ScopeGuard and rtl::UpdateBracket pass the error on.

Prints one line per offence and exits 1; exits 0 when all is well. Only the
text of the files is read, so it runs in about a second and needs no build.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# Bottom to top; a layer may include its own headers and those to its left.
LAYERS = [
    "rtl", "table", "table_actions", "foundation", "forms", "controls",
    "marketdata", "connection", "windows", "transactions", "risk",
    "elements", "shell", "admin", "quotes", "edition",
]
LEVEL = {name: i for i, name in enumerate(LAYERS)}

# sim/ is a separate library written against the run-time services only.
SIM_LEVEL = LEVEL["rtl"]

# The lowest layer that links each Qt module; modules not named here are not checked.
QT_MODULES = {
    "QtCore": "rtl",
    "QtGui": "table_actions",
    "QtWidgets": "forms",
    "QtOpenGLWidgets": "forms",
    "QtPrintSupport": "forms",
}
# The CMake target of each checked module, and the modules each one brings.
QT_TARGETS = {module: "Qt6::" + module[2:] for module in QT_MODULES}
QT_IMPLIED = {
    "Qt6::Gui": ["Qt6::Core"],
    "Qt6::Widgets": ["Qt6::Gui"],
    "Qt6::OpenGLWidgets": ["Qt6::Widgets"],
    "Qt6::PrintSupport": ["Qt6::Widgets"],
}

CMAKE_COMMENT = re.compile(r"#[^\n]*")
LAYER_CALL = re.compile(r"\bvyx_layer\s*\(([^)]*)\)", re.S)
LINK_CALL = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# Our code, wherever it is built: the layers, the simulated system, the
# program, its tests, tools, benchmarks and fuzz targets.
GUARDED_FOLDERS = ("src", "include", "sim", "app", "tests", "tools", "bench", "fuzz")
QT_SCOPE_GUARD = re.compile(r"\b[qQ]ScopeGuard\b")


def find_qt_include():
    qmake = shutil.which("qmake6")
    if qmake:
        try:
            out = subprocess.run([qmake, "-query", "QT_INSTALL_HEADERS"],
                                 capture_output=True, text=True, check=True).stdout.strip()
            if os.path.isdir(out):
                return out
        except (OSError, subprocess.CalledProcessError):
            pass
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6",
                 "/usr/include/qt6"):
        if os.path.isdir(base):
            return base
    return None


def qt_header_modules(qt_include):
    """Maps both spellings of a Qt header (<QWidget>, <QtWidgets/QWidget>) to its module."""
    modules = {}
    for module in QT_MODULES:
        folder = os.path.join(qt_include, module)
        if not os.path.isdir(folder):
            continue
        modules[module] = module  # <QtWidgets>, the whole module
        for name in os.listdir(folder):
            modules.setdefault(name, module)
            modules[module + "/" + name] = module
    return modules


class Targets:
    """The libraries the CMakeLists.txt files under src/ make with vyx_layer,
    by folder, and what each links, directly or through the targets it links."""

    def __init__(self, src):
        self.by_folder = {}  # folder -> target name
        self.links = {}      # target name -> names it links
        self.folder_of = {}  # target name -> folder
        self.closures = {}
        if not os.path.isdir(src):
            return
        for base, dirs, files in os.walk(src):
            dirs.sort()
            if "CMakeLists.txt" in files:
                self.read(base, os.path.join(base, "CMakeLists.txt"))

    def read(self, folder, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = CMAKE_COMMENT.sub("", f.read())
        for m in LAYER_CALL.finditer(text):
            words = m.group(1).split()
            if not words:
                continue
            name, links = words[0], []
            if "LINKS" in words:
                links = words[words.index("LINKS") + 1:]
            self.by_folder[folder] = name
            self.folder_of[name] = folder
            self.links.setdefault(name, []).extend(links)
        for m in LINK_CALL.finditer(text):
            words = m.group(1).split()
            if words and words[0] in self.links:
                self.links[words[0]].extend(w for w in words[1:] if w not in LINK_KEYWORDS)

    def closure(self, name):
        """Every name the target links, directly or through the targets it links,
        with the Qt modules those bring; the target itself included."""
        if name in self.closures:
            return self.closures[name]
        seen, queue = set(), [name]
        while queue:
            current = queue.pop()
            if current in seen:
                continue
            seen.add(current)
            queue.extend(self.links.get(current, []))
            queue.extend(QT_IMPLIED.get(current, []))
        self.closures[name] = seen
        return seen

    def of(self, path, src):
        """The target a file under src/ belongs to: the nearest folder above it
        that is one, up to its layer's root; None for none."""
        folder = os.path.dirname(path)
        while True:
            name = self.by_folder.get(folder)
            if name:
                return name
            parent = os.path.dirname(folder)
            if folder == src or parent == src or parent == folder or not folder.startswith(src):
                return None
            folder = parent


class Checker:
    def __init__(self, root, qt_modules):
        self.root = os.path.abspath(root)
        self.src = os.path.join(self.root, "src")
        self.qt_modules = qt_modules
        self.targets = Targets(self.src)
        self.errors = []

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def place(self, path):
        """(layer, target) of a path under src/, or None outside src/; the
        target is None for a file of no target."""
        rel = os.path.relpath(path, self.src)
        if rel.startswith(".."):
            return None
        parts = rel.split(os.sep)
        if len(parts) < 2:
            return None
        return parts[0], self.targets.of(path, self.src)

    def target_name(self, place):
        layer, target = place
        if target is None:
            return layer
        return os.path.relpath(self.targets.folder_of[target], self.src).replace(os.sep, "/")

    def resolve(self, includer, spelling, text):
        """The path an include names inside the tree, or None for outside headers."""
        if spelling == '"':
            local = os.path.normpath(os.path.join(os.path.dirname(includer), text))
            if os.path.exists(local):
                return local
        first = text.split("/", 1)[0]
        if "/" in text and (first in LEVEL or os.path.isdir(os.path.join(self.src, first))):
            return os.path.normpath(os.path.join(self.src, text))
        return None

    def read_lines(self, path):
        """The lines of a source, or None (and an error) when it cannot be read."""
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.readlines()
        except OSError as e:
            self.errors.append(f"{self.rel(path)}: cannot read: {e}")
            return None

    def check_file(self, path, own_level, own_place, outside="sim"):
        lines = self.read_lines(path)
        if lines is None:
            return
        in_comment = False
        for number, line in enumerate(lines, 1):
            stripped = line.strip()
            if in_comment:
                in_comment = "*/" not in stripped
                continue
            if stripped.startswith("/*") and "*/" not in stripped:
                in_comment = True
                continue
            m = INCLUDE.match(line)
            if not m:
                continue
            spelling, text = m.group(1), m.group(2).strip()
            where = f"{self.rel(path)}:{number}"
            self.check_include(where, path, own_level, own_place, spelling, text, outside)

    def check_include(self, where, path, own_level, own_place, spelling, text, outside="sim"):
        own_name = own_place[0] if own_place else outside
        own_target = own_place[1] if own_place else None
        module = self.qt_modules.get(text) if spelling == "<" else None
        if module:
            if own_target is not None:
                if QT_TARGETS[module] not in self.targets.closure(own_target):
                    self.errors.append(
                        f"{where}: <{text}> is {module}, which {self.target_name(own_place)} "
                        f"({own_target}) does not link")
                return
            lowest = QT_MODULES[module]
            if own_level < LEVEL[lowest]:
                self.errors.append(
                    f"{where}: <{text}> is {module}, which starts at {lowest}; {own_name} is below it")
            return
        target = self.resolve(path, spelling, text)
        if target is None:
            return
        place = self.place(target)
        if place is None:
            return
        layer, sub = place
        if layer not in LEVEL:
            self.errors.append(f"{where}: includes \"{text}\" from src/{layer}, which is not a known layer")
            return
        if LEVEL[layer] > own_level:
            self.errors.append(
                f"{where}: {own_name} includes \"{text}\" from {layer}, a layer above it")
        elif own_target is not None and sub is not None and sub not in self.targets.closure(own_target):
            self.errors.append(
                f"{where}: {self.target_name(own_place)} ({own_target}) includes \"{text}\" of "
                f"{self.target_name(place)} ({sub}), which it does not link")

    def check_scope_guards(self, path):
        lines = self.read_lines(path)
        if lines is None:
            return
        in_comment = False
        for number, line in enumerate(lines, 1):
            code = ""
            rest = line
            while rest:
                if in_comment:
                    end = rest.find("*/")
                    if end < 0:
                        rest = ""
                    else:
                        rest, in_comment = rest[end + 2:], False
                    continue
                start, line_comment = rest.find("/*"), rest.find("//")
                if line_comment >= 0 and (start < 0 or line_comment < start):
                    code += rest[:line_comment]
                    break
                if start < 0:
                    code += rest
                    break
                code, rest, in_comment = code + rest[:start], rest[start + 2:], True
            if QT_SCOPE_GUARD.search(code):
                self.errors.append(
                    f"{self.rel(path)}:{number}: Qt's scope guard ends the program when its clean-up raises; "
                    f"use rtl::ScopeGuard or rtl::UpdateBracket")

    def run(self):
        if os.path.isdir(self.src):
            for layer in sorted(os.listdir(self.src)):
                folder = os.path.join(self.src, layer)
                if not os.path.isdir(folder):
                    continue
                if layer not in LEVEL:
                    self.errors.append(f"src/{layer}: not a known layer (add it to LAYERS in {os.path.basename(__file__)})")
                    continue
                for path in self.sources(folder):
                    self.check_file(path, LEVEL[layer], self.place(path))
        sim = os.path.join(self.root, "sim")
        if os.path.isdir(sim):
            for path in self.sources(sim):
                self.check_file(path, SIM_LEVEL, None)
        shared = os.path.join(self.root, "include")
        if os.path.isdir(shared):
            for path in self.sources(shared):
                self.check_file(path, -1, None, "include")
        for name in GUARDED_FOLDERS:
            folder = os.path.join(self.root, name)
            if os.path.isdir(folder):
                for path in self.sources(folder):
                    self.check_scope_guards(path)
        return self.errors

    @staticmethod
    def sources(folder):
        for base, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(base, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--qt-include", help="Qt's include folder (default: asked of qmake6)")
    parser.add_argument("--no-qt", action="store_true", help="skip the Qt module rule")
    args = parser.parse_args()

    qt_modules = {}
    if not args.no_qt:
        qt_include = args.qt_include or find_qt_include()
        if qt_include is None:
            print("check_layers: Qt headers not found; the Qt module rule is skipped", file=sys.stderr)
        else:
            qt_modules = qt_header_modules(qt_include)

    errors = Checker(args.root, qt_modules).run()
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} offence(s): an include across a layer or target boundary, or Qt's scope guard",
              file=sys.stderr)
        return 1
    print("check_layers: every include stays within its target and what it links, and no Qt scope guard is used")
    return 0


if __name__ == "__main__":
    sys.exit(main())
