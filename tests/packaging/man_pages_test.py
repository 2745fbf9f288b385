#!/usr/bin/env python3
"""The manual pages against the programs they describe.

Every command and option `skeram-cli --help` lists, every option `skeram --help` lists, every
exit status of skeram-cli, every SKERA_* environment variable the sources read and the udev
rule must have an entry of their own in the page, in English and in each translation; and each
page must render without a warning from man, as lintian renders it.

Usage: man_pages_test.py SOURCE_DIR PAGE_DIR SKERAM SKERAM_CLI
"""

import os
import re
import subprocess
import sys
from pathlib import Path

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def plain(troff):
    """A troff line as read: fonts dropped, escaped minus and backslash as typed."""
    troff = re.sub(r"\\f[BIRP]", "", troff)
    return troff.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def sections(page):
    """{section title: [tagged paragraph's term, ...]} and {section title: running text}."""
    terms, text = {}, {}
    current = ""
    lines = page.read_text(encoding="utf-8").split("\n")
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            current = line[4:].strip().strip('"')
            terms.setdefault(current, [])
            text.setdefault(current, "")
        elif line == ".TP" and i + 1 < len(lines):
            terms[current].append(plain(lines[i + 1]))
        elif not line.startswith("."):
            text[current] = text.get(current, "") + plain(line) + "\n"
    return terms, text


def renders_cleanly(page):
    # As lintian runs it: warnings on, UTF-8 input, 80 columns.
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                       env=env, capture_output=True, text=True)
    if r.returncode != 0 or r.stderr.strip():
        fail(f"{page.name} does not render cleanly: {r.stderr.strip()} (status {r.returncode})")


def options_in(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))


def documented(what, name, terms_of_section, page):
    if not any(re.search(r"(?<![\w-])" + re.escape(what) + r"(?![\w-])", t) for t in terms_of_section):
        fail(f"{page}: {name} {what} has no entry of its own")


# The section titles the checks look under, per language; the pages of a translation lie in a
# folder named after its language.
TITLES = {
    "en": {"OPTIONS": "OPTIONS", "COMMANDS": "COMMANDS", "EXIT STATUS": "EXIT STATUS",
           "ENVIRONMENT": "ENVIRONMENT", "FILES": "FILES", "DEVICE ACCESS": "DEVICE ACCESS"},
    "ru": {"OPTIONS": "ПАРАМЕТРЫ", "COMMANDS": "КОМАНДЫ", "EXIT STATUS": "КОД ВЫХОДА",
           "ENVIRONMENT": "ОКРУЖЕНИЕ", "FILES": "ФАЙЛЫ", "DEVICE ACCESS": "ДОСТУП К ПРИБОРУ"},
}


def what_the_programs_take(source, skeram, cli):
    """The programs' commands, options, exit statuses and SKERA_* variables, from themselves."""
    facts = {}
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    facts["cli options"] = sorted(options_in(help_text))
    forms = set()
    for line in help_text.splitlines():
        m = re.match(r"  skeram-cli ([a-z]+)(?: ([a-z]+)(?= |$))?", line)
        if m:
            forms.add(" ".join(w for w in m.groups() if w))
    if len(forms) < 5:
        fail(f"skeram-cli --help lists only {sorted(forms)}: its form has changed, change this test")
    facts["cli forms"] = sorted(forms)
    for values in ("mpa|kgf", "ru|en"):
        if values not in help_text:
            fail(f"skeram-cli --help no longer lists {values}: change this test")

    # Exit statuses, from the enumeration every command returns.
    header = (source / "src/cli/Cli.h").read_text(encoding="utf-8")
    enum = re.search(r"enum Exit : int \{(.*?)\};", header, re.S)
    facts["cli exit statuses"] = sorted(set(re.findall(r"=\s*(\d+)", enum.group(1)))) if enum else []
    if not facts["cli exit statuses"]:
        fail("no exit statuses found in src/cli/Cli.h: change this test")

    # skeram: its --help, which it answers without a display.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([skeram, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if r.returncode != 0 or not r.stdout.startswith("Usage: skeram "):
        fail(f"skeram --help did not print its usage (status {r.returncode}): {r.stderr.strip()}")
    gui_options, origin = options_in(r.stdout), "skeram --help"
    if len(gui_options) < 3:
        fail(f"only {sorted(gui_options)} found in {origin}: change this test")
    facts["gui options"] = sorted(gui_options)

    # The environment variables of the programs and the simulator, from the sources.
    variables = set()
    for path in (source / "src").rglob("*.cpp"):
        variables |= set(re.findall(r'(?:qEnvironmentVariable(?:IsSet)?|getenv|qgetenv)\("(SKERA_[A-Z_]+)"',
                                    path.read_text(encoding="utf-8")))
    if len(variables) < 3:
        fail(f"only {sorted(variables)} found in src/: change this test")
    facts["variables"] = sorted(variables)
    facts["udev rule"] = (source / "packaging/60-skeram.rules").read_text(encoding="utf-8").splitlines()[-1]
    return facts


def check_pages(folder, lang, facts):
    t = TITLES[lang]
    gui_page, cli_page = folder / "skeram.1", folder / "skeram-cli.1"
    for page in (gui_page, cli_page):
        renders_cleanly(page)
    gui_terms, gui_text = sections(gui_page)
    cli_terms, cli_text = sections(cli_page)
    cli_name, gui_name = f"{lang}/{cli_page.name}", f"{lang}/{gui_page.name}"

    every_term = [term for terms in cli_terms.values() for term in terms]
    for option in facts["cli options"]:
        documented(option, "option", every_term, cli_name)
    for form in facts["cli forms"]:
        if not any(term.startswith(form + " ") or term == form for term in cli_terms.get(t["COMMANDS"], [])):
            fail(f"{cli_name}: the command {form!r} has no entry under {t['COMMANDS']}")
    for values in ("mpa|kgf", "ru|en"):
        documented(values, "value list", cli_terms.get(t["OPTIONS"], []), cli_name)
    for code in facts["cli exit statuses"]:
        if code not in cli_terms.get(t["EXIT STATUS"], []):
            fail(f"{cli_name}: exit status {code} is not under {t['EXIT STATUS']}")
    for option in facts["gui options"]:
        documented(option, "option", gui_terms.get(t["OPTIONS"], []), gui_name)
    for name, terms, text in ((gui_name, gui_terms, gui_text), (cli_name, cli_terms, cli_text)):
        for variable in facts["variables"]:
            documented(variable, "environment variable", terms.get(t["ENVIRONMENT"], []), name)
        documented("/usr/lib/udev/rules.d/60-skeram.rules", "file", terms.get(t["FILES"], []), name)
        if facts["udev rule"] not in text.get(t["DEVICE ACCESS"], ""):
            fail(f"{name}: {t['DEVICE ACCESS']} does not quote the udev rule {facts['udev rule']}")


def main():
    source, pages, skeram, cli = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3], sys.argv[4]
    facts = what_the_programs_take(source, skeram, cli)
    for lang in TITLES:
        check_pages(pages if lang == "en" else pages / lang, lang, facts)
    if failures:
        print(f"man pages: {len(failures)} failed", file=sys.stderr)
        return 1
    print(f"man pages ({', '.join(TITLES)}): {len(facts['cli forms'])} command forms, "
          f"{len(facts['cli options'])} + {len(facts['gui options'])} options, "
          f"{len(facts['cli exit statuses'])} exit statuses, {len(facts['variables'])} environment variables")
    return 0


if __name__ == "__main__":
    sys.exit(main())
