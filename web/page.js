// The page around the editor: the canvas scaled by whole multiples, the
// pointer picture, the bell, the list of levels kept in this browser, their
// download and the adding of level files from disk, and the end.
'use strict';

(() => {
  const LevelFolder = '/levels';
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const side = document.getElementById('side');
  const levels = document.getElementById('levels');
  const status = document.getElementById('status');
  let lastError = '';

  function say(text) { status.textContent = text; }

  // Opened from disk, the browser does not let the page fetch its program.
  if (location.protocol === 'file:') {
    document.getElementById('ended-text').textContent =
        'This page must be served by a web server: opened from disk, the browser does not let it load its ' +
        'program (mbkedit.wasm and mbkedit.data). Run "make serve" and open http://127.0.0.1:8080/ instead.';
    document.getElementById('restart').hidden = true;
    document.getElementById('ended').classList.add('shown');
  }

  // ---- the canvas ----

  // The picture of 320 x 200 by the largest whole multiple that fits; the
  // text screen (640 x 400) fills the same box, so that a dialogue opens at
  // the size of the screen it comes from.
  let scale = 1;
  function fit() {
    const wide = Math.floor(stage.clientWidth / 320);
    const high = Math.floor(stage.clientHeight / 200);
    const box = Math.max(1, Math.min(wide, high));
    scale = box * 320 / canvas.width;
    canvas.style.width = 320 * box + 'px';
    canvas.style.height = 200 * box + 'px';
    showPointer();
  }
  window.addEventListener('resize', fit);
  canvas.addEventListener('contextmenu', event => event.preventDefault());
  // A click on the canvas gives the keys back to the editor.
  canvas.addEventListener('mousedown', () => {
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  });

  // ---- the pointer: the driver's 16 x 16 picture at the canvas's scale ----

  let pointer = {kind: 1, picture: null, hotX: 0, hotY: 0};
  function showPointer() {
    if (pointer.kind === 0) { canvas.style.cursor = 'none'; return; }
    if (pointer.kind === 1) { canvas.style.cursor = 'default'; return; }
    // Browsers take pointer pictures up to 128 pixels.
    const size = Math.min(128, 16 * scale), step = size / 16;
    const picture = document.createElement('canvas');
    picture.width = picture.height = size;
    const context = picture.getContext('2d');
    context.imageSmoothingEnabled = false;
    const small = document.createElement('canvas');
    small.width = small.height = 16;
    small.getContext('2d').putImageData(new ImageData(pointer.picture, 16, 16), 0, 0);
    context.drawImage(small, 0, 0, size, size);
    const x = Math.floor(pointer.hotX * step + step / 2), y = Math.floor(pointer.hotY * step + step / 2);
    canvas.style.cursor = `url(${picture.toDataURL()}) ${x} ${y}, default`;
  }

  // ---- the bell: a short square tone ----

  let audio = null;
  function bell() {
    try {
      audio = audio || new AudioContext();
      if (audio.state === 'suspended') audio.resume();
      const tone = audio.createOscillator(), gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.08);
    } catch (error) {
      // No sound here: the bell stays silent.
    }
  }

  // ---- the levels kept in this browser ----

  function files() {
    try {
      return Module.FS.readdir(LevelFolder).filter(name => !name.startsWith('.') && /\.(lvl|cre)$/i.test(name));
    } catch (error) {
      return [];
    }
  }

  // The file of base + extension as the load finds it: the lower-case name,
  // or else one with the extension in other letters ("LEVEL1.LVL").
  function spelt(names, base, extension) {
    if (names.includes(base + extension)) return base + extension;
    return names.find(n => n.length === base.length + 4 && n.startsWith(base) && n.slice(-4).toLowerCase() === extension);
  }

  function listLevels() {
    const names = files();
    const bases = [...new Set(names.filter(n => /\.lvl$/i.test(n)).map(n => n.slice(0, -4)))].sort();
    const chosen = levels.value;
    levels.replaceChildren(...bases.map(base => {
      const option = document.createElement('option');
      option.value = option.textContent = base;
      if (!spelt(names, base, '.cre')) option.textContent += ' (no .cre)';
      return option;
    }));
    if (bases.includes(chosen)) levels.value = chosen;
    else if (bases.length > 0) levels.selectedIndex = 0;
  }

  // ---- the browser's storage of the level folder ----
  // Each file of the folder is a record of its own in IndexedDB (the
  // database "/levels", table FILE_DATA, keyed by the file's path: as the
  // page has always kept them). A change writes the records of the names
  // it changed and no others, so that two tabs never take away each
  // other's levels; the other tabs are told by a broadcast and read those
  // names again.
  const Table = 'FILE_DATA';
  const Full = 1, KeepsNothing = 2, Failed = 3;
  const storage = {db: null, blocked: '', filled: false};
  const opened = new Promise(resolve => {
    const blocked = reason => { storage.blocked = reason; resolve(); };
    let request;
    try {
      request = indexedDB.open(LevelFolder, 21);
    } catch (error) {
      return blocked(String(error));
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const table = db.objectStoreNames.contains(Table) ? request.transaction.objectStore(Table) : db.createObjectStore(Table);
      if (!table.indexNames.contains('timestamp')) table.createIndex('timestamp', 'timestamp', {unique: false});
    };
    request.onsuccess = () => { storage.db = request.result; resolve(); };
    request.onerror = event => { event.preventDefault(); blocked(String(request.error)); };
  });
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('mbkedit-levels') : null;

  // One transaction over the table: 0 once it is written, or why not.
  function change(work) {
    if (!storage.db) return Promise.resolve(KeepsNothing);
    return new Promise(resolve => {
      let transaction;
      try {
        transaction = storage.db.transaction(Table, 'readwrite');
        work(transaction.objectStore(Table));
      } catch (error) {
        return resolve(error && error.name === 'QuotaExceededError' ? Full : Failed);
      }
      transaction.oncomplete = () => resolve(0);
      transaction.onabort = transaction.onerror = event => {
        event.preventDefault();
        const error = transaction.error || event.target.error;
        resolve(error && error.name === 'QuotaExceededError' ? Full : Failed);
      };
    });
  }
  const record = bytes => ({timestamp: new Date(), mode: 0o100666, contents: bytes});
  // The hidden names of a save on its way (services/file_system.cpp).
  const Temporary = /^\.[^/]+\.tmp[A-Za-z0-9]{6}$/, KeptOld = /^\.([^/]+)\.old[A-Za-z0-9]{6}$/;
  const told = paths => { if (channel) channel.postMessage(paths); };

  // What the program's file layer asks of the storage (web_file_system.cpp).
  const stored = {
    // The level file of a save is pending until its creature file is in:
    // a start that finds it pending puts the old pair back (fill).
    rename: async (from, to) => {
      const bytes = Module.FS.readFile(from);
      const saved = Temporary.test(from.slice(LevelFolder.length + 1)), name = to.slice(LevelFolder.length + 1);
      const error = await change(table => {
        const value = record(bytes);
        if (saved && /\.lvl$/.test(name)) value.pending = true;
        table.put(value, to);
        table.delete(from);
        if (saved && /\.cre$/.test(name)) {
          const partner = LevelFolder + '/' + name.slice(0, -4) + '.lvl', got = table.get(partner);
          got.onsuccess = () => {
            if (got.result && got.result.pending) table.put(record(got.result.contents), partner);
          };
        }
      });
      if (!error) {
        told([from, to]);
        // The list follows once the program has renamed the file too.
        setTimeout(listLevels, 0);
      }
      return error;
    },
    remove: async path => {
      if (!storage.db) return 0;  // nothing of it was ever kept
      const error = await change(table => table.delete(path));
      if (!error) {
        told([path]);
        setTimeout(listLevels, 0);
      }
      return error;
    },
  };

  // The folder in memory as the storage has these paths now.
  function readBack(paths) {
    if (!storage.db) return Promise.resolve();
    return new Promise(resolve => {
      const table = storage.db.transaction(Table, 'readonly').objectStore(Table);
      for (const path of paths) {
        if (!path.startsWith(LevelFolder + '/')) continue;
        const request = table.get(path);
        request.onsuccess = () => {
          const file = request.result;
          try {
            if (file && file.contents) Module.FS.writeFile(path, file.contents);
            else if (!file) Module.FS.unlink(path);
          } catch (error) {
            // Not in this tab's folder: nothing to take away.
          }
        };
      }
      table.transaction.oncomplete = table.transaction.onerror = () => resolve();
    });
  }
  if (channel) channel.onmessage = event => {
    if (storage.filled) readBack(event.data).then(listLevels);
  };

  // Fills the folder once, after the first frame: the editor waits for it
  // only when it reaches the folder (a listing, a save).
  let filling = null;
  function fill() {
    filling = filling || opened.then(readFolder).then(finishSaves).then(found => {
      for (const [path, file] of found)
        try { Module.FS.writeFile(path, file.contents); } catch (error) { /* a name memory cannot hold */ }
      storage.filled = true;
      Module.mbkFolderFilled = true;
      if (storage.blocked) {
        say('This browser keeps nothing for this page (its site data is blocked: ' + storage.blocked + '). ' +
            'A save here is refused; download the level to keep it.');
      } else if (status.textContent.startsWith('Reading the levels')) {
        say('');
      }
      listLevels();
    });
    return filling;
  }

  // The files of the folder in the storage, by path.
  function readFolder() {
    const found = new Map();
    if (!storage.db) return found;
    return new Promise(resolve => {
      const request = storage.db.transaction(Table, 'readonly').objectStore(Table).openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return resolve(found);
        const path = String(cursor.key), file = cursor.value;
        if (path.startsWith(LevelFolder + '/') && !path.slice(LevelFolder.length + 1).includes('/') && file && file.contents)
          found.set(path, file);
        cursor.continue();
      };
      request.onerror = event => {
        event.preventDefault();
        say('The levels kept in this browser could not be read: ' + request.error);
        resolve(found);
      };
    });
  }

  // A save cut off by the page's closing leaves the old pair or the new
  // one, never one of each: a level file still pending gets its old file
  // back (or goes, when the save made the pair); an old file kept aside
  // comes back when its name is empty and goes otherwise; temporaries go.
  async function finishSaves(found) {
    const put = new Map(), gone = new Set();
    const name = path => path.slice(LevelFolder.length + 1);
    const oldOf = path => [...found.keys()].find(p => KeptOld.exec(name(p))?.[1] === name(path));
    for (const [path, file] of found) {
      if (!file.pending) continue;
      const old = oldOf(path);
      if (old) { put.set(path, found.get(old)); gone.add(old); } else gone.add(path);
    }
    for (const path of found.keys()) {
      const kept = KeptOld.exec(name(path));
      if (Temporary.test(name(path))) gone.add(path);
      if (!kept || gone.has(path)) continue;
      const original = LevelFolder + '/' + kept[1];
      if (!found.has(original)) put.set(original, found.get(path));
      gone.add(path);
    }
    if (put.size === 0 && gone.size === 0) return found;
    const error = await change(table => {
      for (const path of gone) if (!put.has(path)) table.delete(path);
      for (const [path, file] of put) table.put(record(file.contents), path);
    });
    if (error) return found;
    for (const path of gone) found.delete(path);
    for (const [path, file] of put) found.set(path, file);
    return found;
  }
  function waitForFolder() {
    const slow = setTimeout(() => say('Reading the levels kept in this browser…'), 300);
    return fill().then(() => clearTimeout(slow));
  }

  function download(name) { downloadBytes(name, Module.FS.readFile(LevelFolder + '/' + name)); }

  // A level chosen with the mouse gives the keys back to the editor, and a
  // click on one loads it (through the editor's own load, at its main
  // screen).
  let loading = '';
  levels.addEventListener('change', () => levels.blur());
  levels.addEventListener('click', event => {
    levels.blur();
    const option = event.target.closest ? event.target.closest('option') : null;
    if (!option || !Module._mbk_load_level) return;
    if (canvas.width !== 320) {
      say('The editor is in a dialogue: finish it, then click ' + option.value + ' again to load it.');
      return;
    }
    loading = option.value;
    const at = Module._malloc(Module.lengthBytesUTF8(loading) + 1);
    Module.stringToUTF8(loading, at, Module.lengthBytesUTF8(loading) + 1);
    Module._mbk_load_level(at);
    Module._free(at);
  });

  function downloadBytes(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // The level in the editor now, as a save would write its two files.
  function currentLevel() {
    const sizeAt = Module._malloc(4), files = [];
    for (const which of [0, 1]) {
      const at = Module._mbk_current_level(which, sizeAt);
      if (!at) break;
      files.push(Module.HEAPU8.slice(at, at + Module.HEAP32[sizeAt >> 2]));
    }
    Module._free(sizeAt);
    return files.length === 2 ? files : null;
  }

  document.getElementById('download').addEventListener('click', event => {
    event.currentTarget.blur();
    const base = levels.value;
    if (!base && storage.blocked) {
      const files = Module._mbk_current_level ? currentLevel() : null;
      if (!files) { say('There is no level in the editor to download.'); return; }
      downloadBytes('level.lvl', files[0]);
      downloadBytes('level.cre', files[1]);
      say('Downloaded the level in the editor as level.lvl and level.cre.');
      return;
    }
    if (!base) { say('There is no level to download yet: save one first, or add files from disk.'); return; }
    const names = files();
    const pair = [spelt(names, base, '.lvl'), spelt(names, base, '.cre')].filter(name => name);
    pair.forEach(download);
    say('Downloaded ' + pair.join(' and ') + '.');
  });

  // Each file is checked by its name and size first (one far too large is
  // never read into the program's memory), then read and checked whole by
  // the editor's own codec; one that is not a level file adds nothing. The
  // files go into the storage together, or none does.
  document.getElementById('add').addEventListener('change', async event => {
    const input = event.currentTarget;
    const chosen = [...input.files];
    input.value = '';
    input.blur();
    const refused = [], read = [];
    for (const file of chosen) {
      let reason = checkLevelFile(file.name, null, file.size);
      if (!reason) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        reason = checkLevelFile(file.name, bytes, bytes.length);
        read.push({name: file.name, bytes});
      }
      if (reason) refused.push(reason);
    }
    if (refused.length > 0) { say('Nothing was added.\n' + refused.join('\n')); return; }
    // A level of a name in the folder already is not replaced, and a file
    // never pairs with another's stale partner: such files come in under a
    // free name.
    await fill();
    const renamed = [];
    const bases = [...new Set(read.map(file => file.name.slice(0, -4)))];
    for (const base of bases) {
      if (!taken(base)) continue;
      const free = freeName(base);
      const moved = read.filter(file => file.name.slice(0, -4) === base);
      for (const file of moved) file.name = free + file.name.slice(-4).toLowerCase();
      const reason = moved.map(file => checkLevelFile(file.name, file.bytes, file.bytes.length)).find(r => r);
      if (reason) { say('Nothing was added: ' + base + ' is taken, and ' + reason); return; }
      renamed.push(`${base} is taken, so its files came in as ${free}`);
    }
    if (await addFiles(read))
      say('Added ' + read.map(f => f.name).join(', ') + (storage.db ? '' : ', for as long as the page is open') + '.' +
          (renamed.length ? '\n' + renamed.join('; ') + '.' : ''));
  });

  // Checked files into the folder: the storage takes them together or
  // none (then the page says why and nothing is added).
  async function addFiles(read) {
    await fill();
    const paths = read.map(file => LevelFolder + '/' + file.name);
    if (storage.db) {
      const error = await change(table => read.forEach((file, i) => table.put(record(file.bytes), paths[i])));
      if (error) {
        say('Nothing was added: ' + (error === Full ? 'the browser\'s storage for this page is full.' : 'the browser did not keep the files.'));
        return false;
      }
      told(paths);
    }
    read.forEach((file, i) => Module.FS.writeFile(paths[i], file.bytes));
    listLevels();
    return true;
  }

  // Straight into the program's export: the editor sleeps between its
  // polls, and a call made then must not wait for it. Without bytes, the
  // name and size alone.
  function checkLevelFile(name, bytes, size) {
    const nameAt = Module._malloc(Module.lengthBytesUTF8(name) + 1);
    Module.stringToUTF8(name, nameAt, Module.lengthBytesUTF8(name) + 1);
    const at = bytes ? Module._malloc(Math.max(1, bytes.length)) : 0;
    if (bytes) Module.HEAPU8.set(bytes, at);
    const reason = Module.UTF8ToString(Module._mbk_check_level_file(nameAt, at, size));
    if (at) Module._free(at);
    Module._free(nameAt);
    return reason;
  }

  // ---- a level in a link ----
  // The address's fragment holds "level=" and the contents of level/link.h
  // (a version byte and the two files), raw-deflated and in base64url:
  // nothing of the level goes to a server. The program makes the contents
  // and checks those of a link opened, whole, before anything changes.

  const LinkPrefix = '#level=';
  // No level's contents come near this: a bound on what is inflated.
  const LargestInflated = 4096;

  const toBase64url = bytes => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
    try {
      return Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), c => c.charCodeAt(0));
    } catch (error) {
      return null;
    }
  }
  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  // The inflated bytes, or null when they are not raw deflate or too many.
  async function inflate(bytes) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let length = 0;
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        length += value.length;
        if (length > LargestInflated) { reader.cancel(); return null; }
        parts.push(value);
      }
    } catch (error) {
      return null;
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const part of parts) { out.set(part, at); at += part.length; }
    return out;
  }

  function fromProgram(call) {
    const sizeAt = Module._malloc(4);
    const at = call(sizeAt);
    const bytes = at ? Module.HEAPU8.slice(at, at + Module.HEAP32[sizeAt >> 2]) : null;
    Module._free(sizeAt);
    return bytes;
  }

  document.getElementById('copy-link').addEventListener('click', async event => {
    event.currentTarget.blur();
    const contents = Module._mbk_link_contents ? fromProgram(sizeAt => Module._mbk_link_contents(sizeAt)) : null;
    if (!contents) { say('There is no level in the editor yet.'); return; }
    const link = location.href.split('#')[0] + LinkPrefix + toBase64url(await deflate(contents));
    const shown = document.getElementById('link');
    shown.value = link;
    shown.hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      say('A link to the level in the editor is copied (' + link.length + ' characters).');
    } catch (error) {
      shown.select();
      say('The link to the level in the editor is below; copy it from there (' + link.length + ' characters).');
    }
  });

  // Whether the folder has a file of that base, with either extension in
  // any letters; and a free base after it: "shared", "shared2", …
  function taken(base) {
    const lower = base.toLowerCase();
    return files().some(name => name.slice(0, -4).toLowerCase() === lower);
  }
  function freeName(base) {
    for (let n = 1; ; ++n) {
      const name = n === 1 ? base : base + n;
      if (!taken(name)) return name;
    }
  }

  // A link opened: checked whole, then added to the folder under a free
  // name, ready for L. The fragment is taken away, so that a reload does
  // not add it again.
  async function openLink() {
    if (!location.hash.startsWith(LinkPrefix)) return;
    const packed = fromBase64url(location.hash.slice(LinkPrefix.length));
    history.replaceState(null, '', location.href.split('#')[0]);
    const refuse = reason => say('The level of the link was not added: ' + reason + '.');
    const contents = packed && await inflate(packed);
    if (!contents) return refuse('the link is damaged (it is not the address of a level)');
    const at = Module._malloc(Math.max(1, contents.length));
    Module.HEAPU8.set(contents, at);
    const reason = Module.UTF8ToString(Module._mbk_check_link(at, contents.length));
    Module._free(at);
    if (reason) return refuse(reason);
    const pair = [0, 1].map(which => fromProgram(sizeAt => Module._mbk_linked_file(which, sizeAt)));
    await fill();
    const base = freeName('shared');
    const read = [{name: base + '.lvl', bytes: pair[0]}, {name: base + '.cre', bytes: pair[1]}];
    const refused = read.map(file => checkLevelFile(file.name, file.bytes, file.bytes.length)).filter(r => r);
    if (refused.length > 0) return refuse(refused.join('; '));
    if (await addFiles(read)) {
      levels.value = base;
      say('The level of the link was added as ' + base + ': press L and type ' + base + ' to load it.');
    }
  }
  window.addEventListener('hashchange', () => { if (Module.calledRun) openLink(); });

  // ---- the level in the editor, kept between visits ----
  // Two seconds after its last change, and when the page is hidden or
  // closed, the level in the editor (as link contents) is kept in the
  // storage under this tab's own key, so that two tabs keep two levels. On
  // the next visit the page offers the newest kept level; nothing changes
  // unless the offer is taken.

  const KeptPrefix = '/kept/';
  // This tab's key, looked up the first time it is needed (after the first
  // frame): the first use of sessionStorage on a start costs the page
  // several milliseconds.
  let tabId = '';
  function tab() {
    if (tabId) return tabId;
    try {
      tabId = sessionStorage.getItem('mbkedit-tab');
      if (!tabId) sessionStorage.setItem('mbkedit-tab', tabId = Date.now().toString(36) + Math.random().toString(36).slice(2));
    } catch (error) {
      tabId = Date.now().toString(36) + Math.random().toString(36).slice(2);
    }
    return tabId;
  }
  const keeping = {kept: '', offer: null};
  const asText = bytes => Array.from(bytes).join(',');

  function keepLevel() {
    if (!storage.db || !Module._mbk_link_contents) return;
    const contents = fromProgram(sizeAt => Module._mbk_link_contents(sizeAt));
    if (!contents) return;
    const text = asText(contents);
    const history = Module._mbk_current_history ? fromProgram(sizeAt => Module._mbk_current_history(sizeAt)) : null;
    const historyText = history ? asText(history) : '';
    if (text + '/' + historyText === keeping.kept) return;
    keeping.kept = text + '/' + historyText;
    // The undo history goes with the level, as the window keeps it beside
    // its kept level.
    change(table => table.put({timestamp: new Date(), contents, history}, KeptPrefix + tab()));
  }
  // A change comes from an input (a key, a button let go, on the canvas or
  // beside it): the level is looked at two seconds after the last one, so
  // an idle page does nothing for it.
  let keepTimer = 0;
  function lookLater() {
    if (!storage.filled) return;
    clearTimeout(keepTimer);
    keepTimer = setTimeout(keepLevel, 2000);
  }
  for (const type of ['keyup', 'mouseup']) window.addEventListener(type, lookLater, true);
  document.addEventListener('visibilitychange', () => { if (document.hidden && storage.filled) keepLevel(); });
  window.addEventListener('pagehide', () => { if (storage.filled) keepLevel(); });

  // After the filling: the newest level kept by a visit, this tab's own
  // first, offered when there is one.
  function offerKeptLevel() {
    if (!storage.db) return Promise.resolve();
    return new Promise(resolve => {
      const request = storage.db.transaction(Table, 'readonly').objectStore(Table)
          .getAll(IDBKeyRange.bound(KeptPrefix, KeptPrefix + '\uffff'));
      request.onerror = () => resolve();
      request.onsuccess = () => {
        const keys = storage.db.transaction(Table, 'readonly').objectStore(Table)
            .getAllKeys(IDBKeyRange.bound(KeptPrefix, KeptPrefix + '\uffff'));
        keys.onsuccess = () => {
          const kept = request.result.map((value, i) => ({key: String(keys.result[i]), value}))
              .filter(each => each.value && each.value.contents)
              .sort((a, b) => (b.key === KeptPrefix + tab()) - (a.key === KeptPrefix + tab()) || b.value.timestamp - a.value.timestamp);
          // The level the editor starts with is the empty one: only the
          // first such is worth no offer.
          const now = Module._mbk_link_contents && fromProgram(sizeAt => Module._mbk_link_contents(sizeAt));
          const offer = kept.find(each => !now || asText(each.value.contents) !== asText(now));
          // Nothing is kept until the level changes from the one of the start.
          if (now) keeping.kept = asText(now) + '/';
          if (offer) {
            keeping.offer = offer;
            document.getElementById('resume').hidden = false;
          }
          resolve();
        };
        keys.onerror = () => resolve();
      };
    });
  }

  document.getElementById('resume').addEventListener('click', event => {
    event.currentTarget.blur();
    const offer = keeping.offer;
    if (!offer) return;
    const bytes = offer.value.contents;
    const history = offer.value.history || new Uint8Array(0);
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    const historyAt = Module._malloc(Math.max(1, history.length));
    Module.HEAPU8.set(history, historyAt);
    const reason = Module.UTF8ToString(Module._mbk_resume_level(at, bytes.length, historyAt, history.length));
    Module._free(at);
    Module._free(historyAt);
    if (reason) { say('The level from your last visit could not be resumed: ' + reason + '.'); return; }
    document.getElementById('resume').hidden = true;
    keeping.offer = null;
    // The level is this tab's now; the other visit's key goes.
    if (offer.key !== KeptPrefix + tab()) change(table => table.delete(offer.key));
    say('The level from your last visit comes into the editor at its main screen.');
  });

  // ---- the end ----

  document.getElementById('restart').addEventListener('click', () => location.reload());

  window.Module = {
    print: text => console.log(text),
    printErr: text => { lastError = text; console.error(text); },
    mbkFit: fit,
    mbkPointer: (kind, picture, hotX, hotY) => { pointer = {kind, picture, hotX, hotY}; showPointer(); },
    mbkBell: bell,
    mbkPresented: () => {
      if (window.mbkFirstFrameAt === undefined) {
        window.mbkFirstFrameAt = performance.now();
        // The first frame is drawn: now the folder, in a turn of its own,
        // and a level of the address's link; the panel's text once the
        // display frame of the canvas is on its way.
        setTimeout(() => fill().then(offerKeptLevel).then(openLink), 0);
        requestAnimationFrame(() => setTimeout(() => side.classList.remove('waiting'), 0));
      }
      window.mbkPresents = (window.mbkPresents || 0) + 1;
    },
    mbkStorage: stored,
    mbkTaken: (kind, reason) => {
      if (kind === 0) say('The level from your last visit is in the editor.');
      else say(reason ? 'The level was not loaded: ' + reason + '.' : 'Loaded ' + loading + '.');
    },
    mbkWaitForFolder: waitForFolder,
    mbkEnded: (code, message) => {
      const text = message || (code !== 0 ? lastError : '');
      document.getElementById('ended-text').textContent =
          'The editor has ended' + (text ? ': ' + text : '.');
      document.getElementById('ended').classList.add('shown');
      document.getElementById('restart').focus();
      window.mbkExitStatus = code;
    },
    // The module compiled from the head of the page; when that failed (a
    // server that does not name it application/wasm), the bytes compiled.
    instantiateWasm: (imports, receive) => {
      const bytes = () => fetch('mbkedit.wasm', {credentials: 'same-origin'}).then(response => {
        if (!response.ok) throw new Error('mbkedit.wasm: ' + response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then(code => WebAssembly.compile(code));
      (window.mbkCompiled || Promise.reject(new Error('not compiled yet'))).catch(bytes)
          .then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
          .catch(error => {
            // Opened from disk, the page has said why already.
            if (location.protocol !== 'file:') Module.mbkEnded(1, 'its program could not be loaded (' + error + ')');
          });
      return {};
    },
    // The data files fetched from the head of the page, when they are in
    // by now; otherwise the runtime fetches them itself.
    getPreloadedPackage: (name, size) => {
      const bytes = window.mbkData;
      return bytes && bytes.byteLength === size ? bytes : null;
    },
    // The level folder, empty until the storage fills it.
    preInit: () => { Module.FS.mkdir(LevelFolder); },
    onRuntimeInitialized: fit,
  };
  fit();
})();
