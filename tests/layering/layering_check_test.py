#!/usr/bin/env python3
"""The layering check on a small made-up tree: each kind of violation is found, and what is
allowed passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layering_check  # noqa: E402


class LayeringCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.src = os.path.join(self.root, "src")
        self.qt = os.path.join(self.root, "qt")
        # Qt's header folders: a few names each; qaction.h is in Gui and, for older code, in Widgets.
        for module, names in {"QtWidgets": ["QWidget", "QtWidgets", "qaction.h"],
                              "QtCharts": ["QChartView"], "QtPrintSupport": ["QPrinter"],
                              "QtCore": ["QString"], "QtGui": ["QImage", "qaction.h"]}.items():
            for n in names:
                self.write(f"qt/{module}/{n}", "")
        # A windowless target (core) and one with windows (room_ui).
        self.write("src/room/Data.h", '#include <QString>\n')
        self.write("src/room/Data.cpp", '#include "room/Data.h"\n#include "Local.h"\n#include <QImage>\n'
                                         '#include <qaction.h>\n#include <vector>\n// #include <QWidget>\n')
        self.write("src/room/Local.h", "")
        self.write("src/room/Window.h", '#include "room/Data.h"\n#include <QWidget>\n')
        self.write("src/room/Window.cpp", '#include "room/Window.h"\n#include <QtCharts/QChartView>\n')

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        lines = [f"root {self.root}"]
        lines += [f"widget_headers {self.qt}/{m}" for m in ("QtWidgets", "QtCharts", "QtPrintSupport")]
        lines += [f"allowed_headers {self.qt}/{m}" for m in ("QtCore", "QtGui")]
        lines += ["target core", "windows OFF", f"include {self.src}", f"include {self.qt}/QtCore",
                  f"source {self.src}/room/Data.cpp", f"source {self.src}/room/Data.h"]
        lines += ["target room_ui", "windows ON", f"include {self.src}", f"include {self.qt}/QtWidgets",
                  f"source {self.src}/room/Window.cpp", f"source {self.src}/room/Window.h"]
        description = os.path.join(self.root, "targets.txt")
        with open(description, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        problems, _ = layering_check.run(description)
        return problems

    def test_clean_tree_passes(self):
        # Core, Gui, the standard library, the target's own headers; a commented-out include;
        # widgets where windows are.
        self.assertEqual(self.check(), [])

    def test_each_violation_is_found(self):
        cases = [
            ("bare widget header", "#include <QWidget>\n", "<QWidget>", "QtWidgets"),
            ("module header", "#include <QtWidgets>\n", "<QtWidgets>", "QtWidgets"),
            ("module path", "#include <QtCharts/QChartView>\n", "<QtCharts/QChartView>", "QtCharts"),
            ("print support", "  #  include <QPrinter>\n", "<QPrinter>", "QtPrintSupport"),
            ("window target's header", '#include "room/Window.h"\n', '"room/Window.h"', "room_ui"),
            ("same folder, quoted", '#include "Window.h"\n', '"Window.h"', "room_ui"),
        ]
        for what, line, shown, named in cases:
            with self.subTest(what):
                self.write("src/room/Data.cpp", '#include "room/Data.h"\n' + line)
                problems = self.check()
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("room/Data.cpp", problems[0])
                self.assertIn(shown, problems[0])
                self.assertIn(named, problems[0])

    def test_violation_through_an_unlisted_header(self):
        # Local.h is listed by no target; it is followed because Data.cpp includes it.
        self.write("src/room/Local.h", "#include <QWidget>\n")
        problems = self.check()
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("src/room/Data.cpp -> src/room/Local.h", problems[0])

    def test_a_check_that_sees_nothing_fails(self):
        for module in ("QtWidgets", "QtCharts", "QtPrintSupport"):
            for n in os.listdir(f"{self.qt}/{module}"):
                os.remove(f"{self.qt}/{module}/{n}")
        self.assertTrue(any("no Qt Widgets headers" in p for p in self.check()))


if __name__ == "__main__":
    unittest.main()
