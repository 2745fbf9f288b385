#!/usr/bin/env python3
"""Checks the layering of the program's targets, as the build describes them in targets.txt.

A source of a target without windows (one that links no Qt widget module) must not include a
header of Qt Widgets, Charts or PrintSupport, nor a header that only targets with windows list,
neither itself nor through the project headers it includes.

targets.txt, one entry a line (written by tests/layering/CMakeLists.txt):
    root DIR              the source and build folders; only files under them are followed
    widget_headers DIR    the header folder of a widget module (QtWidgets, ...)
    allowed_headers DIR   the header folder of a module windowless code may use (QtCore, QtGui)
    target NAME           a target; the lines up to the next target are its own:
    windows ON|OFF          whether it links a widget module
    include DIR             an include folder
    source FILE             a source or header it lists

Usage: layering_check.py TARGETS_FILE     exit status 1 and one line per violation when broken
"""

import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
WIDGET_MODULES = ("QtWidgets", "QtCharts", "QtPrintSupport")


class Target:
    def __init__(self, name):
        self.name = name
        self.windows = False
        self.includes = []
        self.sources = []


def read_description(path):
    roots, widget_dirs, allowed_dirs, targets = [], [], [], []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            key, _, value = line.partition(" ")
            value = value.strip()
            if key == "target":
                targets.append(Target(value))
                continue
            if key in ("windows", "include", "source") and not targets:
                raise ValueError(f"{path}:{n}: '{key}' before any target")
            if key == "root":
                roots.append(os.path.realpath(value))
            elif key == "widget_headers":
                widget_dirs.append(value)
            elif key == "allowed_headers":
                allowed_dirs.append(value)
            elif key == "windows":
                targets[-1].windows = value.upper() in ("ON", "1", "TRUE", "YES")
            elif key == "include":
                if value:
                    targets[-1].includes.append(value)
            elif key == "source":
                targets[-1].sources.append(os.path.realpath(value))
            else:
                raise ValueError(f"{path}:{n}: unknown line '{line}'")
    return roots, widget_dirs, allowed_dirs, targets


def header_names(dirs):
    """Each header file name of the folders, with the folder's name (QtWidgets, ...)."""
    names = {}
    for d in dirs:
        if os.path.isdir(d):
            module = os.path.basename(os.path.normpath(d))
            for e in os.listdir(d):
                if os.path.isfile(os.path.join(d, e)):
                    names.setdefault(e, module)
    return names


class Checker:
    def __init__(self, roots, widget_dirs, allowed_dirs, targets):
        self.roots = roots
        self.targets = targets
        # Names that only a widget module has: <QWidget>, <qchartview.h>, <QtWidgets>.
        allowed = header_names(allowed_dirs)
        self.widget_names = {n: m for n, m in header_names(widget_dirs).items() if n not in allowed}
        # Headers that only targets with windows list.
        windowless_files = {s for t in targets if not t.windows for s in t.sources}
        self.window_headers = {}
        for t in targets:
            if t.windows:
                for s in t.sources:
                    if s not in windowless_files and not s.endswith((".c", ".cc", ".cpp")):
                        self.window_headers.setdefault(s, t.name)
        self._includes = {}

    def in_project(self, path):
        return any(path == r or path.startswith(r + os.sep) for r in self.roots)

    def includes_of(self, path):
        if path not in self._includes:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self._includes[path] = INCLUDE.findall(f.read())
            except OSError:
                self._includes[path] = []
        return self._includes[path]

    def resolve(self, path, quote, name, include_dirs):
        """The project file an include names, or None (a system or Qt header)."""
        dirs = ([os.path.dirname(path)] if quote == '"' else []) + include_dirs
        for d in dirs:
            candidate = os.path.realpath(os.path.join(d, name))
            if self.in_project(candidate) and os.path.isfile(candidate):
                return candidate
        return None

    def widget_include(self, name):
        """Why the include names a widget module's header, or None."""
        first = name.split("/", 1)[0]
        if first in WIDGET_MODULES:
            return f"a header of {first}"
        if "/" not in name and name in self.widget_names:
            return f"a header of {self.widget_names[name]}"
        return None

    def check_target(self, target):
        include_dirs = [d for d in target.includes if self.in_project(os.path.realpath(d))]
        problems = []
        reported = set()
        for source in target.sources:
            # Depth-first through the project headers, remembering how each file was reached.
            stack = [(source, [])]
            seen = set()
            while stack:
                path, via = stack.pop()
                if path in seen:
                    continue
                seen.add(path)
                for quote, name in self.includes_of(path):
                    shown = f"<{name}>" if quote == "<" else f'"{name}"'
                    why = self.widget_include(name)
                    resolved = None
                    if why is None:
                        resolved = self.resolve(path, quote, name, include_dirs)
                        if resolved in self.window_headers:
                            why = f"a header of {self.window_headers[resolved]}, which has windows"
                    if why is not None:
                        key = (path, name)
                        if key not in reported:
                            reported.add(key)
                            chain = " -> ".join(self.rel(v) for v in via + [path])
                            problems.append(f"{chain}: {target.name} has no windows, "
                                            f"yet this includes {shown}, {why}")
                        continue
                    if resolved is not None:
                        stack.append((resolved, via + [path]))
        return problems

    def rel(self, path):
        for r in self.roots:
            if path.startswith(r + os.sep):
                return os.path.relpath(path, r)
        return path

    def check(self):
        problems = []
        for t in self.targets:
            if not t.windows:
                problems.extend(self.check_target(t))
        return problems


def run(description):
    roots, widget_dirs, allowed_dirs, targets = read_description(description)
    checker = Checker(roots, widget_dirs, allowed_dirs, targets)
    # A check that sees nothing passes for nothing: the description must name both sides and
    # the widget headers must be there.
    errors = []
    if "QWidget" not in checker.widget_names:
        errors.append(f"no Qt Widgets headers found in {widget_dirs}")
    if not any(t.windows for t in targets) or not any(not t.windows for t in targets):
        errors.append("the build describes no targets with windows or none without")
    if errors:
        return errors, 0
    return checker.check(), sum(1 for t in targets if not t.windows)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems, windowless = run(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} violation(s): code without windows must not include widget "
              "headers; move the code that needs them into a target with windows (a *_ui target)")
        return 1
    print(f"layering: {windowless} targets without windows include no widget header")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
