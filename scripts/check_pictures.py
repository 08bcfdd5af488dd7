#!/usr/bin/env python3
"""Check the picture sources in assets/pictures and render previews of them.

Each assets/pictures/<base>.txt becomes <base>.blk. The format:
  - a line starting with '#' is a comment, a blank line is ignored;
  - 'key C N' maps the single non-blank character C to palette index N (0..255);
  - 'image <label...>' starts an image; the next 10 lines are its rows,
    exactly 10 key characters each (no comment or blank line between them).

The checker reports every format fault, checks the image count of each file
that the wall pieces 1..11 of blocks10 reach exactly the sides that they
join and that no creature picture paints over the grid lines (row 0, column 0), and writes previews at 4x (PPM, and PNG when ImageMagick's `convert` is
present) so that the art can be looked at:
  <out>/<base>.ppm      the images of one file side by side
  <out>/sheet.ppm       every file, one row each
  <out>/editor.ppm      a small level as the editor screen shows it
  <out>/testview.ppm    the same level as the test view shows it

Usage: scripts/check_pictures.py [--src DIR] [--out DIR] [--palette MAIN.PAL] [--scale N]
Exit status 0 when no fault was found, 1 otherwise.
"""

import argparse
import os
import shutil
import subprocess
import sys

SIZE = 10
SCALE = 4

# Image counts per file, in the order in which the editor loads them.
EXPECTED = [
    ("blocks10", 21),
    ("mombak1A", 4),
    ("mombak1B", 4),
    ("en2", 4),
    ("en2x", 4),
    ("en3", 4),
    ("en3x", 4),
    ("en4", 4),
    ("en4x", 4),
    ("en5a", 4),
    ("en5ax", 4),
    ("en5b", 4),
    ("en5bx", 4),
    ("en6", 4),
    ("en6x", 4),
    ("en7", 8),
]

UP, RIGHT, DOWN, LEFT = 1, 2, 4, 8
# The sides that each wall piece joins.
WALL_SIDES = {
    1: LEFT | RIGHT,
    2: UP | DOWN,
    3: UP | RIGHT | DOWN | LEFT,
    4: UP | RIGHT | LEFT,
    5: RIGHT | DOWN | LEFT,
    6: UP | DOWN | LEFT,
    7: UP | RIGHT | DOWN,
    8: DOWN | LEFT,
    9: RIGHT | DOWN,
    10: UP | LEFT,
    11: UP | RIGHT,
}
# The piece that shift-painting gives a wall cell, by its wall neighbours.
BORDER_SHAPE = [2, 2, 1, 11, 2, 2, 9, 7, 1, 10, 1, 4, 8, 6, 5, 3]


def default_palette():
    """The standard 256-colour palette that MAIN.PAL holds (6-bit components)."""
    p = [(0, 0, 0)] * 256
    ega = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42),
           (42, 21, 0), (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21),
           (21, 63, 63), (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63)]
    for i, c in enumerate(ega):
        p[i] = c
    greys = [0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63]
    for i, g in enumerate(greys):
        p[16 + i] = (g, g, g)
    levels = [(0, 16, 31, 47, 63), (31, 39, 47, 55, 63), (45, 49, 54, 58, 63),
              (0, 7, 14, 21, 28), (14, 17, 21, 24, 28), (20, 22, 24, 26, 28),
              (0, 4, 8, 12, 16), (8, 10, 12, 14, 16), (11, 12, 13, 15, 16)]
    hue = [(0, 0, 4), (1, 0, 4), (2, 0, 4), (3, 0, 4), (4, 0, 4), (4, 0, 3), (4, 0, 2),
           (4, 0, 1), (4, 0, 0), (4, 1, 0), (4, 2, 0), (4, 3, 0), (4, 4, 0), (3, 4, 0),
           (2, 4, 0), (1, 4, 0), (0, 4, 0), (0, 4, 1), (0, 4, 2), (0, 4, 3), (0, 4, 4),
           (0, 3, 4), (0, 2, 4), (0, 1, 4)]
    for ring in range(9):
        for h in range(24):
            lv = levels[ring]
            p[32 + ring * 24 + h] = tuple(lv[k] for k in hue[h])
    return p


def load_palette(path):
    with open(path, "rb") as f:
        data = f.read(768)
    data = data + bytes(768 - len(data))
    return [tuple(data[3 * i:3 * i + 3]) for i in range(256)]


def parse(path):
    """Returns (images, errors); images is a list of (label, 10 rows of indices)."""
    errors = []
    keys = {}
    images = []
    current = None  # (label, rows, line number of the image line)

    def fault(lineno, text):
        errors.append(f"{path}:{lineno}: {text}")

    def close_image(lineno):
        if current is not None and len(current[1]) != SIZE:
            fault(current[2], f"image '{current[0]}' has {len(current[1])} rows, "
                              f"needs {SIZE}")

    with open(path, encoding="ascii", errors="replace") as f:
        lines = f.read().split("\n")
    for lineno, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        if current is not None and len(current[1]) < SIZE:
            # The 10 lines after an image line are its rows, whatever they hold.
            row = line.rstrip()
            if len(row) != SIZE:
                fault(lineno, f"row of {len(row)} characters, needs {SIZE}: '{row}'")
            indices = [0] * SIZE
            for x, ch in enumerate(row[:SIZE]):
                if ch not in keys:
                    fault(lineno, f"character '{ch}' in column {x + 1} has no key")
                else:
                    indices[x] = keys[ch]
            current[1].append(indices)
            continue
        if line.startswith("#") or line.strip() == "":
            continue
        words = line.split()
        if words[0] == "key":
            if len(words) != 3 or len(words[1]) != 1:
                fault(lineno, "a key line is 'key C N' with one character C")
                continue
            ch = words[1]
            if not words[2].isdigit() or not 0 <= int(words[2]) <= 255:
                fault(lineno, f"palette index '{words[2]}' is not 0..255")
                continue
            if ch in keys:
                fault(lineno, f"key '{ch}' is defined twice")
            keys[ch] = int(words[2])
        elif words[0] == "image":
            close_image(lineno)
            label = " ".join(words[1:])
            if not label:
                fault(lineno, "an image needs a label")
            current = (label, [], lineno)
            images.append(current)
        else:
            fault(lineno, f"unexpected line: '{line}'")
    close_image(len(lines))
    return [(label, rows) for label, rows, _ in images], errors


def wall_faults(images):
    """Each wall piece must reach exactly its joined sides, and nothing else."""
    faults = []
    for block, sides in WALL_SIDES.items():
        if block >= len(images):
            break
        label, px = images[block]
        edges = {
            UP: [px[1][c] for c in range(SIZE)],
            DOWN: [px[9][c] for c in range(SIZE)],
            LEFT: [px[r][1] for r in range(SIZE)],
            RIGHT: [px[r][9] for r in range(SIZE)],
        }
        names = {UP: "up", RIGHT: "right", DOWN: "down", LEFT: "left"}
        for side, edge in edges.items():
            touches = any(v != 0 for v in edge)
            if (sides & side) and not touches:
                faults.append(f"block {block}: no wall pixel on the {names[side]} edge")
            if not (sides & side) and touches:
                faults.append(f"block {block}: wall pixel on the {names[side]} edge, "
                              f"which it does not join")
    return faults


def border_faults(base, images):
    """Creatures are drawn over the grid: row 0 and column 0 must stay transparent."""
    faults = []
    for label, px in images:
        if any(px[0][c] for c in range(SIZE)) or any(px[r][0] for r in range(SIZE)):
            faults.append(f"{base} '{label}': a pixel in row 0 or column 0 would paint "
                          f"over the grid lines")
    return faults


class Canvas:
    def __init__(self, width, height, colour):
        self.w, self.h = width, height
        self.px = [colour] * (width * height)

    def put(self, x, y, img, transparent=False):
        for r in range(SIZE):
            for c in range(SIZE):
                v = img[r][c]
                if transparent and v == 0:
                    continue
                self.set(x + c, y + r, v)

    def set(self, x, y, v):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = v

    def outline(self, x0, y0, x1, y1, v):
        for x in range(x0, x1 + 1):
            self.set(x, y0, v)
            self.set(x, y1, v)
        for y in range(y0, y1 + 1):
            self.set(x0, y, v)
            self.set(x1, y, v)

    def write(self, path, palette, scale=SCALE):
        rgb = [tuple((c * 255 + 31) // 63 for c in palette[i]) for i in range(256)]
        out = bytearray()
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                row += bytes(rgb[self.px[y * self.w + x]]) * scale
            out += bytes(row) * scale
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.w * scale, self.h * scale))
            f.write(out)
        if shutil.which("convert"):
            png = path[:-4] + ".png"
            subprocess.run(["convert", path, png], check=False)


# A small level for the previews: '#' is a wall (shaped as shift-painting
# shapes it), other characters are block numbers in base 21 ('0'..'9', 'a'..'k'),
# and the creature letters place creatures over empty cells.
SAMPLE_LEVEL = [
    "##############",
    "#.....#......#",
    "#.##c.#.####.#",
    "#.#..........#",
    "#.#.###jj###.#",
    "#...#h.....#.#",
    "###.#.#i#..#.#",
    "#...g.#..#...#",
    "#.##..#d.#.#.#",
    "#.e.f......#.#",
    "##############",
]
SAMPLE_CREATURES = [(5, 5, 1), (3, 1, 2), (10, 3, 3), (12, 7, 4), (8, 9, 5), (1, 8, 6),
                    (7, 3, 7)]
SAMPLE_ITEMS = {"c": 13, "d": 16, "e": 17, "f": 18, "g": 14, "h": 15, "i": 17, "j": 19}


def sample_cells():
    rows = len(SAMPLE_LEVEL)
    cols = len(SAMPLE_LEVEL[0])
    wall = [[ch == "#" for ch in line] for line in SAMPLE_LEVEL]
    cells = []
    for r in range(rows):
        out = []
        for c in range(cols):
            ch = SAMPLE_LEVEL[r][c]
            if wall[r][c]:
                mask = 0
                mask |= UP if r > 0 and wall[r - 1][c] else 0
                mask |= RIGHT if c < cols - 1 and wall[r][c + 1] else 0
                mask |= DOWN if r < rows - 1 and wall[r + 1][c] else 0
                mask |= LEFT if c > 0 and wall[r][c - 1] else 0
                out.append(BORDER_SHAPE[mask])
            elif ch == ".":
                out.append(12 if (r + c) % 2 == 0 else 0)
            else:
                out.append(SAMPLE_ITEMS.get(ch, 0))
        cells.append(out)
    cells[9][8] = 20
    return cells


def render_level(blocks, creatures, editor):
    cells = sample_cells()
    rows, cols = len(cells), len(cells[0])
    canvas = Canvas(cols * SIZE + 1, rows * SIZE + 1, 0 if editor else 24)
    for r in range(rows):
        for c in range(cols):
            b = cells[r][c]
            if editor:
                canvas.put(c * SIZE, r * SIZE, blocks[b])
                canvas.outline(c * SIZE, r * SIZE, c * SIZE + SIZE, r * SIZE + SIZE, 7)
            elif b > 0:
                canvas.put(c * SIZE, r * SIZE, blocks[b])
    for c, r, t in SAMPLE_CREATURES:
        if t in creatures:
            canvas.put(c * SIZE, r * SIZE, creatures[t], transparent=True)
    return canvas


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--src", default=os.path.join(root, "assets", "pictures"))
    ap.add_argument("--out", default="/tmp/mbk_pictures")
    ap.add_argument("--palette", help="a MAIN.PAL to render with (default: built in)")
    ap.add_argument("--scale", type=int, default=SCALE, help="pixels per picture pixel")
    args = ap.parse_args()

    palette = load_palette(args.palette) if args.palette else default_palette()
    os.makedirs(args.out, exist_ok=True)
    errors = []
    files = {}
    for base, count in EXPECTED:
        path = os.path.join(args.src, base + ".txt")
        if not os.path.exists(path):
            errors.append(f"{path}: missing")
            continue
        images, faults = parse(path)
        errors += faults
        if len(images) != count:
            errors.append(f"{path}: {len(images)} images, needs {count}")
        files[base] = images
        if base != "blocks10":
            errors += border_faults(base, images)
    known = {base + ".txt" for base, _ in EXPECTED}
    for name in sorted(os.listdir(args.src)):
        if name.endswith(".txt") and name not in known:
            errors.append(f"{os.path.join(args.src, name)}: not a picture file the editor loads")
    if "blocks10" in files:
        errors += wall_faults(files["blocks10"])

    # Previews: one strip per file on a grey ground, and a sheet of them all.
    pitch = SIZE + 2
    widest = max((len(v) for v in files.values()), default=1)
    sheet = Canvas(widest * pitch + 2, len(files) * pitch + 2, 24)
    for n, (base, images) in enumerate(files.items()):
        strip = Canvas(len(images) * pitch + 2, pitch + 2, 24)
        for k, (_, px) in enumerate(images):
            strip.put(2 + k * pitch, 2, px)
            sheet.put(2 + k * pitch, 2 + n * pitch, px)
        strip.write(os.path.join(args.out, base + ".ppm"), palette, args.scale)
    sheet.write(os.path.join(args.out, "sheet.ppm"), palette, args.scale)

    if "blocks10" in files and len(files["blocks10"]) == 21:
        blocks = [px for _, px in files["blocks10"]]
        creatures = {}
        for t, base in enumerate(["mombak1A", "en2", "en3", "en4", "en5a", "en6", "en7"], 1):
            if files.get(base):
                creatures[t] = files[base][0][1]
        render_level(blocks, creatures, True).write(os.path.join(args.out, "editor.ppm"),
                                                    palette, 6)
        render_level(blocks, creatures, False).write(os.path.join(args.out, "testview.ppm"),
                                                     palette, 6)

    for e in errors:
        print(e)
    print(f"{len(files)} files checked, {len(errors)} faults; previews in {args.out}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
