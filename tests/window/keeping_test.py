#!/usr/bin/env python3
"""The level in memory outlives every way the editor can end.

A level is painted in the real window, the run is ended (SIGKILL five
seconds later, or at once by Q, a closed window, SIGTERM, SIGHUP or SIGINT),
and `mbkedit --resume` must start with it: saved from there, the files are
the level painted. A state folder that cannot be written costs one line on
standard error and nothing else. The undo history comes back with the level:
three strokes, SIGKILL, `--resume`, and three Ctrl+Z give the empty grid.
Two editors at once keep two levels: the one killed comes back, not the
one of the editor still running, and a `--resume` with both waiting takes
the newest and says where the other is.

usage: keeping_test.py PROGRAM CLOSER
"""

import os
import shutil
import sys
import tempfile
import time

import drive

PROGRAM, CLOSER = sys.argv[1], sys.argv[2]


def resumed_level(display, work, state):
    levels = os.path.join(work, "resumed")
    os.makedirs(levels)
    ed = drive.Editor(PROGRAM, display, levels, state, "--resume")
    try:
        ed.save(levels, "back")
        status = ed.end("q")
    finally:
        ed.kill()
    if status != 0:
        raise drive.DriveFailure("the resumed run ended with status %d: %s" % (status, ed.stderr_text().strip()))
    if ed.stderr_text():
        raise drive.DriveFailure("the resumed run said: %s" % ed.stderr_text().strip())
    return drive.read(os.path.join(levels, "back.lvl")), drive.read(os.path.join(levels, "back.cre"))


def one_ending(display, how, expected_status):
    work = tempfile.mkdtemp(prefix="mbkkeep.")
    try:
        state = os.path.join(work, "state")
        levels = os.path.join(work, "levels")
        os.makedirs(levels)
        ed = drive.Editor(PROGRAM, display, levels, state)
        try:
            drive.paint_level(ed)
            if how == "kill":
                time.sleep(5)
                status = ed.end(drive.signal.SIGKILL)
            else:
                # The last change is a moment old: only the ending can have
                # written it.
                status = ed.end(drive.SIGNALS.get(how, how), CLOSER)
        finally:
            ed.kill()
        if status != expected_status:
            raise drive.DriveFailure("ended with status %d, not %d" % (status, expected_status))
        if os.listdir(levels):
            raise drive.DriveFailure("the level folder holds %s" % os.listdir(levels))
        if (resumed_level(display, work, state)) != drive.level_bytes():
            raise drive.DriveFailure("the resumed level is not the one painted")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def unwritable_state(display):
    """The state folder's place is a file: one line, and saving still works."""
    work = tempfile.mkdtemp(prefix="mbkkeep.")
    try:
        state = os.path.join(work, "state")
        with open(state, "w") as f:
            f.write("not a folder")
        levels = os.path.join(work, "levels")
        os.makedirs(levels)
        ed = drive.Editor(PROGRAM, display, levels, state)
        try:
            drive.paint_level(ed)
            time.sleep(3)  # past the time a change is kept after
            ed.save(levels, "still")
            status = ed.end("q")
        finally:
            ed.kill()
        if status != 0:
            raise drive.DriveFailure("ended with status %d" % status)
        lines = ed.stderr_text().splitlines()
        if len(lines) != 1 or "could not be kept" not in lines[0]:
            raise drive.DriveFailure("standard error was %r, not one line" % lines)
        saved = drive.read(os.path.join(levels, "still.lvl")), drive.read(os.path.join(levels, "still.cre"))
        if saved != drive.level_bytes():
            raise drive.DriveFailure("the saved level is not the one painted")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def undo_after_kill(display):
    """Three strokes, SIGKILL, --resume: three Ctrl+Z take them all back."""
    work = tempfile.mkdtemp(prefix="mbkkeep.")
    try:
        state = os.path.join(work, "state")
        levels = os.path.join(work, "levels")
        os.makedirs(levels)
        ed = drive.Editor(PROGRAM, display, levels, state)
        try:
            for row in (4, 7, 10):
                ed.drag_row(row, 3, 9)
                time.sleep(0.2)
            time.sleep(5)  # past the time a change is kept after
            ed.end(drive.signal.SIGKILL)
        finally:
            ed.kill()
        ed = drive.Editor(PROGRAM, display, levels, state, "--resume")
        try:
            ed.shot()
            empty = ed.cell(20, 15)
            painted = [(c, r) for r in (4, 7, 10) for c in (3, 6, 9)]
            if any(ed.cell(c, r) == empty for c, r in painted):
                raise drive.DriveFailure("the resumed level does not show the three strokes")
            for n in range(3):
                ed.key("ctrl+z")
            ed.wait_until("three strokes taken back", lambda: all(ed.cell(c, r) == empty for c, r in painted))
            status = ed.end("q")
        finally:
            ed.kill()
        if status != 0:
            raise drive.DriveFailure("the resumed run ended with status %d" % status)
        if ed.stderr_text():
            raise drive.DriveFailure("the resumed run said: %s" % ed.stderr_text().strip())
    finally:
        shutil.rmtree(work, ignore_errors=True)


def two_editors(display):
    """A paints, B beside it paints a stroke; A is killed: --resume gives A's level."""
    work = tempfile.mkdtemp(prefix="mbkkeep.")
    try:
        state = os.path.join(work, "state")
        folders = {}
        for name in ("a", "b", "d"):
            folders[name] = os.path.join(work, name)
            os.makedirs(folders[name])
        a = drive.Editor(PROGRAM, display, folders["a"], state)
        b = None
        try:
            drive.paint_level(a)
            time.sleep(3)  # past the time a change is kept after
            b = drive.Editor(PROGRAM, display, folders["b"], state)
            b.drag_row(4, 3, 5)
            time.sleep(3)
            a.end(drive.signal.SIGKILL)
            # B still runs: A's level is the only one waiting.
            if resumed_level(display, work, state) != drive.level_bytes():
                raise drive.DriveFailure("the resumed level is not the one of the editor killed")
            # A signal, not a key: the keys go to whichever window has the focus.
            if b.end(drive.signal.SIGTERM) != -drive.signal.SIGTERM:
                raise drive.DriveFailure("B ended with status %d" % b.proc.returncode)
        finally:
            a.kill()
            if b:
                b.kill()
        # Both wait now, B's the newer: it is taken (its stroke, not A's wall;
        # without a MOMBAK it cannot be saved), and the line names A's.
        d = drive.Editor(PROGRAM, display, folders["d"], state, "--resume")
        try:
            d.shot()
            empty = d.cell(20, 15)
            if any(d.cell(c, 4) == empty for c in (3, 4, 5)) or d.cell(3, 12) != empty:
                raise drive.DriveFailure("the resumed level is not B's stroke")
            d.end("q")
        finally:
            d.kill()
        said = d.stderr_text().strip()
        expected = "mbkedit: resumed the newest of 2 kept levels, %s; the other is still there: %s" % (
            os.path.join(state, "mbkedit", "level-2.lvl"), os.path.join(state, "mbkedit", "level.lvl"))
        if said != expected:
            raise drive.DriveFailure("standard error was %r, not %r" % (said, expected))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    for tool in ("Xvfb", "xdotool", "import", "xdpyinfo"):
        if shutil.which(tool) is None:
            print("missing %s: skipped" % tool)
            return 77
    if not CLOSER:
        print("no window closer was built: skipped")
        return 77
    xvfb, display = drive.start_xvfb()
    failures = 0
    try:
        cases = [("kill", -9), ("q", 0), ("close", 0), ("term", -15), ("hup", -1), ("int", -2)]
        for how, status in cases:
            try:
                one_ending(display, how, status)
                print("ok: the level comes back after %s" % how)
            except drive.DriveFailure as failure:
                print("FAIL: after %s: %s" % (how, failure))
                failures += 1
        for check, what, told in [
                (undo_after_kill, "undo after a kill", "three Ctrl+Z after a kill and --resume give the empty grid"),
                (two_editors, "two editors", "two editors keep two levels; the one killed comes back"),
                (unwritable_state, "unwritable state folder", "a state folder that is a file costs one line")]:
            try:
                check(display)
                print("ok: %s" % told)
            except drive.DriveFailure as failure:
                print("FAIL: %s: %s" % (what, failure))
                failures += 1
    finally:
        drive.stop_xvfb(xvfb)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
