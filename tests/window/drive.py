"""The one driver of every window test: a private Xvfb (from xvfb.sh, the
one starter), a program run in a real window on it, found by its process,
and real input (xdotool, XTEST) into it; screenshots (ImageMagick) come out
and are read in screen pixels of the picture, whatever the window's scale
and letterbox.

Every wait polls (the window, a screenshot, a file) instead of sleeping a
fixed time. `Editor` adds what the tests of a run's leftovers (the kept
level, the installed package) do with mbkedit: paint, place creatures, save.
"""

import os
import signal
import struct
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class DriveFailure(Exception):
    pass


def start_xvfb():
    """A private X server: (the server, its display). The server lives while
    this process keeps its standard input open, and no longer."""
    server = subprocess.Popen(["bash", os.path.join(HERE, "xvfb.sh")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    display = server.stdout.readline().strip()
    if not display.startswith(":"):
        server.wait()
        raise DriveFailure("could not start Xvfb")
    return server, display


def stop_xvfb(server):
    server.stdin.close()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


class Window:
    """One run of a program and the window it opens on `display`.

    The window is this process's own (`xdotool search --all --pid`): never
    the window of another program on the display, nor that of a run that
    has just ended and is still listed for a moment."""

    def __init__(self, command, display, cwd=None, env=None, stdout=None, stderr=None, title="^mbkedit",
                 shots=None):
        self.env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", **(env or {}))
        self.shots = shots  # where a failed wait leaves its screenshot
        self.stderr_path = stderr
        out = open(stdout, "wb") if stdout else None
        err = open(stderr, "wb") if stderr else None
        try:
            self.proc = subprocess.Popen(command, cwd=cwd, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=err)
        finally:
            for f in (out, err):
                if f:
                    f.close()
        self.id = None
        self.last = None
        deadline = time.time() + 20
        while self.id is None:
            if self.proc.poll() is not None:
                raise DriveFailure("the program ended at start-up with status %d: %s" %
                                   (self.proc.returncode, self.stderr_text().strip()))
            out = self.x("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", title,
                         check=False)
            if out.strip():
                self.id = out.split()[0]
            elif time.time() > deadline:
                self.kill()
                raise DriveFailure("the window never appeared: %s" % self.stderr_text().strip())
            else:
                time.sleep(0.05)
        self.measure()

    def x(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise DriveFailure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    # ---- where the picture is

    def size(self):
        out = self.x("getwindowgeometry", "--shell", self.id)
        vals = dict(line.split("=") for line in out.split() if "=" in line)
        return int(vals["WIDTH"]), int(vals["HEIGHT"])

    def measure(self, width=320, height=200):
        """The scale and letterbox of a picture of width x height (the
        graphics screen unless told) in the window as it is now sized."""
        w, h = self.size()
        s = max(1, min(w // width, h // height))
        self.layout = (s, (w - width * s) // 2, (h - height * s) // 2)
        return self.layout

    def at(self, px, py):
        """Window coordinates of the middle of screen pixel (px, py)."""
        s, ox, oy = self.layout
        return ox + px * s + s // 2, oy + py * s + s // 2

    # ---- screenshots

    def shot(self):
        """The window's pixels now: (width, height, RGB bytes, the PPM)."""
        data = subprocess.run(["import", "-window", self.id, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True).stdout
        # P6: magic, width, height, maxval, then the pixels, which are the
        # last width x height x 3 bytes.
        parts = data[:64].split()
        if len(parts) < 4 or parts[0] != b"P6":
            raise DriveFailure("no screenshot")
        w, h = int(parts[1]), int(parts[2])
        self.last = (w, h, data[len(data) - w * h * 3:], data)
        return self.last

    def window_pixel(self, x, y):
        w, _, pixels, _ = self.last
        i = (y * w + x) * 3
        return tuple(pixels[i:i + 3])

    def pixel(self, px, py):
        """Screen pixel (px, py) of the last screenshot."""
        return self.window_pixel(*self.at(px, py))

    def area(self, px, py, width, height):
        """The bytes of a width x height block of screen pixels of the last
        screenshot, every window pixel of it."""
        w, _, pixels, _ = self.last
        s, ox, oy = self.layout
        x0, y0 = ox + px * s, oy + py * s
        return b"".join(pixels[((y0 + y) * w + x0) * 3:((y0 + y) * w + x0 + width * s) * 3]
                        for y in range(height * s))

    def save_shot(self, path):
        """The last screenshot as a PNG."""
        if self.last is None:
            self.shot()
        subprocess.run(["convert", "ppm:-", path], input=self.last[3], check=True)
        return path

    def wait_until(self, what, predicate, timeout=10.0, shoot=True):
        """Polls until the predicate holds, taking a screenshot before each
        look unless told not to; a failure keeps the last one."""
        deadline = time.time() + timeout
        while True:
            if shoot:
                self.shot()
            if predicate():
                return
            if time.time() > deadline:
                where = ""
                if shoot and self.shots:
                    where = " (screenshot %s)" % self.save_shot(
                        os.path.join(self.shots, "failed-" + what.replace(" ", "-") + ".png"))
                raise DriveFailure("%s: not seen within %.0f s%s" % (what, timeout, where))
            time.sleep(0.05)

    # ---- input

    def move(self, px, py):
        self.x("mousemove", "--window", self.id, *map(str, self.at(px, py)))

    def click(self, px, py, button=1):
        self.move(px, py)
        time.sleep(0.05)
        self.x("click", str(button))
        time.sleep(0.05)

    def key(self, *names):
        for n in names:
            self.x("key", n)
            time.sleep(0.05)

    def type(self, text):
        self.x("type", "--delay", "30", text)

    # ---- the end of the run

    def wait_end(self, timeout=10):
        """The exit status (negative for a signal), killing a run that does
        not end in time."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise DriveFailure("the program did not end")

    def end(self, how, closer=None):
        """Ends the run by Q, a closed window or a signal; returns the status
        as subprocess gives it."""
        if how == "q":
            self.key("q")
        elif how == "close":
            subprocess.run([closer, self.id], env=self.env, check=True)
        else:
            self.proc.send_signal(how)
        return self.wait_end()

    def stderr_text(self):
        if not self.stderr_path:
            return ""
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def cell_centre(c, r):
    return 10 * (c - 1) + 5, 10 * (r - 1) + 5


class Editor(Window):
    """One run of mbkedit at scale 2 in `folder` (with its file `level`
    loaded, when given), keeping its level in `state`; its standard error
    goes to a file beside the folder."""

    def __init__(self, program, display, folder, state, *options, level=None):
        # Started with a level file of the folder, the editor opens it there.
        start = os.path.join(folder, level) if level else folder
        super().__init__([program, "--scale", "2", *options, start], display, env={"XDG_STATE_HOME": state},
                         stderr=os.path.join(folder, "..", os.path.basename(folder) + ".stderr"))
        # The editor screen is up once the grid's lines are drawn.
        self.wait_until("the editor screen", lambda: len(set(self.cell(5, 5))) > 1)

    def cell(self, c, r):
        """The pixels of a grid cell in the last screenshot, as bytes."""
        return self.area(10 * (c - 1), 10 * (r - 1), 10, 10)

    def click_cell(self, c, r):
        """Clicks a cell and waits until it shows something else."""
        self.shot()
        before = self.cell(c, r)
        self.click(*cell_centre(c, r))
        self.wait_until("cell %d,%d changed" % (c, r), lambda: self.cell(c, r) != before)

    def drag_row(self, r, first, last):
        self.shot()
        before = self.cell(last, r)
        self.move(*cell_centre(first, r))
        self.x("mousedown", "1")
        self.move(*cell_centre(last, r))
        self.x("mouseup", "1")
        self.wait_until("the drag to cell %d,%d" % (last, r), lambda: self.cell(last, r) != before)

    def save(self, folder, name):
        """S, a base name and Enter; waits for both files, then leaves the
        message with a key."""
        self.key("s")
        time.sleep(0.3)
        self.type(name)
        self.key("Return")
        files = [os.path.join(folder, name + ext) for ext in (".lvl", ".cre")]
        self.wait_until("%s saved" % name, lambda: all(os.path.exists(f) for f in files), shoot=False)
        time.sleep(0.2)
        self.key("space")
        time.sleep(0.3)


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
