"""Driving mbkedit in a real window under a private Xvfb, for the tests
that check what a run leaves behind (the kept level, the installed
package): start it, paint, place creatures, save, end it in each way.

Every wait polls (the window, a screenshot of a cell, a file) instead of
sleeping a fixed time. The window is opened at scale 2, so a screen pixel
(x, y) is window pixel (2x + 1, 2y + 1).
"""

import os
import signal
import struct
import subprocess
import time


class DriveFailure(Exception):
    pass


def start_xvfb():
    # Xvfb picks a free display itself and writes its number to the pipe.
    proc = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = proc.stdout.readline().strip()
    if not line.isdigit():
        proc.kill()
        raise DriveFailure("could not start Xvfb")
    display = ":" + line.decode()
    for _ in range(200):
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return proc, display
        time.sleep(0.02)
    stop_xvfb(proc)
    raise DriveFailure("Xvfb did not answer")


def stop_xvfb(proc):
    # A server ended with SIGTERM removes its lock file; a killed one does not.
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()


def cell_centre(c, r):
    return 10 * (c - 1) + 5, 10 * (r - 1) + 5


class Editor:
    """One run of the program, in `folder`, keeping its level in `state`."""

    def __init__(self, program, display, folder, state, *options):
        self.env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=state)
        self.stderr_path = os.path.join(folder, "..", os.path.basename(folder) + ".stderr")
        self.stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([program, "--scale", "2", *options, folder], env=self.env,
                                     stdin=subprocess.DEVNULL, stderr=self.stderr)
        self.id = None
        deadline = time.time() + 20
        while time.time() < deadline and self.id is None:
            if self.proc.poll() is not None:
                self.stderr.close()
                raise DriveFailure("the program ended at start-up with status %d: %s" %
                                   (self.proc.returncode, self.stderr_text().strip()))
            # This run's window, by its process: the window of a run that has
            # just ended may still be listed for a moment.
            out = self.x("search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", "^mbkedit", check=False)
            if out.strip():
                self.id = out.split()[0]
            else:
                time.sleep(0.05)
        if self.id is None:
            raise DriveFailure("the window never appeared")
        # The editor screen is up once the grid's lines are drawn.
        self.wait_for("the editor screen", lambda: len(set(self.cell(5, 5))) > 1)

    def x(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise DriveFailure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def size(self):
        out = self.x("getwindowgeometry", "--shell", self.id)
        vals = dict(line.split("=") for line in out.split() if "=" in line)
        return int(vals["WIDTH"]), int(vals["HEIGHT"])

    def cell(self, c, r):
        """The window's pixels of a grid cell, as bytes."""
        x, y = 2 * 10 * (c - 1), 2 * 10 * (r - 1)
        out = subprocess.run(["import", "-window", self.id, "-crop", "20x20+%d+%d" % (x, y), "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True).stdout
        return out

    def wait_for(self, what, predicate, timeout=10.0):
        deadline = time.time() + timeout
        while not predicate():
            if time.time() > deadline:
                raise DriveFailure("%s: not seen within %.0f s" % (what, timeout))
            time.sleep(0.05)

    def move(self, px, py):
        self.x("mousemove", "--window", self.id, str(2 * px + 1), str(2 * py + 1))

    def click(self, px, py, button=1):
        self.move(px, py)
        time.sleep(0.05)
        self.x("click", str(button))
        time.sleep(0.05)

    def click_cell(self, c, r):
        """Clicks a cell and waits until it shows something else."""
        before = self.cell(c, r)
        self.click(*cell_centre(c, r))
        self.wait_for("cell %d,%d changed" % (c, r), lambda: self.cell(c, r) != before)

    def drag_row(self, r, first, last):
        before = self.cell(last, r)
        self.move(*cell_centre(first, r))
        self.x("mousedown", "1")
        self.move(*cell_centre(last, r))
        self.x("mouseup", "1")
        self.wait_for("the drag to cell %d,%d" % (last, r), lambda: self.cell(last, r) != before)

    def key(self, *names):
        for n in names:
            self.x("key", n)
            time.sleep(0.05)

    def type(self, text):
        self.x("type", "--delay", "30", text)

    def save(self, folder, name):
        """S, a base name and Enter; waits for both files, then leaves the
        message with a key."""
        self.key("s")
        time.sleep(0.3)
        self.type(name)
        self.key("Return")
        files = [os.path.join(folder, name + ext) for ext in (".lvl", ".cre")]
        self.wait_for("%s saved" % name, lambda: all(os.path.exists(f) for f in files))
        time.sleep(0.2)
        self.key("space")
        time.sleep(0.3)

    def end(self, how, closer=None):
        """Ends the run by Q, a closed window or a signal; returns the status
        as subprocess gives it (a negative number for a signal)."""
        if how == "q":
            self.key("q")
        elif how == "close":
            subprocess.run([closer, self.id], env=self.env, check=True)
        else:
            self.proc.send_signal(how)
        try:
            status = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise DriveFailure("the program did not end")
        self.stderr.close()
        return status

    def stderr_text(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.stderr.closed:
            self.stderr.close()


# The level every test paints: a wall along row 12 from column 3 to 10,
# MOMBAK at (4, 14) and an enemy of type 2 at (6, 14).
def paint_level(ed, last_step=None):
    ed.drag_row(12, 3, 10)
    ed.key("m")
    time.sleep(0.2)
    ed.click_cell(4, 14)
    ed.click(15, 194)  # the enemy of type 2 on the selector bar
    if last_step is not None:
        last_step()
    ed.click_cell(6, 14)


def level_bytes():
    grid = {(c, r): 0 for c in range(2, 31) for r in range(2, 19)}
    for c in range(3, 11):
        grid[(c, 12)] = 1
    lvl = bytes(grid[(c, r)] for r in range(2, 19) for c in range(2, 31))
    cre = struct.pack("<hhhhhhh", 2, 4, 14, 1, 6, 14, 2)
    return lvl, cre


def read(path):
    with open(path, "rb") as f:
        return f.read()


SIGNALS = {"term": signal.SIGTERM, "hup": signal.SIGHUP, "int": signal.SIGINT}
