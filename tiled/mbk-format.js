// MOMBAK levels in Tiled: "MOMBAK level (*.lvl)" opens NAME.lvl with the
// NAME.cre beside it as the map `mbklevel export` writes, and saves a map
// back as that pair with the checks of `mbklevel import`.
//
// The tilesets are the ones mbklevel writes beside this file
// (mombak-blocks.tsx, mombak-creatures.tsx and their pictures), read with
// Tiled's own reader and embedded in the map, so that the tile names, types
// and the Wang set "walls" come from the one place that makes them.
/* global tiled, TileMap, TileLayer, ObjectGroup, MapObject, BinaryFile, File */
"use strict";

(function () {
  const Columns = 29, Rows = 17, CellCount = Columns * Rows, BlockCount = 21, CreatureTypes = 7;
  const MaxCreatures = 15, Mombak = 1;

  // The folder of this file, from where the script engine says it runs.
  const here = (function () {
    const found = /file:\/\/(\/.*)\/[^/]+\.js/.exec(new Error().stack || "");
    return found ? decodeURIComponent(found[1]) : tiled.extensionsPath + "/mbkedit";
  })();

  function refuse(message) {
    // The command line of Tiled 1.8 prints only "Failed to export map", and
    // its console is not shown there: the message goes to standard error
    // too.
    tiled.error(message);
    console.error("mbk-format: " + message);
    return message;
  }

  function folderOf(path) {
    const at = path.lastIndexOf("/");
    return at < 0 ? "." : path.substring(0, at);
  }
  function nameOf(path) {
    return path.substring(path.lastIndexOf("/") + 1);
  }

  // The creature file of a level file: the same base with ".cre" in the
  // letters of the level file's extension, or else in any letters (as a
  // DOS-written "LEVEL1.CRE").
  function creatureFileOf(levelFile) {
    const base = levelFile.replace(/\.[^./]*$/, "");
    const extension = /\.LVL$/.test(levelFile) ? ".CRE" : ".cre";
    if (File.exists(base + extension)) return base + extension;
    const wanted = (nameOf(base) + ".cre").toLowerCase();
    const names = File.directoryEntries(folderOf(levelFile), File.Files);
    for (let i = 0; i < names.length; ++i)
      if (names[i].toLowerCase() === wanted && names[i].startsWith(nameOf(base))) return folderOf(levelFile) + "/" + names[i];
    return base + extension;
  }

  function readBytes(path) {
    const file = new BinaryFile(path, BinaryFile.ReadOnly);
    const bytes = new Uint8Array(file.readAll());
    file.close();
    return bytes;
  }

  function word(bytes, at) {
    const value = (at < bytes.length ? bytes[at] : 0) | (at + 1 < bytes.length ? bytes[at + 1] : 0) << 8;
    return value >= 0x8000 ? value - 0x10000 : value;
  }

  // The pair as the editor loads it: a level file shorter than 493 bytes
  // reads its missing bytes as 0, bytes past either format are ignored, a
  // value out of range refuses the pair.
  function loadPair(levelFile) {
    if (!File.exists(levelFile)) throw new Error("there is no level file " + levelFile);
    const cells = readBytes(levelFile);
    const field = [];
    for (let i = 0; i < CellCount; ++i) {
      const value = i < cells.length ? cells[i] : 0;
      if (value >= BlockCount)
        throw new Error(levelFile + ": offset " + i + " holds " + value + ", block number must be 0..20");
      field.push(value);
    }
    const creatureFile = creatureFileOf(levelFile);
    if (!File.exists(creatureFile)) throw new Error("there is no creature file " + creatureFile);
    const table = readBytes(creatureFile);
    const count = word(table, 0);
    if (count < 0 || count > MaxCreatures)
      throw new Error(creatureFile + ": offset 0 holds " + count + ", creature count must be 0..15");
    if (count > 0 && table.length < 2 + 6 * count)
      throw new Error(creatureFile + ": the file ends at byte " + table.length + ", and " + count +
                      (count === 1 ? " creature needs " : " creatures need ") + (2 + 6 * count));
    const creatures = [];
    for (let i = 0; i < count; ++i) {
      const at = 2 + 6 * i;
      const column = word(table, at), row = word(table, at + 2), type = word(table, at + 4);
      if (column < 2 || column > 30)
        throw new Error(creatureFile + ": offset " + at + " holds " + column + ", creature column must be 2..30");
      if (row < 2 || row > 18)
        throw new Error(creatureFile + ": offset " + (at + 2) + " holds " + row + ", creature row must be 2..18");
      if (type < 1 || type > CreatureTypes)
        throw new Error(creatureFile + ": offset " + (at + 4) + " holds " + type + ", creature type must be 1..7");
      if (type === Mombak && i > 0)
        throw new Error(creatureFile + ": offset " + (at + 4) + " holds " + type + ", MOMBAK must be the first creature");
      creatures.push({ column: column, row: row, type: type });
    }
    return { field: field, creatures: creatures };
  }

  function tileset(file) {
    const path = here + "/" + file;
    if (!File.exists(path)) throw new Error(path + " is missing: run `mbklevel tiled-extension --install` again");
    return tiled.tilesetFormat("tsx").read(path);
  }

  function read(fileName) {
    try {
      const level = loadPair(fileName);
      const map = new TileMap();
      map.setSize(Columns, Rows);
      map.setTileSize(10, 10);
      map.orientation = TileMap.Orthogonal;
      map.renderOrder = TileMap.RightDown;
      map.layerDataFormat = TileMap.CSV;
      const blocks = tileset("mombak-blocks.tsx"), creatures = tileset("mombak-creatures.tsx");
      map.addTileset(blocks);
      map.addTileset(creatures);

      const layer = new TileLayer("blocks");
      layer.width = Columns;
      layer.height = Rows;
      map.addLayer(layer);
      const edit = layer.edit();
      for (let i = 0; i < CellCount; ++i) edit.setTile(i % Columns, Math.floor(i / Columns), blocks.tile(level.field[i]));
      edit.apply();

      const group = new ObjectGroup("creatures");
      group.drawOrder = ObjectGroup.IndexOrder;
      map.addLayer(group);
      for (const creature of level.creatures) {
        const tile = creatures.tile(creature.type - 1);
        const object = new MapObject(tile.property("name"));
        object.tile = tile;
        // A tile object's y is its bottom edge.
        object.x = (creature.column - 2) * 10;
        object.y = (creature.row - 1) * 10;
        object.width = 10;
        object.height = 10;
        group.addObject(object);
      }
      return map;
    } catch (e) {
      refuse(e.message);
      throw e;
    }
  }

  // Places named as Tiled shows them and as the game counts cells.
  function cellWords(column, row) {
    return "column " + column + ", row " + row;
  }
  function tileWhere(x, y) {
    return "x " + x + ", y " + y + " (" + cellWords(x + 2, y + 2) + ")";
  }
  function cellOf(object) {
    const x = object.x + object.width / 2, y = object.y + (object.tile ? -1 : 1) * object.height / 2;
    return { column: Math.floor(x / 10) + 2, row: Math.floor(y / 10) + 2 };
  }
  function objectWhere(object) {
    const cell = cellOf(object);
    return "at x " + object.x + ", y " + object.y + " (" + cellWords(cell.column, cell.row) + ")";
  }
  function onGrid(value) {
    return Number.isInteger(value) && value % 10 === 0;
  }

  function chooseLayer(map, test, name, kind) {
    const layers = [];
    for (let i = 0; i < map.layerCount; ++i) if (test(map.layerAt(i))) layers.push(map.layerAt(i));
    const named = layers.filter(layer => layer.name === name);
    if (named.length > 0) return named[0];
    if (layers.length === 1) return layers[0];
    if (layers.length === 0) return null;
    throw new Error("the map has several " + kind + " and none named \"" + name + "\"");
  }

  // The level a map describes, with the checks of `mbklevel import` in its
  // words, and the notes of the creatures moved.
  function levelOfMap(map) {
    if (map.orientation !== TileMap.Orthogonal) throw new Error("the map must be orthogonal");
    if (map.infinite) throw new Error("the map is infinite, must be a fixed 29 x 17 tiles");
    if (map.width !== Columns || map.height !== Rows)
      throw new Error("the map is " + map.width + " x " + map.height + " tiles, must be 29 x 17");
    if (map.tileWidth !== 10 || map.tileHeight !== 10)
      throw new Error("the tiles are " + map.tileWidth + " x " + map.tileHeight + " pixels, must be 10 x 10");
    const layer = chooseLayer(map, l => l.isTileLayer, "blocks", "tile layers");
    if (layer === null) throw new Error("the map has no tile layer");
    if (layer.width !== Columns || layer.height !== Rows)
      throw new Error("the tile layer is " + layer.width + " x " + layer.height + ", must be 29 x 17");
    const cells = new Uint8Array(CellCount);
    for (let y = 0; y < Rows; ++y) {
      for (let x = 0; x < Columns; ++x) {
        const tile = layer.tileAt(x, y);
        if (tile === null) continue;  // Tiled's eraser: an empty cell
        if (layer.flagsAt(x, y) !== 0) throw new Error("the tile at " + tileWhere(x, y) + " is flipped or rotated");
        if (tile.tileset.name !== "blocks" || tile.id >= BlockCount)
          throw new Error("the tile at " + tileWhere(x, y) + " is not one of the 21 blocks");
        cells[y * Columns + x] = tile.id;
      }
    }
    const group = chooseLayer(map, l => l.isObjectLayer, "creatures", "object groups");
    const objects = group === null ? [] : group.objects;
    if (objects.length > MaxCreatures)
      throw new Error("the map has " + objects.length + " creatures, at most 15 may be placed");
    const records = [], notes = [];
    let mombak = null, mombakAt = 0;
    objects.forEach(function (object, k) {
      const named = "object " + object.id;
      if (!object.tile) throw new Error(named + " " + objectWhere(object) + " has no tile, so it is no creature");
      if (object.tileFlippedHorizontally || object.tileFlippedVertically)
        throw new Error(named + " " + objectWhere(object) + " is flipped or rotated");
      if (object.tile.tileset.name !== "creatures" || object.tile.id >= CreatureTypes)
        throw new Error(named + " " + objectWhere(object) + " is not one of the 7 creatures");
      if (object.width !== 10 || object.height !== 10)
        throw new Error(named + " " + objectWhere(object) + " is " + object.width + " x " + object.height +
                        " pixels, must be 10 x 10 like every creature");
      if (object.rotation !== 0)
        throw new Error(named + " " + objectWhere(object) + " is turned " + object.rotation + " degrees, must not be turned");
      const type = object.tile.id + 1, cell = cellOf(object);
      if (cell.column < 2 || cell.column > 30 || cell.row < 2 || cell.row > 18)
        throw new Error(named + " lies outside the field, " + objectWhere(object) + "; the field is columns 2..30, rows 2..18");
      if (!onGrid(object.x) || !onGrid(object.y))
        notes.push("moved " + object.tile.property("name") + " from x " + object.x + ", y " + object.y + " to " +
                   cellWords(cell.column, cell.row));
      if (type === Mombak) {
        if (mombak !== null)
          throw new Error(named + " " + objectWhere(object) + " is a second MOMBAK; the first is object " + mombak.id +
                          " " + objectWhere(mombak));
        mombak = object;
        mombakAt = k;
      }
      records.push({ column: cell.column, row: cell.row, type: type });
    });
    if (mombak === null) throw new Error("no MOMBAK: the first creature must be MOMBAK, and a level needs one");
    if (mombakAt > 0) {
      records.unshift(records.splice(mombakAt, 1)[0]);
      notes.push("moved MOMBAK " + objectWhere(mombak) + " from place " + (mombakAt + 1) +
                 " of the object list to the first, where the game looks for him");
    }
    const table = new Uint8Array(2 + 6 * records.length);
    const put = (at, value) => { table[at] = value & 0xff; table[at + 1] = (value >> 8) & 0xff; };
    put(0, records.length);
    records.forEach(function (record, i) {
      put(2 + 6 * i, record.column);
      put(4 + 6 * i, record.row);
      put(6 + 6 * i, record.type);
    });
    return { cells: cells, creatures: table, notes: notes };
  }

  function writeBytes(path, bytes) {
    const file = new BinaryFile(path, BinaryFile.WriteOnly);
    file.write(bytes.buffer);
    file.commit();
  }

  function sameBytes(path, bytes) {
    const back = readBytes(path);
    return back.length === bytes.length && back.every((value, i) => value === bytes[i]);
  }

  // Both files are written whole under hidden names first and read back, so
  // that a full disk or a folder that may not be written refuses the save
  // before either name is touched. Then each name is replaced by Tiled's
  // safe write (a temporary renamed over it), the level file first; should
  // the creature file fail, the old level file is put back. The hidden
  // copies go once both are in place.
  function savePair(levelFile, level) {
    const folder = folderOf(levelFile), creatureFile = creatureFileOf(levelFile);
    const hiddenLevel = folder + "/." + nameOf(levelFile) + ".new", hiddenCreatures = folder + "/." + nameOf(creatureFile) + ".new";
    const oldLevel = File.exists(levelFile) ? readBytes(levelFile) : null;
    try {
      writeBytes(hiddenLevel, level.cells);
      writeBytes(hiddenCreatures, level.creatures);
      if (!sameBytes(hiddenLevel, level.cells) || !sameBytes(hiddenCreatures, level.creatures))
        throw new Error("the files written in " + folder + " do not read back as written");
      writeBytes(levelFile, level.cells);
      try {
        writeBytes(creatureFile, level.creatures);
      } catch (e) {
        if (oldLevel !== null) writeBytes(levelFile, oldLevel);
        else File.remove(levelFile);
        throw e;
      }
    } finally {
      for (const hidden of [hiddenLevel, hiddenCreatures]) if (File.exists(hidden)) File.remove(hidden);
    }
  }

  function write(map, fileName) {
    let level;
    try {
      level = levelOfMap(map);
    } catch (e) {
      return refuse(nameOf(fileName) + ": " + e.message);
    }
    try {
      savePair(fileName, level);
    } catch (e) {
      return refuse(nameOf(fileName) + " could not be saved: " + e.message);
    }
    for (const note of level.notes) {
      tiled.warn(nameOf(fileName) + ": " + note);
      console.warn("mbk-format: " + nameOf(fileName) + ": " + note);
    }
    return undefined;
  }

  tiled.registerMapFormat("mbk", {
    name: "MOMBAK level (*.lvl)",
    extension: "lvl",
    read: read,
    write: write,
  });
})();
