#!/usr/bin/env python3
"""The real window under a private Xvfb: the probe program shows the default
palette as swatches; a click and keys go in with xdotool, a screenshot comes
out with ImageMagick, and the colours of a few swatches are checked against
the colour registers at 8 bits, at 2x and, resized, at 3x between black
bands; the text screen shows its cells' colours and a blinking cursor, and a
click there arrives in the text mode's driver coordinates. Q, closing the
window and Escape must each end the program with status 0; two programs on
one display each get their own window; without a display the program says
so in one line and ends with status 1.

usage: window_test.py PROBE OUTPUT-DIR [CLOSER]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import drive

PROBE = os.path.realpath(sys.argv[1])
OUTDIR = os.path.realpath(sys.argv[2])
CLOSER = os.path.realpath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else ""
FAILURE_SHOT = os.path.join(OUTDIR, "window_test_failure.png")

# Registers of the default palette and their 8-bit colours (v * 255 / 63,
# rounded): 4 is (42,0,0), 40 is (63,0,0), 100 is (45,63,63), 20 is grey 14.
WANT = {4: (170, 0, 0), 40: (255, 0, 0), 100: (182, 255, 255), 20: (57, 57, 57), 0: (0, 0, 0)}
BLACK = (0, 0, 0)


class Checks:
    def __init__(self):
        self.failures = 0
        self.win = None

    def fail(self, what):
        print("FAIL: %s" % what)
        self.failures += 1
        if self.win is not None and self.win.last is not None:
            self.win.save_shot(FAILURE_SHOT)
            print("screenshot: %s" % FAILURE_SHOT)

    def expect(self, condition, what):
        if not condition:
            self.fail(what)
        return condition


class Probe(drive.Window):
    """One run of the probe in the work folder; what it says on standard
    output is read back line by line."""

    def __init__(self, display, work):
        self.out = os.path.join(work, "out")
        super().__init__([PROBE], display, cwd=work, stdout=self.out, stderr=os.path.join(work, "err"))

    def lines(self):
        with open(self.out) as f:
            return f.read().splitlines()

    def said(self):
        return "|".join(self.lines())

    def expect_line(self, checks, line):
        """Waits for the line for at most two seconds."""
        deadline = time.time() + 2
        while line not in self.lines():
            if time.time() > deadline:
                checks.fail("expected the line '%s'; the program said: %s" % (line, self.said()))
                return
            time.sleep(0.05)

    def expect_exit_zero(self, checks, what):
        try:
            status = self.wait_end(timeout=5)
        except drive.DriveFailure:
            checks.fail("%s: the program did not end" % what)
            return
        if status != 0:
            checks.fail("%s: exit status %d: %s" % (what, status, self.stderr_text().strip()))

    def shot_until(self, predicate, tries=40):
        """Screenshots until the predicate holds, for about two seconds."""
        for _ in range(tries):
            self.shot()
            if predicate():
                return True
            time.sleep(0.05)
        return False


def swatch_pixel(win, colour):
    """The centre of swatch `colour` in the window at 2x."""
    return win.window_pixel((colour % 16 * 20 + 10) * 2, (colour // 16 * 12 + 6) * 2)


def swatches_click_keys_and_q(checks, win):
    checks.expect(win.size() == (640, 400), "window is %d x %d, expected 640 x 400" % win.size())
    win.shot_until(lambda: swatch_pixel(win, 4) == WANT[4])
    for colour, want in WANT.items():
        got = swatch_pixel(win, colour)
        checks.expect(got == want, "swatch %d is %s, expected %s" % (colour, got, want))
    # Below the 16 rows of swatches and around the picture all is black.
    checks.expect(win.window_pixel(320, 396) == BLACK, "the bottom band is not black")

    # A click at window pixel (45, 30) is screen pixel (22, 15): swatch 17,
    # driver coordinates (44, 15).
    win.x("mousemove", "--window", win.id, "45", "30", "click", "1")
    win.expect_line(checks, "press 44 15")
    checks.expect(win.shot_until(lambda: win.window_pixel(76, 44) == (255, 255, 255)),
                  "the clicked swatch is %s, expected white" % (win.window_pixel(76, 44),))

    # Keys go in as real input (XTEST) to the window under the pointer.
    # Key words: scan code high, character low; extended keys have character
    # 0. F11 switches the window to full screen and back and reaches nobody.
    # B rings the bell: a tone where there is sound, nothing here, and the
    # program goes on.
    win.x("key", "a", "Left", "F1", "Return", "BackSpace", "Tab", "Delete", "F11", "F11", "shift+b")
    keys = ["key 1E61", "key 4B00", "key 3B00", "key 1C0D", "key 0E08", "key 0F09", "key 5300", "key 3042"]
    for line in keys:
        win.expect_line(checks, line)
    seen = [line for line in win.lines() if line.startswith("key")]
    checks.expect(len(seen) == len(keys), "expected %d keys, the program saw %d: %s" %
                  (len(keys), len(seen), win.said()))

    # 1000 x 700 holds 3x (960 x 600) with black bands of 20 and 50 pixels.
    win.x("windowsize", win.id, "1000", "700")
    ok = win.shot_until(lambda: win.window_pixel(290, 68) == WANT[4])
    checks.expect(ok, "at 3x swatch 4 is %s, expected %s" % (win.window_pixel(290, 68), WANT[4]))
    checks.expect(win.window_pixel(20 + 100 % 16 * 60 + 30, 50 + 100 // 16 * 36 + 18) == WANT[100],
                  "at 3x swatch 100 is not %s" % (WANT[100],))
    checks.expect(win.window_pixel(10, 350) == BLACK and win.window_pixel(500, 25) == BLACK,
                  "at 3x the bands are not black")

    # The text screen at 640 x 400, centred at (180, 150): a blank yellow-on-
    # blue cell at row 1, column 5, and the cursor blinking in light grey
    # under row 3, column 6.
    win.key("t")
    win.expect_line(checks, "text")
    on = off = 0
    for _ in range(12):
        win.shot()
        cursor = win.window_pixel(180 + 43, 150 + 45)
        on += cursor == (170, 170, 170)
        off += cursor == BLACK
        time.sleep(0.08)
    blue = win.window_pixel(180 + 35, 150 + 8)
    checks.expect(blue == (0, 0, 170), "the blue text cell is %s" % (blue,))
    checks.expect(on > 0 and off > 0, "the cursor did not blink: %d shots on, %d off" % (on, off))
    # In text mode the driver counts 640 x 200: window (281, 201) is (101, 25).
    win.x("mousemove", "--window", win.id, "281", "201", "click", "1")
    win.expect_line(checks, "press 101 25")

    win.x("key", "q")
    win.expect_line(checks, "key 1071")
    win.expect_exit_zero(checks, "Q")


def cpu_seconds(pid):
    """The process's CPU time so far, from the scheduler's own count."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def moving_the_pointer_costs_little(checks, win):
    # A program that polls without pause must still leave the core alone
    # between the moves of the pointer: the host blocks until the next
    # event once the program has answered one. 120 moves at 60 a second,
    # one xdotool process for all of them.
    win.expect_line(checks, "ready")
    moves = []
    for i in range(120):
        moves += ["mousemove", "--window", win.id, str(20 + (i * 7) % 600), str(50 + i % 300), "sleep", "0.0167"]
    before, started = cpu_seconds(win.proc.pid), time.monotonic()
    win.x(*moves)
    used, wall = cpu_seconds(win.proc.pid) - before, time.monotonic() - started
    # Well above what the host takes (a few per cent), far below a core.
    checks.expect(used < 0.25 * wall, "moving the pointer for %.1f s took %.2f s of CPU" % (wall, used))
    win.x("key", "q")
    win.expect_exit_zero(checks, "q after the moves")


def closing_the_window(checks, win):
    """Closing the window ends the program, no key typed."""
    subprocess.run([CLOSER, win.id], env=win.env, check=True)
    win.expect_exit_zero(checks, "closing the window")
    keys = [line for line in win.lines() if line.startswith("key")]
    checks.expect(not keys, "closing the window typed a key: %s" % win.said())


def escape(checks, win):
    win.x("mousemove", "--window", win.id, "100", "100")
    win.x("key", "Escape")
    win.expect_line(checks, "key 011B")
    win.expect_exit_zero(checks, "Escape")


def two_programs_on_one_display(checks, display, work):
    """Each run is given its own window, also while another program shows
    one of the same title on the display."""
    first = Probe(display, os.path.join(work, "first"))
    try:
        second = Probe(display, os.path.join(work, "second"))
        try:
            for run in (first, second):
                pid = run.x("getwindowpid", run.id).strip()
                checks.expect(pid == str(run.proc.pid), "window %s is of process %s, not of %d" %
                              (run.id, pid, run.proc.pid))
        finally:
            second.kill()
    finally:
        first.kill()


def without_a_display(checks, work):
    """One line saying so, status 1, and no window."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    r = subprocess.run([PROBE], cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    checks.expect(r.returncode == 1, "without a display: exit status %d, expected 1" % r.returncode)
    lines = r.stderr.splitlines()
    checks.expect(len(lines) == 1 and re.fullmatch(r"mbk_window_probe: needs a display \(.+\)", lines[0]),
                  "without a display the program said: %s" % r.stderr)


def main():
    for tool in ("Xvfb", "xdotool", "xdpyinfo", "import", "convert"):
        if shutil.which(tool) is None:
            print("SKIP: %s is missing (make test installs it)" % tool)
            return 77
    # Libraries under the program (X, D-Bus) keep a few allocations to the
    # end; the leak checker of a sanitizer build is told so, and still sees
    # ours.
    suppressions = "suppressions=%s:print_suppressions=0" % os.path.join(drive.HERE, "lsan.supp")
    os.environ["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), suppressions]))
    if os.path.exists(FAILURE_SHOT):
        os.remove(FAILURE_SHOT)

    checks = Checks()
    work = tempfile.mkdtemp(prefix="mbkwindow.")
    server, display = drive.start_xvfb()
    try:
        parts = [swatches_click_keys_and_q, moving_the_pointer_costs_little, escape]
        if CLOSER:
            parts.insert(1, closing_the_window)
        for part in parts:
            try:
                checks.win = Probe(display, work)
            except drive.DriveFailure as failure:
                checks.fail("no window appeared: %s" % failure)
                continue
            try:
                part(checks, checks.win)
            except drive.DriveFailure as failure:
                checks.fail(str(failure))
            finally:
                checks.win.kill()
        checks.win = None
        for folder in ("first", "second"):
            os.makedirs(os.path.join(work, folder))
        try:
            two_programs_on_one_display(checks, display, work)
        except drive.DriveFailure as failure:
            checks.fail("two programs on one display: %s" % failure)
        without_a_display(checks, work)
    finally:
        drive.stop_xvfb(server)
        shutil.rmtree(work, ignore_errors=True)

    if checks.failures:
        print("%d check(s) failed" % checks.failures)
        return 1
    print("window test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
