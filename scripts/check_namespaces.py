#!/usr/bin/env python3
"""Fails when a layer library defines a symbol of ours at global scope.

    scripts/check_namespaces.py [BUILD_DIR]        (default: build)

Every name a layer declares lives in its layer's namespace, so every symbol
defined in BUILD_DIR/src/**/*.a must belong to a namespace: a layer's
(LAYERS), the anonymous one, or a library's (std, Qt's Q*/q* names, ...).
Allowed at global scope are only main, VYX_*/vyx_* helpers, and what the
compiler, moc and rcc generate (static initialisers, switch tables,
qInitResources_*/qt_resource_*). Template instantiations count by the
template's own scope, so std::vector<T> and QList<T> pass whatever T is.

The symbols are read mangled (nm -P --defined-only), where the outermost
scope is plain to see, and shown demangled. Prints every offender with the
object file that defines it and exits 1; exits 0 when there is none.
"""

import argparse
import os
import re
import subprocess
import sys

LAYERS = [
    "rtl", "table", "table_actions", "foundation", "forms", "controls",
    "marketdata", "connection", "windows", "transactions", "risk",
    "elements", "shell", "admin", "quotes", "edition",
]

# Namespaces of the compiler's run time and of the libraries the layers use;
# their template instantiations are emitted into our objects.
LIBRARY_NAMESPACES = {"std", "__gnu_cxx", "__cxxabiv1", "__gnu_debug", "pugi", "testing", "benchmark"}
ANONYMOUS = "_GLOBAL__N_1"
# Qt is built without a namespace: its classes, helpers and moc's and rcc's output
# live at global scope under these spellings.
QT_NAME = re.compile(r"^(Q[A-Z_]|Qt[A-Z]?|q[A-Z_]|qt_|qHash$|qobject_cast$)")
ICU_NAME = re.compile(r"^icu_\d+$")
OURS_ALLOWED = re.compile(r"^(main$|VYX_|vyx_)")
# Unmangled names the toolchain makes: .LC0, _GLOBAL__sub_I_x.cpp, __tcf_0,
# CSWTCH.12 switch tables, C.0.1 constant arrays behind initializer lists,
# DW.ref.* personality references, clang's GCC_except_tableN exception tables,
# sanitizer metadata.
GENERATED = re.compile(r"^(\.|_|CSWTCH\.|C\.\d+\.\d+$|DW\.ref\.|GCC_except_table\d+$|qt_|qInitResources|qCleanupResources)")

# Types nm -P prints for symbols worth checking ('n' marks comdat group names,
# which repeat a real symbol's name with a D5/C5 suffix).
CHECKED_TYPES = set("BbDdRrTtVvWwuGgSsi")


class Demangled(Exception):
    pass


def source_name(s, i):
    """<length><identifier> at s[i]; returns (identifier, next index)."""
    j = i
    while j < len(s) and s[j].isdigit():
        j += 1
    if j == i:
        raise Demangled(s)
    n = int(s[i:j])
    return s[j:j + n], j + n


def skip_call_offset(s, i):
    """h <number> _  |  v <number> _ <number> _"""
    if s[i] == "h":
        return s.index("_", i + 1) + 1
    if s[i] == "v":
        return s.index("_", s.index("_", i + 1) + 1) + 1
    raise Demangled(s)


def outer_scope(sym):
    """The outermost scope of a mangled name: ('std', name) for std::, ('global', name)
    for an unscoped name, ('scope', name) for the first component of a nested one.
    A 'local' flag says the name has internal linkage (static at namespace scope)."""
    s = sym.split(".", 1)[0]  # .cold, .isra.0, .constprop.0 clones
    if not s.startswith("_Z"):
        return None
    i = 2
    of_class = False
    while True:
        two = s[i:i + 2]
        if two in ("TV", "TI", "TS", "TT", "TC"):
            i += 2  # vtable, typeinfo, its name, VTT of the class that follows
            of_class = True
        elif two in ("GV", "GR", "TH", "TW"):
            i += 2  # guard variable, reference temporary, thread-local wrapper of the entity that follows
        elif two in ("Th", "Tv"):
            i = skip_call_offset(s, i + 1)
        elif two == "Tc":
            i = skip_call_offset(s, skip_call_offset(s, i + 2))
        elif two == "ZZ" or s[i] == "Z":
            i += 1  # a local entity belongs to its enclosing function
        else:
            break
    local = False
    if s[i] == "L":
        local, i = True, i + 1
    if s[i] == "N":
        i += 1
        while s[i] in "rVK":
            i += 1
        if s[i] in "RO":
            i += 1
        if s.startswith("St", i) or s[i] == "S" and s[i + 1] in "absiod":
            return "std", "std", local
        if s[i].isdigit():
            name, _ = source_name(s, i)
            return "scope", name, local
        raise Demangled(sym)
    if s.startswith("St", i) or s[i] == "S" and s[i + 1] in "absiod":
        return "std", "std", local
    if s[i].isdigit():
        name, _ = source_name(s, i)
        return ("scope" if of_class else "global"), name, local
    if s[i].islower():
        return "global", "operator", local  # an operator at global scope
    raise Demangled(sym)


KEYWORDS = {"const", "volatile", "unsigned", "signed", "char", "char8_t", "char16_t", "char32_t",
            "wchar_t", "bool", "short", "int", "long", "float", "double", "void", "decltype", "auto"}


def only_library_types(demangled):
    """True when a global operator takes nothing but Qt's, the standard library's and
    built-in types: an inline operator of Qt's own headers emitted out of line."""
    params = demangled[demangled.find("("):]
    params = re.sub(r"std::[\w:]*", "", params)
    words = [w for w in re.findall(r"[A-Za-z_]\w*", params) if w not in KEYWORDS]
    return all(QT_NAME.match(w) for w in words)


def offence(sym, demangled=""):
    """Why a symbol is out of place, or None when it is where it belongs."""
    if not sym.startswith("_Z"):
        if GENERATED.match(sym) or OURS_ALLOWED.match(sym):
            return None
        return "global variable or extern \"C\" function"
    try:
        scoped = outer_scope(sym)
    except (Demangled, IndexError, ValueError):
        return "unrecognised mangled name (check it by hand)"
    kind, name, local = scoped
    if kind == "std":
        return None
    if kind == "scope":
        if name in LAYERS or name in LIBRARY_NAMESPACES or name == ANONYMOUS \
                or QT_NAME.match(name) or ICU_NAME.match(name):
            return None
        return f"in {name}, a class or namespace at global scope"
    if OURS_ALLOWED.match(name) or QT_NAME.match(name):
        return None
    # The compiler's own static initialiser of a translation unit: it is mangled
    # when a unity batch gathers several files' initialisers into one.
    if name.startswith("__static_initialization_and_destruction_"):
        return None
    if name == "operator" and only_library_types(demangled):
        return None
    return "file-local name at global scope" if local else "at global scope"


def read_symbols(archives):
    """[(archive, object, symbol)] of every checked symbol the archives define."""
    found = []
    for archive in archives:
        out = subprocess.run(["nm", "-A", "-P", "--defined-only", archive],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            head, _, rest = line.rpartition(": ")
            fields = rest.split()
            if len(fields) < 2 or fields[1] not in CHECKED_TYPES:
                continue
            m = re.match(r"^(.*)\[(.*)\]$", head)
            obj = m.group(2) if m else os.path.basename(head)
            sym = fields[0]
            if sym.startswith("_Z"):
                sym = sym.split(".", 1)[0]  # a .cold or .isra clone is its function
            found.append((archive, obj, sym))
    return found


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n",
                         capture_output=True, text=True, check=True).stdout.splitlines()
    return dict(zip(names, out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("-v", "--verbose", action="store_true",
                        help="list every member of a class at global scope, not just the class")
    args = parser.parse_args()

    src = os.path.join(args.build_dir, "src")
    archives = sorted(os.path.join(base, f) for base, _, files in os.walk(src)
                      for f in files if f.endswith(".a"))
    if not archives:
        print(f"check_namespaces: no layer libraries under {src}; build first", file=sys.stderr)
        return 2

    symbols = read_symbols(archives)
    names = demangle(sorted({s for _, _, s in symbols}))
    offenders = {}
    for archive, obj, sym in symbols:
        why = offence(sym, names[sym])
        if why:
            offenders.setdefault(os.path.relpath(archive, args.build_dir), {}).setdefault(sym, (obj, why))
    if not offenders:
        print(f"check_namespaces: every symbol of {len(archives)} layer libraries is in a namespace")
        return 0

    count = 0
    for archive, syms in sorted(offenders.items()):
        print(f"{archive}:")
        # A class at global scope brings its members, vtable and typeinfo along:
        # it is named once with the objects that define them, unless -v asks for all.
        classes, single = {}, []
        for sym, (obj, why) in syms.items():
            if why.startswith("in ") and not args.verbose:
                classes.setdefault(why, []).append(obj)
            else:
                single.append((names[sym], why, obj))
        lines = [(why[3:], f"{why[3:]}: {len(objs)} symbol(s) ({', '.join(sorted(set(objs)))})")
                 for why, objs in classes.items()]
        lines += [(name, f"{name}    ({why}; {obj})") for name, why, obj in single]
        for _, line in sorted(lines):
            print(f"    {line}")
        count += len(syms)
    print(f"check_namespaces: {count} symbol(s) defined outside a namespace", file=sys.stderr)
    return 1

if __name__ == "__main__":
    sys.exit(main())
