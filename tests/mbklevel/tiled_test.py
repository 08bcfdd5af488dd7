#!/usr/bin/env python3
"""mbklevel against the real Tiled.

Random valid levels go mbklevel export -> TMX -> tiled --export-map json ->
tiled --export-map tmx -> mbklevel import of both Tiled files, and must give
the original pair byte for byte; Tiled's own base64 (zlib, gzip) layer data
and external .tsx tilesets at other first GIDs are read back the same way;
tmxrasterizer of an exported map must show the pixels of mbklevel render
--view test --scale 1 everywhere but the empty cells (block 0), which the
test view leaves grey and Tiled fills with block 0's picture; a map edited
in Tiled as a user edits it (MOMBAK dragged off the grid and placed again)
imports with a note a move, and --strict refuses it; and the small fixtures
are refused with nothing written.

Usage: tiled_test.py MBKLEVEL FIXTURES WORKDIR. Exits 77 (skipped) when
tiled, tmxrasterizer or ImageMagick's convert is not installed.
"""
import base64
import gzip
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

MBKLEVEL, FIXTURES, WORK = (os.path.abspath(arg) for arg in sys.argv[1:4])
COLUMNS, ROWS, CELLS = 29, 17, 493

for tool in ("tiled", "tmxrasterizer", "convert"):
    if shutil.which(tool) is None:
        print(f"SKIP: {tool} is not installed (Debian: tiled, imagemagick)")
        sys.exit(77)

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
runtime = tempfile.mkdtemp(prefix="mbk_tiled_runtime.")
os.chmod(runtime, 0o700)
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, HOME=runtime)
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(*args, expect=0):
    result = subprocess.run(args, cwd=WORK, env=ENV, capture_output=True, text=True, timeout=60)
    if expect is not None and result.returncode != expect:
        raise RuntimeError(f"{' '.join(args)}: status {result.returncode}, expected {expect}\n{result.stderr}")
    return result


def tiled_export(source, target, fmt):
    # The format is named: Tiled finds no exporter for a target with a second dot.
    run("tiled", "--export-map", fmt, source, target)
    if not os.path.exists(os.path.join(WORK, target)):
        raise RuntimeError(f"tiled wrote no {target}")


def write_pair(base, cells, creatures):
    with open(os.path.join(WORK, base + ".lvl"), "wb") as f:
        f.write(bytes(cells))
    with open(os.path.join(WORK, base + ".cre"), "wb") as f:
        f.write(struct.pack("<h", len(creatures)))
        for column, row, kind in creatures:
            f.write(struct.pack("<hhh", column, row, kind))


def read(name):
    with open(os.path.join(WORK, name), "rb") as f:
        return f.read()


def random_level(rng, count, corners):
    cells = [rng.randrange(21) for _ in range(CELLS)]
    # Every block at least once, at places of their own.
    for block, at in zip(range(21), rng.sample(range(CELLS), 21)):
        cells[at] = block
    creatures = []
    places = [(2, 2), (30, 2), (2, 18), (30, 18)] if corners else []
    for i in range(count):
        column, row = places[i] if i < len(places) else (rng.randint(2, 30), rng.randint(2, 18))
        creatures.append((column, row, 1 if i == 0 else rng.randint(2, 7)))
    return cells, creatures


def same_pair(base, other, what):
    for ext in (".lvl", ".cre"):
        if read(base + ext) != read(other + ext):
            fail(f"{what}: {other}{ext} differs from {base}{ext}")
            return False
    return True


def rgb_pixels(png, crop=None):
    args = ["convert", png]
    if crop:
        args += ["-crop", crop, "+repage"]
    args += ["-alpha", "off", "-depth", "8", "rgb:-"]
    return subprocess.run(args, cwd=WORK, capture_output=True, check=True).stdout


def compare_with_rasterizer(base, cells):
    run(MBKLEVEL, "export", base, "-o", base + "_r.tmx")
    run("tmxrasterizer", base + "_r.tmx", base + "_tiled.png")
    run(MBKLEVEL, "render", base, "--view", "test", "--scale", "1", "-o", base + "_ours.png")
    ours = rgb_pixels(base + "_ours.png", "290x170+10+10")  # the grid of the test view
    theirs = rgb_pixels(base + "_tiled.png")
    if len(ours) != len(theirs) or len(ours) != 290 * 170 * 3:
        fail(f"{base}: pictures of {len(ours)} and {len(theirs)} bytes, not 290 x 170 RGB")
        return
    differing = 0
    for y in range(170):
        for x in range(290):
            i = 3 * (y * 290 + x)
            if ours[i:i + 3] == theirs[i:i + 3]:
                continue
            differing += 1
            cell = (y // 10) * COLUMNS + x // 10
            if cells[cell] != 0:
                fail(f"{base}: pixel ({x}, {y}) in column {x // 10 + 2}, row {y // 10 + 2} (block {cells[cell]}) "
                     f"is {ours[i:i + 3].hex()} in mbklevel and {theirs[i:i + 3].hex()} in tmxrasterizer")
                return
    empty = cells.count(0)
    print(f"{base}: tmxrasterizer and mbklevel agree on every pixel outside the {empty} empty cells "
          f"({differing} pixels differ inside them)")


rng = random.Random(20261221)
levels = {
    "corners15": random_level(rng, 15, corners=True),
    "mombak_only": random_level(rng, 1, corners=False),
    "corner_mombak": ([0] * CELLS, [(30, 18, 1)]),
}
for k in range(5):
    levels[f"random{k}"] = random_level(rng, rng.randint(1, 15), corners=rng.random() < 0.5)
# Every block in every cell position is covered over the levels; a full one:
levels["all_blocks_rows"] = ([i % 21 for i in range(CELLS)], [(2, 2, 1)] + [(30, 18, 7)] * 14)

for base, (cells, creatures) in levels.items():
    write_pair(base, cells, creatures)
    try:
        run(MBKLEVEL, "export", base, "-o", base + ".tmx")
        tiled_export(base + ".tmx", base + "_tiled.json", "json")
        tiled_export(base + "_tiled.json", base + "_tiled.tmx", "tmx")
        for source in (base + "_tiled.json", base + "_tiled.tmx"):
            back = source.replace(".", "_")
            run(MBKLEVEL, "import", source, "-o", back)
            same_pair(base, back, f"{base} through {source}")
        # Our own TMJ, read by Tiled and written back as TMX.
        run(MBKLEVEL, "export", base, "-o", base + "_ours.tmj")
        tiled_export(base + "_ours.tmj", base + "_from_tmj.tmx", "tmx")
        run(MBKLEVEL, "import", base + "_from_tmj.tmx", "-o", base + "_from_tmj")
        same_pair(base, base + "_from_tmj", f"{base} through our TMJ and Tiled's TMX")
    except RuntimeError as e:
        fail(f"{base}: {e}")
print(f"{len(levels)} levels through Tiled's JSON and TMX and back")

# Tiled reads the tilesets as they are written: every tile's name and type,
# and the Wang set "walls", come back the same from Tiled's JSON.
try:
    ours = json.loads(read("corners15_ours.tmj"))["tilesets"]
    theirs = json.loads(read("corners15_tiled.json"))["tilesets"]
    for mine, tileds in zip(ours, theirs):
        named = lambda tiles: {t["id"]: (t["type"], t["properties"][0]["value"]) for t in tiles}
        if named(mine["tiles"]) != named(tileds["tiles"]) or len(mine["tiles"]) != tileds["tilecount"]:
            fail(f"tileset {mine['name']}: Tiled read other names or types")
    wang = lambda sets: [(w["name"], w["type"], [(t["tileid"], t["wangid"]) for t in w["wangtiles"]]) for w in sets]
    if wang(ours[0]["wangsets"]) != wang(theirs[0]["wangsets"]) or len(ours[0]["wangsets"][0]["wangtiles"]) != 11:
        fail(f"the Wang set: ours {wang(ours[0]['wangsets'])}, Tiled's {wang(theirs[0].get('wangsets', []))}")
except (KeyError, IndexError, ValueError) as e:
    fail(f"the tilesets as Tiled read them: {e!r}")
print("tile names, types and the Wang set \"walls\" as Tiled reads them")

# Tiled's own base64 layer data: a map whose layer is stored so keeps its
# format when Tiled writes it again.
cells, creatures = levels["corners15"]
gids = struct.pack(f"<{CELLS}I", *[c + 1 for c in cells])
for compression, packed in (("", gids), ("zlib", zlib.compress(gids)), ("gzip", gzip.compress(gids))):
    text = read("corners15.tmx").decode()
    attribute = f' compression="{compression}"' if compression else ""
    text = re.sub(r'<data encoding="csv">.*?</data>',
                  f'<data encoding="base64"{attribute}>{base64.b64encode(packed).decode()}</data>', text, flags=re.S)
    name = f"base64_{compression or 'plain'}"
    with open(os.path.join(WORK, name + ".tmx"), "w") as f:
        f.write(text)
    try:
        tiled_export(name + ".tmx", name + "_tiled.tmx", "tmx")
        written = read(name + "_tiled.tmx").decode()
        if 'encoding="base64"' not in written or (compression and f'compression="{compression}"' not in written):
            fail(f"{name}: Tiled did not keep the layer format")
        tiled_export(name + ".tmx", name + "_tiled.json", "json")
        for source in (name + "_tiled.tmx", name + "_tiled.json"):
            run(MBKLEVEL, "import", source, "-o", source.replace(".", "_"))
            same_pair("corners15", source.replace(".", "_"), f"{source}")
    except RuntimeError as e:
        fail(f"{name}: {e}")
print("base64 layer data, plain, zlib and gzip, as Tiled writes it")

# External tilesets, creatures first, so that the first GIDs are not ours.
text = read("corners15.tmx").decode()
blocks_set = re.search(r' <tileset firstgid="1" name="blocks".*?</tileset>\n', text, flags=re.S).group(0)
creatures_set = re.search(r' <tileset firstgid="22" name="creatures".*?</tileset>\n', text, flags=re.S).group(0)
for name, tileset in (("ext-blocks", blocks_set), ("ext-creatures", creatures_set)):
    body = re.sub(r' firstgid="\d+"', "", tileset).strip()
    with open(os.path.join(WORK, name + ".tsx"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + body.replace("<tileset ", '<tileset version="1.8" ') + "\n")
text = text.replace(blocks_set, "").replace(creatures_set, "")
text = text.replace("<layer ", '<tileset firstgid="1" source="ext-creatures.tsx"/>\n <tileset firstgid="8" source="ext-blocks.tsx"/>\n <layer ', 1)
text = re.sub(r"<data encoding=\"csv\">(.*?)</data>",
              lambda m: '<data encoding="csv">\n' + ",".join(str(c + 8) for c in cells) + "\n</data>", text, flags=re.S)
text = re.sub(r' gid="(\d+)"', lambda m: f' gid="{int(m.group(1)) - 21}"', text)
with open(os.path.join(WORK, "external.tmx"), "w") as f:
    f.write(text)
try:
    for fmt in ("tmx", "json"):
        tiled_export("external.tmx", "external_tiled." + fmt, fmt)
        written = read("external_tiled." + fmt).decode()
        if "ext-blocks.tsx" not in written:
            fail(f"external_tiled.{fmt}: Tiled embedded the external tileset")
        run(MBKLEVEL, "import", "external_tiled." + fmt, "-o", "external_" + fmt)
        same_pair("corners15", "external_" + fmt, f"external tilesets through Tiled's {fmt}")
except RuntimeError as e:
    fail(f"external tilesets: {e}")
print("external .tsx tilesets at other first GIDs")

# A level without creatures goes to Tiled and back, and is refused there:
# a level needs MOMBAK.
write_pair("empty_table", levels["corners15"][0], [])
try:
    run(MBKLEVEL, "export", "empty_table", "-o", "empty_table.tmx")
    tiled_export("empty_table.tmx", "empty_table_tiled.json", "json")
    result = run(MBKLEVEL, "import", "empty_table_tiled.json", "-o", "empty_back", expect=1)
    if "no MOMBAK" not in result.stderr or os.path.exists(os.path.join(WORK, "empty_back.lvl")):
        fail(f"a map without creatures: {result.stderr.strip()}")
except RuntimeError as e:
    fail(f"empty table: {e}")

for base in ("corners15", "all_blocks_rows", "random0"):
    try:
        compare_with_rasterizer(base, levels[base][0])
    except (RuntimeError, subprocess.CalledProcessError) as e:
        fail(f"{base} rasterized: {e}")

# The edits a user makes in Tiled, made by Tiled itself: an extension in
# the test's own HOME edits the map that Tiled's TMX reader read (MOMBAK
# dragged with snapping off to x 68.75, y 60, then deleted and placed again,
# so that he is the last object), and Tiled's TMX writer writes it (a map
# being exported is read-only to a script, so the edit is made as it is
# read). The import moves him back into the grid and to the front, says so,
# and gives the pair the editor would have saved; --strict refuses the map
# with nothing written.
EDIT_EXTENSION = r"""
tiled.registerMapFormat("edited", {
  name: "A map as a user edited it (*.edited)",
  extension: "edited",
  read: function (fileName) {
    const map = tiled.mapFormat("tmx").read(fileName);
    for (let i = 0; i < map.layerCount; ++i) {
      const group = map.layerAt(i);
      if (!group.isObjectLayer) continue;
      const mombak = group.objects.filter(o => o.tile && o.tile.tileset.name == "creatures" && o.tile.id == 0)[0];
      mombak.x = 68.75;
      mombak.y = 60;
      group.removeObject(mombak);
      group.addObject(mombak);
    }
    return map;
  },
});
"""
extensions = os.path.join(runtime, ".config", "tiled", "extensions")
os.makedirs(extensions, exist_ok=True)
with open(os.path.join(extensions, "edited.js"), "w") as f:
    f.write(EDIT_EXTENSION)
cells, creatures = levels["corners15"]
try:
    shutil.copy(os.path.join(WORK, "corners15.tmx"), os.path.join(WORK, "corners15.edited"))
    tiled_export("corners15.edited", "corners15_edited.tmx", "tmx")
    written = read("corners15_edited.tmx").decode()
    objects = re.findall(r"<object [^>]*>", written)
    if 'x="68.75"' not in objects[-1] or 'gid="22"' not in objects[-1]:
        fail(f"Tiled's edit did not leave MOMBAK last at x 68.75: {objects}")
    before = set(os.listdir(WORK))
    strict = run(MBKLEVEL, "import", "corners15_edited.tmx", "-o", "edited", "--strict", expect=1)
    if "is off the 10-pixel grid, at x 68.75, y 60 (column 9, row 7)" not in strict.stderr:
        fail(f"--strict on Tiled's edit: {strict.stderr.strip()}")
    if set(os.listdir(WORK)) != before:
        fail("--strict wrote files")
    forgiving = run(MBKLEVEL, "import", "corners15_edited.tmx", "-o", "edited")
    notes = forgiving.stderr.strip().split("\n")
    if len(notes) != 2 or not notes[0].endswith("moved MOMBAK from x 68.75, y 60 to column 9, row 7") or \
            f"from place {len(creatures)} of the object list to the first" not in notes[1]:
        fail(f"the notes of the import: {notes}")
    write_pair("edited_expected", cells, [(9, 7, 1)] + creatures[1:])
    same_pair("edited_expected", "edited", "MOMBAK moved and placed again in Tiled")
except (RuntimeError, IndexError) as e:
    fail(f"Tiled's edit: {e}")
print("MOMBAK dragged off the grid and placed again in Tiled, imported with notes")

# The extension: installed where Tiled looks (the test's HOME), it opens a
# .lvl as the map mbklevel export writes and saves a map as the pair, both
# through Tiled's command line.
run(MBKLEVEL, "tiled-extension", "--install")
installed = os.path.join(extensions, "mbkedit")
for name in ("mbk-format.js", "mombak-blocks.tsx", "mombak-blocks.png", "mombak-creatures.tsx", "mombak-creatures.png"):
    if not os.path.isfile(os.path.join(installed, name)):
        fail(f"tiled-extension --install wrote no {name}")


def objects_and_layer(tmx):
    text = read(tmx).decode()
    objects = [(o.get("name"), o.get("gid"), o.get("x"), o.get("y"))
               for o in (dict(re.findall(r'(\w+)="([^"]*)"', m)) for m in re.findall(r"<object [^>]*>", text))]
    return objects, re.search(r"<data encoding=\"csv\">(.*?)</data>", text, flags=re.S).group(1).strip()


for base in levels:
    try:
        tiled_export(base + ".lvl", base + "_ext.tmx", "tmx")
        if objects_and_layer(base + "_ext.tmx") != objects_and_layer(base + ".tmx"):
            fail(f"{base}: the extension's map differs from mbklevel export's")
        run(MBKLEVEL, "import", base + "_ext.tmx", "-o", base + "_ext")
        same_pair(base, base + "_ext", f"{base} opened by the extension")
        for source in (base + ".tmx", base + "_tiled.json"):
            saved = source.replace(".", "_") + "_saved"
            tiled_export(source, saved + ".lvl", "mbk")
            same_pair(base, saved, f"{source} saved by the extension")
    except RuntimeError as e:
        fail(f"{base} through the extension: {e}")
print(f"{len(levels)} levels opened and saved by the extension byte for byte")

# Saving what the import forgives: MOMBAK off the grid and last.
try:
    result = run("tiled", "--export-map", "mbk", "corners15_edited.tmx", "edited_saved.lvl")
    same_pair("edited_expected", "edited_saved", "Tiled's edit saved by the extension")
    if "moved MOMBAK from x 68.75, y 60 to column 9, row 7" not in result.stderr:
        fail(f"the extension told no move: {result.stderr.strip()}")
except RuntimeError as e:
    fail(f"the edit saved by the extension: {e}")

# What the editor could not hold is refused by the extension in the words of
# mbklevel import, and nothing is written, not even a hidden file.
template = read("corners15.tmx").decode()
mombak_object = re.search(r"<object id=\"1\"[^>]*/>", template).group(0)
last_object = re.findall(r"<object [^>]*/>", template)[-1]
refused_maps = {
    "wide": template.replace('width="29" height="17" tilewidth', 'width="30" height="17" tilewidth'),
    "flipped": re.sub(r'(<data encoding="csv">\n)(\d+)', lambda m: m.group(1) + str(int(m.group(2)) | 0x80000000),
                      template),
    "second_mombak": template.replace(mombak_object, mombak_object + mombak_object.replace('id="1"', 'id="99"')
                                      .replace('x="0" y="10"', 'x="50" y="50"')).replace(last_object, ""),
    "no_mombak": template.replace(mombak_object, ""),
    "rectangle": template.replace(mombak_object, mombak_object + '<object id="99" x="20" y="30" width="10" height="10"/>')
                         .replace(last_object, ""),
    "sixteen": template.replace(mombak_object, mombak_object + mombak_object.replace('id="1" name="MOMBAK" gid="22"',
                                                                                     'id="99" name="imp" gid="23"')),
}
for name, text in refused_maps.items():
    with open(os.path.join(WORK, f"refused_{name}.tmx"), "w") as f:
        f.write(text)
    theirs = run(MBKLEVEL, "import", f"refused_{name}.tmx", "-o", "unused", expect=1).stderr.strip()
    reason = theirs.split(f"refused_{name}.tmx: ", 1)[1]
    before = set(os.listdir(WORK))
    result = run("tiled", "--export-map", "mbk", f"refused_{name}.tmx", "refused.lvl", expect=1)
    if f"mbk-format: refused.lvl: {reason}" not in result.stderr:
        fail(f"{name}: the extension said {result.stderr.strip()!r}, mbklevel import {reason!r}")
    if set(os.listdir(WORK)) != before:
        fail(f"{name}: the extension wrote {sorted(set(os.listdir(WORK)) - before)}")
print(f"{len(refused_maps)} maps refused by the extension as by mbklevel import, nothing written")

# A damaged level is not opened; Tiled says why and writes nothing.
write_pair("damaged", [21] + [0] * (CELLS - 1), [(2, 2, 1)])
write_pair("no_table", [0] * CELLS, [])
os.remove(os.path.join(WORK, "no_table.cre"))
for base, expected in (("damaged", "damaged.lvl: offset 0 holds 21, block number must be 0..20"),
                       ("no_table", "there is no creature file")):
    result = run("tiled", "--export-map", "tmx", base + ".lvl", base + "_opened.tmx", expect=1)
    if expected not in result.stderr or os.path.exists(os.path.join(WORK, base + "_opened.tmx")):
        fail(f"{base}.lvl opened: {result.stderr.strip()!r}")
print("damaged pairs refused by the extension")

# A folder of 50 levels: exported with one shared pair of tilesets and a
# world, each map opened by Tiled through those tilesets, and imported back
# from what Tiled wrote, byte for byte.
folder_rng = random.Random(50)
os.makedirs(os.path.join(WORK, "levels"))
for k in range(50):
    write_pair(f"levels/level{k:02}", *random_level(folder_rng, folder_rng.randint(1, 15), corners=k % 2 == 0))
try:
    run(MBKLEVEL, "export", *[f"levels/level{k:02}.lvl" for k in range(50)], "-o", "maps/", "--world")
    names = sorted(os.listdir(os.path.join(WORK, "maps")))
    expected = sorted([f"level{k:02}.tmx" for k in range(50)] + ["levels.world", "levels.tiled-project",
                      "mombak-blocks.tsx", "mombak-blocks.png", "mombak-creatures.tsx", "mombak-creatures.png"])
    if names != expected:
        fail(f"the folder export wrote {names}")
    world = json.loads(read("maps/levels.world"))
    places = {(m["x"], m["y"]) for m in world["maps"]}
    if world.get("type") != "world" or len(world["maps"]) != 50 or len(places) != 50:
        fail(f"the world lays out {len(places)} maps at places of their own")
    if json.loads(read("maps/levels.tiled-project")).get("folders") != ["."]:
        fail("the project does not list its folder")
    os.makedirs(os.path.join(WORK, "maps_tiled"))
    for k in range(50):
        tiled_export(f"maps/level{k:02}.tmx", f"maps_tiled/level{k:02}.tmx", "tmx")
        if '<tileset firstgid="1" source="../maps/mombak-blocks.tsx"/>' not in read(f"maps_tiled/level{k:02}.tmx").decode():
            fail(f"level{k:02}: Tiled did not keep the shared tileset")
    run(MBKLEVEL, "import", *[f"maps_tiled/level{k:02}.tmx" for k in range(50)], "-o", "levels_back/")
    for k in range(50):
        same_pair(f"levels/level{k:02}", f"levels_back/level{k:02}", f"level{k:02} through the folder")
    again = run(MBKLEVEL, "import", "maps_tiled/level00.tmx", "maps_tiled/level01.tmx", "-o", "levels_back/", expect=1)
    if again.stderr.count("exists; give --force") != 2:
        fail(f"a second folder import replaced pairs: {again.stderr.strip()}")
except (RuntimeError, KeyError, ValueError) as e:
    fail(f"the folder of 50 levels: {e}")
print("50 levels exported as a folder with a world, opened by Tiled map by map, imported back")

refusals = {
    "flipped.tmx": "is flipped or rotated",
    "wide.tmx": "the map is 30 x 17 tiles, must be 29 x 17",
    "untiled_object.tmx": "object 2 at x 20, y 30 (column 4, row 5) has no tile",
    "second_mombak.tmx": "object 2 at x 50, y 50 (column 7, row 6) is a second MOMBAK",
}
for fixture, expected in refusals.items():
    before = set(os.listdir(WORK))
    result = run(MBKLEVEL, "import", os.path.join(FIXTURES, fixture), "-o", "refused", expect=None)
    if result.returncode != 1 or expected not in result.stderr:
        fail(f"{fixture}: status {result.returncode}, {result.stderr.strip()!r}; expected 1 and {expected!r}")
    if set(os.listdir(WORK)) != before:
        fail(f"{fixture}: files were written: {sorted(set(os.listdir(WORK)) - before)}")
print(f"{len(refusals)} fixtures refused with nothing written")

shutil.rmtree(runtime, ignore_errors=True)
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("all passed")
