#!/usr/bin/env python3
"""A whole editing story in the real window, as a person would do it.

The installed mbkedit runs in an empty folder under its own Xvfb and is
driven with xdotool; screenshots (ImageMagick) are compared with what the
screen should show, worked out from the installed pictures and MAIN.PAL at
the window's scale. Every wait polls the screen instead of sleeping a fixed
time, and a failure keeps the screenshot that shows what was there.

usage: story_test.py PREFIX CLOSER OUTDIR
  PREFIX  the install prefix (bin/mbkedit, share/mbkedit/)
  CLOSER  the program that asks a window to close, as a window manager does
  OUTDIR  where screenshots are written (README pictures and failures)
"""

import os
import shutil
import struct
import sys
import tempfile
import time

import drive

PREFIX, CLOSER, OUTDIR = sys.argv[1], sys.argv[2], sys.argv[3]
DATA = os.path.join(PREFIX, "share", "mbkedit")
PROGRAM = os.path.join(PREFIX, "bin", "mbkedit")
os.makedirs(OUTDIR, exist_ok=True)


class StoryFailure(Exception):
    pass


# ---------------------------------------------------------------- the data

def read(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


PAL = read("MAIN.PAL")
BLOCKS = read("blocks10.blk")
CREATURE_FILES = {1: "mombak1A.blk", 2: "en2.blk", 3: "en3.blk"}


def rgb(index):
    r, g, b = PAL[3 * index:3 * index + 3]
    return tuple(v * 255 // 63 for v in (r, g, b))


def block_picture(block):
    rec = BLOCKS[104 * block:104 * block + 104]
    return rec[4:]


def creature_picture(kind):
    return read(CREATURE_FILES[kind])[4:104]


# ------------------------------------------------------------- the display

RUNS = []


def start(display, folder):
    """The installed program in `folder`, in its own window; failed waits
    leave their screenshots among the others."""
    RUNS.append(drive.Window([PROGRAM], display, cwd=folder, shots=OUTDIR))
    return RUNS[-1]


def save(win, name):
    return win.save_shot(os.path.join(OUTDIR, name + ".png"))


def close(a, b):
    return all(abs(int(p) - int(q)) <= 6 for p, q in zip(a, b))


def wait_until(win, what, predicate, timeout=10.0):
    win.wait_until(what, predicate, timeout)


# --------------------------------------------------- what the screen shows

def cell_shows(win, c, r, picture, transparent_over=None):
    """The cell's inside (its picture without the top row and left column,
    which the grid lines cover) shows the picture through the palette."""
    x0, y0 = 10 * (c - 1), 10 * (r - 1)
    for py in range(1, 10):
        for px in range(1, 10):
            v = picture[py * 10 + px]
            if v == 0 and transparent_over is not None:
                v = transparent_over[py * 10 + px]
            if not close(win.pixel(x0 + px, y0 + py), rgb(v)):
                return False
    return True


def block_at(win, c, r, block):
    return cell_shows(win, c, r, block_picture(block))


FONT = read("scr13.FNT")


def summary_reads(win, text, x0=10, y0=186):
    """The analysis view's summary line: each 6 x 8 glyph's lit pixels
    white, the rest the view's grey."""
    width, height = FONT[0], FONT[1]
    for k, ch in enumerate(text):
        rows = FONT[2 + ord(ch) * height:2 + (ord(ch) + 1) * height]
        for py in range(height):
            for px in range(width):
                lit = rows[py] & (0x80 >> px)
                if not close(win.pixel(x0 + width * k + px, y0 + py), rgb(15 if lit else 24)):
                    return False
    return True


def editor_screen(win):
    # The grid's lines are colour 7; the text screen has none there.
    return close(win.pixel(10, 100), rgb(7)) and close(win.pixel(300, 150), rgb(7))


def text_screen(win):
    if editor_screen(win):
        return False
    w, h, pixels, _ = win.last
    # Light grey text on black, and nothing of the editor's colours.
    grey = rgb(7)
    seen = False
    for i in range(0, len(pixels), 3):
        p = tuple(pixels[i:i + 3])
        if p == (0, 0, 0):
            continue
        if not close(p, grey):
            return False
        seen = True
    return seen


def text_cells_lit(win, row, first, last, width, height):
    """Which text cells of a row, columns first..last, hold a light pixel,
    with the 80 x 25 text screen shrunk to width x height at the window's
    top left corner."""
    w, h, pixels, _ = win.last
    lit = []
    for column in range(first, last + 1):
        x0, x1 = column * width // 80, (column + 1) * width // 80
        y0, y1 = row * height // 25, (row + 1) * height // 25
        lit.append(any(max(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) > 40
                       for y in range(y0, y1) for x in range(x0, x1)))
    return lit


SAVE_PROMPT = "Save field to file (no extension !) "


def small_window_shows_the_prompt(win):
    """At 320 x 200, the smallest window, the text screen is shown whole and
    smaller: the prompt and the name typed after it are in the window."""
    w0, h0 = win.size()
    win.x("windowsize", win.id, "320", "200")
    shown = SAVE_PROMPT + "story"
    expected = [c != " " for c in shown] + [False] * (80 - len(shown))

    def prompt_and_name():
        w, h = win.last[0], win.last[1]
        return (w, h) == (320, 200) and text_cells_lit(win, 0, 0, 79, 320, 200) == expected and \
            not any(text_cells_lit(win, 1, 0, 79, 320, 200))

    wait_until(win, "small window at the prompt", lambda: (win.last[0], win.last[1]) == (320, 200) and
               text_cells_lit(win, 0, 0, 35, 320, 200) == expected[:36])
    win.type("story")
    wait_until(win, "the name typed in the small window", prompt_and_name)
    save(win, "small-window-save")
    win.x("windowsize", win.id, str(w0), str(h0))
    wait_until(win, "window size back", lambda: (win.last[0], win.last[1]) == (w0, h0) and text_screen(win))


# ---------------------------------------------------------------- the story

def story(display, folder):
    win = start(display, folder)
    grid = {(c, r): 0 for c in range(2, 31) for r in range(2, 19)}

    wait_until(win, "start-up screen", lambda: editor_screen(win) and block_at(win, 2, 2, 0))
    # The mode label in yellow and the MENU button's raised panel.
    assert any(close(win.pixel(x, y), rgb(14)) for x in range(210, 300) for y in range(0, 8)), "mode label"
    assert close(win.pixel(0, 4), rgb(15)) and close(win.pixel(66, 4), rgb(20)), "menu button"
    save(win, "start-up")

    # A wall drawn with shift held: its corner joins by itself.
    cx = lambda c: 10 * (c - 1) + 5
    win.move(cx(5), cx(5))
    win.x("keydown", "shift")
    win.x("mousedown", "1")
    win.move(cx(9), cx(5))
    win.move(cx(9), cx(8))
    win.x("mouseup", "1")
    for c in range(5, 9):
        grid[(c, 5)] = 1
    grid[(9, 5)] = 8
    for r in range(6, 9):
        grid[(9, r)] = 2
    # Shift stays down until the wall is drawn, as a user holds it: the
    # editor paints the drag's path a cell a pass, and under load the last
    # cells come after the events of the drag, the release included.
    wait_until(win, "joined wall", lambda: all(block_at(win, c, r, grid[(c, r)])
                                               for (c, r) in [(5, 5), (8, 5), (9, 5), (9, 6), (9, 8)]))
    win.x("keyup", "shift")

    # A fast drag leaves no gap.
    win.move(cx(3), cx(12))
    win.x("mousedown", "1")
    win.x("mousemove", "--window", win.id, *map(str, win.at(cx(28), cx(12))))
    win.x("mouseup", "1")
    for c in range(3, 29):
        grid[(c, 12)] = 1
    wait_until(win, "fast drag", lambda: all(block_at(win, c, 12, 1) for c in range(3, 29)))

    # A right click picks the cell's block; the selector follows.
    win.click(cx(9), cx(6), button=3)
    wait_until(win, "picked block 2", lambda: close(win.pixel(20, 189), rgb(15)) and close(win.pixel(20, 199), rgb(15)))

    # B and a typed number choose block 12; a click paints it.
    win.key("b")
    win.type("12")
    win.key("Return")
    wait_until(win, "block 12 chosen", lambda: editor_screen(win) and close(win.pixel(125, 189), rgb(15)))
    win.click(cx(15), cx(15))
    grid[(15, 15)] = 12
    wait_until(win, "block 12 painted", lambda: block_at(win, 15, 15, 12))

    # Creatures: MOMBAK and two enemies, a second MOMBAK refused.
    win.key("m")
    # The selector bar is seven boxes wide: nothing beyond x 70.
    wait_until(win, "creature mode", lambda: editor_screen(win) and close(win.pixel(75, 189), rgb(0)) and
               close(win.pixel(65, 189), rgb(7)))
    creatures = []
    for kind, c in [(1, 4), (2, 6), (3, 8)]:
        win.click(10 * (kind - 1) + 5, 194)
        win.click(cx(c), cx(14))
        creatures.append((c, 14, kind))
        wait_until(win, "creature %d placed" % kind,
                   lambda: cell_shows(win, c, 14, creature_picture(kind), block_picture(grid[(c, 14)])))
    save(win, "creatures")
    win.click(5, 194)
    win.click(cx(10), cx(14))
    # The message's raised panel at (35, 70): white left edge, grey inside.
    wait_until(win, "second MOMBAK refused", lambda: close(win.pixel(35, 75), rgb(15)) and
               close(win.pixel(36, 75), rgb(7)) and close(win.pixel(37, 90), rgb(7)))
    win.key("space")
    wait_until(win, "message dismissed", lambda: editor_screen(win) and block_at(win, 10, 14, grid[(10, 14)]))
    win.click(cx(8), cx(14), button=3)
    creatures.pop()
    wait_until(win, "creature removed", lambda: block_at(win, 8, 14, grid[(8, 14)]))

    # SAVE from the menu, chosen with the mouse.
    win.click(30, 4)
    wait_until(win, "menu open", lambda: close(win.pixel(50, 40), rgb(7)) and close(win.pixel(84, 40), rgb(20)))
    save(win, "menu")
    win.click(40, 33)
    wait_until(win, "save prompt", lambda: text_screen(win))
    small_window_shows_the_prompt(win)
    win.key("Return")
    lvl, cre = os.path.join(folder, "story.lvl"), os.path.join(folder, "story.cre")
    deadline = time.time() + 10
    while not (os.path.exists(lvl) and os.path.exists(cre)) and time.time() < deadline:
        time.sleep(0.05)
    win.shot()
    save(win, "save-dialogue")
    win.key("space")
    wait_until(win, "back from saving", lambda: editor_screen(win))
    expected_lvl = bytes(grid[(c, r)] for r in range(2, 19) for c in range(2, 31))
    expected_cre = struct.pack("<h", len(creatures)) + b"".join(struct.pack("<hhh", *k) for k in creatures)
    with open(lvl, "rb") as f:
        if f.read() != expected_lvl:
            raise StoryFailure("story.lvl is not the level drawn")
    with open(cre, "rb") as f:
        if f.read() != expected_cre:
            raise StoryFailure("story.cre is not the creatures placed")

    # New empties the grid (the creatures stay); loading brings it back.
    win.key("n")
    wait_until(win, "new field", lambda: block_at(win, 5, 5, 0) and
               cell_shows(win, 4, 14, creature_picture(1), block_picture(0)))
    win.key("l")
    wait_until(win, "load prompt", lambda: text_screen(win))
    win.type("story")
    win.key("Return")
    time.sleep(0.2)
    win.key("y")
    time.sleep(0.2)
    win.key("space")
    wait_until(win, "level loaded", lambda: editor_screen(win) and all(
        block_at(win, c, r, grid[(c, r)]) for (c, r) in [(5, 5), (9, 5), (9, 8), (3, 12), (28, 12), (15, 15)]))

    # The test view, left with a key.
    win.key("t")
    wait_until(win, "test view", lambda: close(win.pixel(1, 1), rgb(24)) and close(win.pixel(150, 195), rgb(24)))
    save(win, "test-view")
    win.key("space")
    wait_until(win, "back from the test view", lambda: editor_screen(win))

    # A, the level analysis: the test view with its summary below the field,
    # each glyph of the line as the font draws it, white on the grey.
    win.key("a")
    wait_until(win, "analysis view", lambda: close(win.pixel(1, 1), rgb(24)) and
               summary_reads(win, "THIS LEVEL CAN BE FINISHED"))
    save(win, "analysis")
    win.key("space")
    wait_until(win, "back from the analysis", lambda: editor_screen(win))

    # C converts every empty cell to block 12.
    win.shot()
    before_c = win.area(10, 10, 291, 171)
    win.key("c")
    wait_until(win, "conversion prompt", lambda: text_screen(win))
    win.type("0")
    win.key("Return")
    win.type("12")
    win.key("Return")
    wait_until(win, "converted", lambda: editor_screen(win) and block_at(win, 20, 3, 12) and block_at(win, 5, 5, 1))

    # Ctrl+Z takes the whole conversion back: the grid as it was, pixel for
    # pixel; Ctrl+Y does it again.
    win.key("ctrl+z")
    wait_until(win, "conversion undone", lambda: win.area(10, 10, 291, 171) == before_c)
    win.key("ctrl+y")
    wait_until(win, "conversion redone", lambda: editor_screen(win) and block_at(win, 20, 3, 12))

    # Back to blocks; a right click on the selector explains block 16.
    win.key("m")
    wait_until(win, "block mode", lambda: editor_screen(win) and close(win.pixel(205, 189), rgb(7)))
    win.click(165, 194, button=3)
    wait_until(win, "block information", lambda: close(win.pixel(31, 60), rgb(15)) and close(win.pixel(30, 61), rgb(15)) and
               close(win.pixel(32 + 5, 62 + 5), rgb(block_picture(16)[55])))
    save(win, "block-info")
    win.key("space")
    wait_until(win, "information closed", lambda: editor_screen(win) and block_at(win, 5, 8, 12))

    # Help, and Escape back.
    win.key("h")
    wait_until(win, "help", lambda: text_screen(win))
    save(win, "help")
    win.key("Escape")
    wait_until(win, "back from help", lambda: editor_screen(win))

    # Q ends with status 0.
    status = win.end("q")
    if status != 0:
        raise StoryFailure("Q ended with status %d" % status)

    # Closing the window ends with status 0 too.
    win = start(display, folder)
    wait_until(win, "second start", lambda: editor_screen(win))
    status = win.end("close", CLOSER)
    if status != 0:
        raise StoryFailure("closing the window ended with status %d" % status)


def main():
    for tool in ("Xvfb", "xdotool", "import", "convert", "xdpyinfo"):
        if shutil.which(tool) is None:
            print("missing %s: skipped" % tool)
            return 77
    xvfb, display = drive.start_xvfb()
    folder = tempfile.mkdtemp(prefix="mbkstory.")
    # The level the editor keeps goes to a state folder of the test's own.
    state = tempfile.mkdtemp(prefix="mbkstory-state.")
    os.environ["XDG_STATE_HOME"] = state
    try:
        story(display, folder)
    except (StoryFailure, drive.DriveFailure, AssertionError) as failure:
        print("story failed: %s" % failure)
        return 1
    finally:
        for run in RUNS:
            run.kill()
        drive.stop_xvfb(xvfb)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(state, ignore_errors=True)
    print("story passed: screenshots in %s" % OUTDIR)
    return 0


if __name__ == "__main__":
    sys.exit(main())
