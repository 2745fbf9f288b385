#!/usr/bin/env python3
"""The user manual as it lies beside the program or in the package: a page per language, each
well formed, every picture, style sheet and link inside the manual present, every entry of its
contents leading to a section, and both languages covering the same sections.

Usage: manual_test.py MANUAL_DIR
"""

import sys
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import urlsplit

LANGUAGES = ("ru", "en")
VOID = {"meta", "link", "img", "br", "hr", "input", "source", "wbr", "col", "area", "base", "embed", "track"}
# What the manual must cover, by section id (the program's windows and the help for a silent
# instrument).
SECTIONS = {"start", "download", "grid", "files", "export", "print", "objects", "materials", "screen", "clock",
            "settings", "trouble", "where"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.ids, self.refs, self.anchors, self.images = set(), [], [], []
        self.lang = None
        self.title = ""
        self.in_title = False
        self.errors = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        if tag == "title":
            self.in_title = True
        if "id" in a:
            if a["id"] in self.ids:
                self.errors.append(f"id {a['id']} twice")
            self.ids.add(a["id"])
        for name in ("href", "src"):
            if name in a:
                self.refs.append(a[name])
        if tag == "a" and a.get("href", "").startswith("#"):
            self.anchors.append(a["href"][1:])
        if tag == "img":
            self.images.append(a)
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.errors.append(f"</{tag}> closes <{self.open[-1] if self.open else 'nothing'}>")
            if tag in self.open:
                while self.open and self.open.pop() != tag:
                    pass
            return
        self.open.pop()
        if tag == "title":
            self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.title += data


def check(root):
    sections = {}
    for lang in LANGUAGES:
        path = root / lang / "index.html"
        if not path.is_file():
            fail(f"{path} is missing")
            continue
        page = Page()
        page.feed(path.read_text(encoding="utf-8"))
        page.close()
        name = f"{lang}/index.html"
        for e in page.errors:
            fail(f"{name}: {e}")
        if page.open:
            fail(f"{name}: unclosed {page.open}")
        if page.lang != lang:
            fail(f"{name}: <html lang> is {page.lang}")
        if not page.title.strip():
            fail(f"{name}: no title")
        for ref in page.refs:
            parts = urlsplit(ref)
            if parts.scheme or parts.netloc:
                fail(f"{name}: {ref} leaves the manual (the pages must work offline)")
                continue
            if parts.path:
                target = (path.parent / parts.path).resolve()
                if not target.is_file():
                    fail(f"{name}: {ref} does not exist")
                elif root.resolve() not in target.parents:
                    fail(f"{name}: {ref} lies outside the manual")
        for anchor in page.anchors:
            if anchor not in page.ids:
                fail(f"{name}: #{anchor} leads nowhere")
        for img in page.images:
            if not img.get("alt"):
                fail(f"{name}: a picture without alt text: {img.get('src')}")
        missing = SECTIONS - page.ids
        if missing:
            fail(f"{name}: no section {sorted(missing)}")
        sections[lang] = page.ids
    if len(sections) == 2 and sections["ru"] != sections["en"]:
        fail(f"the languages differ in sections: {sorted(sections['ru'] ^ sections['en'])}")


def main():
    root = Path(sys.argv[1])
    check(root)
    if failures:
        print(f"manual: {len(failures)} failed", file=sys.stderr)
        return 1
    print(f"manual in {root}: {', '.join(LANGUAGES)}, {len(SECTIONS)} sections each, every link present")
    return 0


if __name__ == "__main__":
    sys.exit(main())
