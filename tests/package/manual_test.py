#!/usr/bin/env python3
"""The manual pages of this build render without a warning and say what the
programs do: each page through `man --warnings`, then its rendered text read.

usage: manual_test.py BUILD-DIR
"""

import os
import re
import shutil
import subprocess
import sys

PAGES = os.path.join(os.path.abspath(sys.argv[1]), "packaging")


def render(name):
    """The page as a reader sees it at 80 columns, and what man warned of."""
    r = subprocess.run(["man", "--warnings", "-l", os.path.join(PAGES, name)], capture_output=True, text=True,
                       env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING=""))
    return r.returncode, r.stdout, r.stderr.strip()


def section(text, title):
    """The lines of one section, up to the next heading."""
    lines = text.splitlines()
    start = lines.index(title) + 1
    end = next((i for i in range(start, len(lines)) if lines[i] and not lines[i][0].isspace()), len(lines))
    return lines[start:end]


def words(lines):
    # Hyphenation at a line end is undone, blanks made one.
    return re.sub(r"\s+", " ", re.sub("\u2010\n\\s*", "", "\n".join(lines))).strip()


def check_mbkedit(text):
    # Blanks made one: a justified line may hold two between words.
    files = [" ".join(line.split()) for line in section(text, "FILES")]
    tag = "$XDG_STATE_HOME/mbkedit/level.lvl, level.cre"
    if tag not in files:
        return "the kept level's FILES entry is not a line of its own: %s" % files[:3]
    if not files[files.index(tag) + 1].startswith("The level in memory"):
        return "the kept level's FILES entry runs on: %s" % files[files.index(tag):][:2]
    synopsis = words(section(text, "SYNOPSIS"))
    if "[FOLDER | FILE.lvl]" not in synopsis:
        return "the synopsis names no level file: %s" % synopsis
    description = words(section(text, "DESCRIPTION"))
    if "Given a level file, FILE.lvl, the editor starts in that file's folder" not in description:
        return "the description does not say what a level file given does"
    return None


def check_mbklevel(text):
    status = words(section(text, "EXIT STATUS"))
    if "problems to standard error" in status or "and so do the problems that check finds" not in status:
        return "EXIT STATUS does not say that check prints its problems on standard output: %s" % status
    check = words(section(text, "COMMANDS"))
    if "one a line on standard output" not in check:
        return "check's entry does not say where its problems go"
    return None


def main():
    if shutil.which("man") is None:
        print("missing man: skipped")
        return 77
    failures = 0
    for name, check in (("mbkedit.1", check_mbkedit), ("mbklevel.1", check_mbklevel)):
        status, text, warnings = render(name)
        problem = ("man ended with status %d" % status if status != 0 else
                   "man warned: %s" % warnings if warnings else check(text))
        if problem:
            print("FAIL: %s: %s" % (name, problem))
            failures += 1
        else:
            print("ok: %s" % name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
