// The page around the editor: the canvas scaled by whole multiples, the
// pointer picture, the bell, the list of levels kept in this browser, their
// download and the adding of level files from disk, and the end.
'use strict';

(() => {
  const LevelFolder = '/levels';
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const levels = document.getElementById('levels');
  const status = document.getElementById('status');
  let lastError = '';

  function say(text) { status.textContent = text; }

  // ---- the canvas ----

  let scale = 1;
  function fit() {
    const wide = Math.floor(stage.clientWidth / canvas.width);
    const high = Math.floor(stage.clientHeight / canvas.height);
    scale = Math.max(1, Math.min(wide, high));
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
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

  function keep(done) {
    Module.FS.syncfs(false, error => {
      if (error) say('The browser could not keep the levels: ' + error);
      listLevels();
      if (done) done(error);
    });
  }

  function download(name) {
    const bytes = Module.FS.readFile(LevelFolder + '/' + name);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A level chosen with the mouse gives the keys back to the editor.
  levels.addEventListener('change', () => levels.blur());

  document.getElementById('download').addEventListener('click', event => {
    event.currentTarget.blur();
    const base = levels.value;
    if (!base) { say('There is no level to download yet: save one first, or add files from disk.'); return; }
    const names = files();
    const pair = [spelt(names, base, '.lvl'), spelt(names, base, '.cre')].filter(name => name);
    pair.forEach(download);
    say('Downloaded ' + pair.join(' and ') + '.');
  });

  // Each file is read and checked whole by the editor's own codec before
  // any goes into the folder; one that is not a level file adds nothing.
  document.getElementById('add').addEventListener('change', async event => {
    const input = event.currentTarget;
    const chosen = [...input.files];
    input.value = '';
    input.blur();
    const read = await Promise.all(chosen.map(async file => ({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())})));
    const refused = read.map(file => checkLevelFile(file.name, file.bytes)).filter(reason => reason);
    if (refused.length > 0) { say('Nothing was added.\n' + refused.join('\n')); return; }
    for (const file of read) Module.FS.writeFile(LevelFolder + '/' + file.name, file.bytes);
    keep(error => { if (!error) say('Added ' + read.map(f => f.name).join(', ') + '.'); });
  });

  // Straight into the program's export: the editor sleeps between its
  // polls, and a call made then must not wait for it.
  function checkLevelFile(name, bytes) {
    const nameAt = Module._malloc(Module.lengthBytesUTF8(name) + 1);
    Module.stringToUTF8(name, nameAt, Module.lengthBytesUTF8(name) + 1);
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    const reason = Module.UTF8ToString(Module._mbk_check_level_file(nameAt, at, bytes.length));
    Module._free(at);
    Module._free(nameAt);
    return reason;
  }

  // ---- the end ----

  document.getElementById('restart').addEventListener('click', () => location.reload());

  window.Module = {
    print: text => console.log(text),
    printErr: text => { lastError = text; console.error(text); },
    mbkFit: fit,
    mbkPointer: (kind, picture, hotX, hotY) => { pointer = {kind, picture, hotX, hotY}; showPointer(); },
    mbkBell: bell,
    mbkPresented: () => {
      if (window.mbkFirstFrameAt === undefined) window.mbkFirstFrameAt = performance.now();
      window.mbkPresents = (window.mbkPresents || 0) + 1;
    },
    mbkStored: error => {
      if (error) say('The browser could not keep the levels: ' + error);
      if (Module.FS) listLevels();
    },
    mbkEnded: (code, message) => {
      const text = message || (code !== 0 ? lastError : '');
      document.getElementById('ended-text').textContent =
          'The editor has ended' + (text ? ': ' + text : '.');
      document.getElementById('ended').classList.add('shown');
      document.getElementById('restart').focus();
      window.mbkExitStatus = code;
    },
    // The level folder is filled from the browser's storage while the
    // program is still on its way: the editor starts only once it is.
    preInit: () => {
      try {
        Module.FS.mkdir(LevelFolder);
        Module.FS.mount(Module.FS.filesystems.IDBFS, {}, LevelFolder);
      } catch (error) {
        Module.mbkStored('levels are kept only while the page is open (' + error + ')');
        return;
      }
      Module.addRunDependency('level folder');
      Module.FS.syncfs(true, error => {
        if (error) Module.mbkStored('the levels kept in this browser could not be read (' + error + ')');
        Module.removeRunDependency('level folder');
      });
    },
    onRuntimeInitialized: () => { fit(); listLevels(); },
  };
  fit();
})();
