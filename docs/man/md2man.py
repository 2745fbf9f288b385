#!/usr/bin/env python3
"""Turns a manual page written in a small Markdown into troff (man macros).

Usage: md2man.py IN.md OUT.1 --date YYYY-MM-DD --source "skeram 1.0.0" [--lang ru]

The Markdown it knows, and nothing more (anything else is an error, so a page never comes out
half-formatted):

  # name(section) -- summary     the first line: the page's title and its NAME line
  ## TITLE                       a section
  ### Title                      a subsection
  text lines                     a paragraph; a blank line ends it
  * text                         a bullet item (continued by lines indented by two blanks)
  term                           a tagged paragraph: a line of its own, then a line beginning
  : text                           with ": ", continued by lines indented by two blanks; a
                                   further ": " line is one more paragraph of the same item
  ```                            a literal block, up to the next ``` line

and, inside text and terms: `literal` (bold; a hyphen in it is a minus), <META> (italic, for
what the user puts there), *emphasis* (italic), **strong** (bold).
"""

import argparse
import os
import re
import sys

# Per language: the title of the NAME section (man-db's whatis reads it) and the manuals' names.
LANGUAGES = {
    "en": ("NAME", {"1": "User Commands"}),
    "ru": ("НАЗВАНИЕ", {"1": "Пользовательские команды"}),
}


class PageError(Exception):
    pass


def escape(text, literal=False):
    """Troff escapes for plain text; in literal text a hyphen is a minus (options, paths)."""
    text = text.replace("\\", "\\e")
    if literal:
        text = text.replace("-", "\\-")
    return text


META = r"<([^\W\d_][\w.|-]*)>"  # <PATH>, <ПУТЬ>; not <info@example.com>
INLINE = re.compile(r"`([^`]+)`|" + META + r"|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*")


def inline(text):
    out = []
    pos = 0
    for m in INLINE.finditer(text):
        out.append(escape(text[pos:m.start()]))
        code, meta, strong, emph = m.groups()
        if code is not None:
            # <META> inside a literal stays italic: `--wait <SECONDS>`.
            parts = re.split(META, code)
            for i, part in enumerate(parts):
                if part:
                    font = "\\fI" if i % 2 else "\\fB"
                    out.append(font + escape(part, literal=True) + "\\fR")
        elif meta is not None:
            out.append("\\fI" + escape(meta, literal=True) + "\\fR")
        elif strong is not None:
            out.append("\\fB" + escape(strong) + "\\fR")
        else:
            out.append("\\fI" + escape(emph) + "\\fR")
        pos = m.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def text_line(s):
    """One line of running text; a leading dot or quote would be read as a request."""
    s = inline(s.strip())
    return "\\&" + s if s[:1] in (".", "'") else s


def continuation(lines, i):
    """Lines indented by two blanks after an item's first line, joined; returns (text, next index)."""
    parts = []
    while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
        parts.append(lines[i].strip())
        i += 1
    return parts, i


def convert(source, date, origin, lang="en"):
    lines = source.split("\n")
    head = re.fullmatch(r"# ([a-z0-9][a-z0-9-]*)\(([1-8])\) -- (.+)", lines[0])
    if not head:
        raise PageError("line 1: expected '# name(section) -- summary'")
    name, section, summary = head.groups()
    name_title, manuals = LANGUAGES[lang]
    out = [
        f'.\\" Made by md2man.py from {name}.{section}.md; edit that file, not this one.',
        f'.TH "{name.upper()}" "{section}" "{date}" "{origin}" "{manuals.get(section, "")}"',
        f".SH {name_title}",
        f"{escape(name, literal=True)} \\- {inline(summary)}",
    ]
    i = 1
    paragraph = False  # inside running text, so a blank line must start a new one
    in_item = False  # inside a tagged paragraph or a bullet, whose text is indented
    while i < len(lines):
        line = lines[i]
        where = f"line {i + 1}"
        if not line.strip():
            paragraph = False
            i += 1
            continue
        if line.startswith("## "):
            out.append(f'.SH "{escape(line[3:].strip())}"')
            paragraph = in_item = False
            i += 1
        elif line.startswith("### "):
            out.append(f'.SS "{escape(line[4:].strip())}"')
            paragraph = in_item = False
            i += 1
        elif line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            if end == len(lines):
                raise PageError(f"{where}: the literal block is not closed")
            # Inside an item the block takes the item's indent, elsewhere an indent of its own.
            out += [".IP", ".nf"] if in_item else [".PP", ".RS 4", ".nf"]
            for literal in lines[i + 1:end]:
                s = escape(literal, literal=True)
                out.append("\\&" + s if s[:1] in (".", "'") or not s else s)
            out += [".fi"] if in_item else [".fi", ".RE"]
            paragraph = False
            i = end + 1
        elif line.startswith("* "):
            rest, i = continuation(lines, i + 1)
            out.append(".IP \\(bu 2")
            out += [text_line(s) for s in [line[2:]] + rest]
            paragraph, in_item = True, True
        elif line.startswith(": "):
            if not in_item:
                raise PageError(f"{where}: ': ' without a term above it")
            rest, i = continuation(lines, i + 1)
            out.append(".IP")
            out += [text_line(s) for s in [line[2:]] + rest]
            paragraph = True
        elif line.startswith((" ", "#", ":", "-", "+")) or re.match(r"\d+\. ", line):
            raise PageError(f"{where}: not part of the manual Markdown: {line!r}")
        elif i + 1 < len(lines) and lines[i + 1].startswith(": "):
            first = lines[i + 1][2:]
            rest, i = continuation(lines, i + 2)
            out += [".TP", text_line(line)]
            out += [text_line(s) for s in [first] + rest]
            paragraph, in_item = True, True
        else:
            if not paragraph:
                out.append(".PP")
                in_item = False
            out.append(text_line(line))
            paragraph = True
            i += 1
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Manual Markdown to troff")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--date", required=True, help="the page's date, YYYY-MM-DD")
    parser.add_argument("--source", required=True, help='the program and version, e.g. "skeram 1.0.0"')
    parser.add_argument("--lang", default="en", choices=sorted(LANGUAGES), help="the page's language")
    args = parser.parse_args()
    with open(args.input, encoding="utf-8") as f:
        source = f.read()
    try:
        page = convert(source, args.date, args.source, args.lang)
    except PageError as e:
        print(f"md2man: {args.input}: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
