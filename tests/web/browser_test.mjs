// The editor's web page in a real Chromium, driven by puppeteer-core: the
// start screen against the window's reference frame (the canvas and what
// the page paints at 2x), a click and a fast drag checked by pixels, the
// refused save without MOMBAK and its bell, a level saved, the browser
// closed and started again on the same profile, the level in the load
// listing (the text screen read back through the built-in font), loaded
// back, and its files read from the page byte for byte; help, the test
// view, a block's explanation, the menu, B, C and shift joining, each back
// to the screen it left; levels added from disk (a damaged one and a name
// the prompt cannot take refused), a download of the pair, and Q with the
// start again, then the screen at 3x on a larger page; and the storage: a
// save into full storage refused as on a full disk with the editor going
// on, two tabs that each save a level and both kept, a 40 MiB file refused
// by its size before it is read, and with site data blocked the page saying
// so, the save refused and the level in the editor downloaded; the page
// closed at each step of a save, then the old pair or the new one; files
// added over a saved level under a free name; the level kept between visits
// and resumed, two tabs keeping two; links made by the page and outside it,
// byte for byte, damaged and hostile ones refused; the text screen in the
// box of the screen; and the page opened from disk. Each check prints a
// line, and the last line counts them.
// Usage: node browser_test.mjs SITE-FOLDER SOURCE-FOLDER NATIVE-BUILD
// (the native build's data/ and built-in font are what the page was made of)
// CHROMIUM names the browser when it is not `chromium` on PATH.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {deflateRawSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';
import {serve} from '../../scripts/serve-web.mjs';
import {readPng} from './png.mjs';

const [site, source, native] = process.argv.slice(2);
const data = join(native, 'data');
const chromium = process.env.CHROMIUM || findOnPath('chromium');
if (!chromium) {
  console.log('SKIP: chromium is not installed (make test installs it)');
  process.exit(77);
}

function findOnPath(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim() || null;
  } catch {
    return null;
  }
}

// ---- results ----

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok - ${name}`);
  } else {
    failed++;
    console.log(`FAIL - ${name}${detail ? ': ' + detail : ''}`);
  }
  return ok;
}

// ---- the browser ----

const work = mkdtempSync(join(tmpdir(), 'mbkedit-web-'));
const profile = join(work, 'profile');
const downloads = join(work, 'downloads');
const {server, url} = await serve(site);

async function launch(profileFolder = profile) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, userDataDir: profileFolder, args});
  const page = await browser.newPage();
  await watch(page);
  return {browser, page};
}

// Errors of the page are printed, and kept for the checks that no
// internal error reached the page.
const pageErrors = [];
async function watch(page) {
  page.on('pageerror', error => {
    pageErrors.push(error.message);
    console.log('page error:', error.message);
  });
  page.on('console', message => {
    if (message.type() === 'error') console.log('page console:', message.text());
  });
  await page.setViewport({width: 1000, height: 700});
  // The program's data files are asked for once, from the head of the page.
  page.testDataRequests = 0;
  page.on('request', request => {
    if (new URL(request.url()).pathname.endsWith('/mbkedit.data')) page.testDataRequests++;
  });
  // What of the panel beside the canvas is displayed at the first present.
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(...args) {
      if (window.testPanelAtFirstFrame === undefined && this.canvas.id === 'screen')
        window.testPanelAtFirstFrame = [...document.getElementById('side').children]
            .filter(element => getComputedStyle(element).display !== 'none').map(element => element.id || element.tagName);
      return put.apply(this, args);
    };
  });
  // The tones the page starts, as the bell makes them.
  await page.evaluateOnNewDocument(() => {
    window.testTones = [];
    const start = OscillatorNode.prototype.start, stop = OscillatorNode.prototype.stop;
    OscillatorNode.prototype.start = function(...args) {
      window.testTones.push({type: this.type, frequency: this.frequency.value, at: this.context.currentTime});
      return start.apply(this, args);
    };
    OscillatorNode.prototype.stop = function(when) {
      const tone = window.testTones.at(-1);
      if (tone) tone.length = when - tone.at;
      return stop.call(this, when);
    };
  });
}

async function open(page) {
  await page.goto(url);
  await page.waitForFunction(() => window.mbkFirstFrameAt !== undefined, {timeout: 15000});
  await settle(page);
}

// Waits until the canvas has not changed for a while (the editor idles),
// 3 s at most. The text cursor blinks every 267 ms.
async function settle(page, quiet = 150) {
  await page.evaluate(quiet => new Promise(done => {
    let seen = window.mbkPresents, since = performance.now();
    const until = since + 3000;
    const look = () => {
      if (performance.now() > until) return done();
      if (window.mbkPresents !== seen) {
        seen = window.mbkPresents;
        since = performance.now();
      }
      if (performance.now() - since >= quiet) done();
      else setTimeout(look, 10);
    };
    look();
  }), quiet);
}

async function waitForMode(page, width) {
  await page.waitForFunction(w => document.getElementById('screen').width === w, {timeout: 15000}, width);
  await settle(page);
}

// The canvas's own pixels as RGB.
async function canvasPixels(page) {
  const {width, height, rgba} = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return {width: c.width, height: c.height, rgba: btoa(text)};
  });
  return {width, height, rgb: Buffer.from(rgba, 'base64')};
}

// The canvas once `wanted` holds of it, or as it is after `timeout` ms: a
// machine under load may take its time to answer.
async function canvasWhen(page, wanted, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const picture = await canvasPixels(page);
    if (wanted(picture) || Date.now() > until) return picture;
    await new Promise(r => setTimeout(r, 30));
  }
}
const sameAs = (reference, area) => picture => differences(picture, reference, 1, area).count === 0;
const otherThan = reference => picture => differences(picture, reference).count > 0;

// What the page paints: the canvas on the screen, as a screenshot.
async function paintedPixels(page) {
  const box = await (await page.$('#screen')).boundingBox();
  const shot = await page.screenshot({clip: box, type: 'png'});
  return readPng(Buffer.from(shot));
}

// Pixels that differ, in the area {left, top, right, bottom} (exclusive)
// of the reference, the whole of it unless told.
function differences(picture, reference, scale = 1, area = null) {
  let count = 0, first = null;
  const {left, top, right, bottom} = area ?? {left: 0, top: 0, right: reference.width, bottom: reference.height};
  for (let y = top * scale; y < bottom * scale; ++y)
    for (let x = left * scale; x < right * scale; ++x) {
      const a = (y * picture.width + x) * 3, b = ((y / scale | 0) * reference.width + (x / scale | 0)) * 3;
      if (picture.rgb[a] !== reference.rgb[b] || picture.rgb[a + 1] !== reference.rgb[b + 1] ||
          picture.rgb[a + 2] !== reference.rgb[b + 2]) {
        count++;
        first ??= `first at (${x}, ${y})`;
      }
    }
  return {count, first};
}

// The 6 x 6 pixels at the heart of a 10 x 10 picture whose top-left is (x, y).
function heart(picture, x, y) {
  const out = [];
  for (let dy = 2; dy < 8; ++dy)
    for (let dx = 2; dx < 8; ++dx) {
      const at = ((y + dy) * picture.width + x + dx) * 3;
      out.push(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]);
    }
  return out.join(',');
}

const cellX = column => 10 * (column - 1), cellY = row => 10 * (row - 1);
const selectorSlot = block => [10 * block, 189];

// A page pixel of a point of the 320 x 200 screen (the middle of it).
async function pagePoint(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  return [box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 200];
}

async function clickScreen(page, x, y, button = 'left') {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.click(px, py, {button});
  await settle(page);
}

// A drag with the left button from one point of the screen to another, in
// `steps` moves of the pointer.
async function dragScreen(page, [x0, y0], [x1, y1], steps) {
  const from = await pagePoint(page, x0, y0), to = await pagePoint(page, x1, y1);
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to, {steps});
  await page.mouse.up();
}

// The files the level should be: the painted cells hold block 1, MOMBAK
// stands at (column, row).
function expectedLevel(painted, mombak) {
  const lvl = Buffer.alloc(493);
  for (const [column, row] of painted) lvl[(row - 2) * 29 + (column - 2)] = 1;
  const cre = Buffer.alloc(8);
  cre.writeInt16LE(1, 0);
  cre.writeInt16LE(mombak[0], 2);
  cre.writeInt16LE(mombak[1], 4);
  cre.writeInt16LE(1, 6);
  return {lvl, cre};
}

const statusOf = page => page.evaluate(() => document.getElementById('status').textContent);

async function readFromPage(page, name) {
  const bytes = await page.evaluate(name => {
    try {
      return Array.from(Module.FS.readFile('/levels/' + name));
    } catch {
      return null;
    }
  }, name);
  return bytes && Buffer.from(bytes);
}

// The text screen read back from the canvas, a string per row: each 8 x 16
// cell's glyph (every other line, lit or not) looked up in the built-in
// font the page draws with.
const glyphs = (() => {
  const table = readFileSync(join(native, 'generated/builtin_font.cpp'), 'utf8');
  const bytes = [...table.slice(table.indexOf('{{')).matchAll(/0x([0-9A-Fa-f]{2})/g)].map(m => parseInt(m[1], 16));
  const byPattern = new Map();
  for (let code = 255; code >= 0; --code) {
    if (code >= 32 && code < 127 || !byPattern.has(bytes.slice(code * 8, code * 8 + 8).join()))
      byPattern.set(bytes.slice(code * 8, code * 8 + 8).join(), code);
  }
  return byPattern;
})();

function textRows(picture) {
  if (picture.width !== 640 || picture.height !== 400) return [];
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = '';
    for (let column = 0; column < 80; ++column) {
      const pattern = [];
      for (let line = 0; line < 8; ++line) {
        let bits = 0;
        for (let bit = 0; bit < 8; ++bit) {
          const at = ((row * 16 + line * 2) * 640 + column * 8 + bit) * 3;
          if (picture.rgb[at] || picture.rgb[at + 1] || picture.rgb[at + 2]) bits |= 0x80 >> bit;
        }
        pattern.push(bits);
      }
      const code = glyphs.get(pattern.join());
      text += code >= 32 && code < 127 ? String.fromCharCode(code) : code === undefined ? '?' : ' ';
    }
    rows.push(text.trimEnd());
  }
  return rows;
}

// Waits until the text screen shows `wanted`; returns its rows.
async function waitForText(page, wanted, timeout = 10000) {
  const until = Date.now() + timeout;
  let rows = [];
  while (Date.now() < until) {
    rows = textRows(await canvasPixels(page));
    if (rows.some(row => row.includes(wanted))) return rows;
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error(`the text screen never showed "${wanted}":\n${rows.join('\n')}`);
}

// A checked-in frame (colour numbers, as runs) as the window shows it:
// through the palette file's 6-bit colours, widened as the window does.
function windowFrame(name) {
  const palette = readFileSync(join(data, 'MAIN.PAL'));
  const expand = v => Math.floor(((v & 63) * 255 + 31) / 63);
  const lines = readFileSync(join(source, 'tests/editor/frames', name + '.frame'), 'utf8').trim().split('\n');
  if (lines[0] !== 'mbkedit frame 320x200 runs') throw new Error(name + '.frame is not a frame file');
  const rgb = Buffer.alloc(320 * 200 * 3);
  let at = 0;
  for (const line of lines.slice(1)) {
    const [colour, count] = line.split(' ').map(Number);
    for (let i = 0; i < count; ++i, ++at)
      for (let c = 0; c < 3; ++c) rgb[at * 3 + c] = expand(palette[colour * 3 + c]);
  }
  if (at !== 320 * 200) throw new Error(`${name}.frame holds ${at} pixels`);
  return {width: 320, height: 200, rgb};
}

const reference = windowFrame('startup_blocks');
const painted = [[3, 3]];
for (let column = 5; column <= 24; ++column) painted.push([column, 8]);
const mombak = [12, 14];
const expected = expectedLevel(painted, mombak);
let afterEditing = null;

try {
  // ---- the first browser ----
  let {browser, page} = await launch();
  await open(page);

  const start = await canvasWhen(page, sameAs(reference));
  const canvasDiff = differences(start, reference);
  check('the start screen on the canvas is the reference frame',
        start.width === 320 && start.height === 200 && canvasDiff.count === 0,
        `${start.width} x ${start.height}, ${canvasDiff.count} pixels differ, ${canvasDiff.first}`);
  const panelAtFirst = await page.evaluate(() => window.testPanelAtFirstFrame);
  const panelNow = await page.evaluate(() => [...document.getElementById('side').children]
      .filter(element => getComputedStyle(element).display !== 'none').length);
  check('nothing of the panel is laid out before the first frame, all of it after, and the data files come once',
        panelAtFirst?.length === 0 && panelNow > 0 && page.testDataRequests === 1,
        `displayed at the first frame: ${panelAtFirst?.join(', ')}; after it: ${panelNow}; ` +
        `${page.testDataRequests} requests of mbkedit.data`);
  const shown = await paintedPixels(page);
  const shownDiff = differences(shown, reference, 2);
  check('the page paints the start screen at 2x without smoothing',
        shown.width === 640 && shown.height === 400 && shownDiff.count === 0,
        `${shown.width} x ${shown.height}, ${shownDiff.count} pixels differ, ${shownDiff.first}`);

  // A click paints the chosen block (1, as at start) into the cell.
  const block = heart(start, ...selectorSlot(1));
  await clickScreen(page, cellX(3) + 5, cellY(3) + 5);
  let now = await canvasWhen(page, p => heart(p, cellX(3), cellY(3)) === block);
  check('a click paints the chosen block into its cell',
        heart(now, cellX(3), cellY(3)) === block && heart(start, cellX(3), cellY(3)) !== block);

  // A drag across twenty cells in one move of the pointer paints each.
  {
    await dragScreen(page, [cellX(5) + 5, cellY(8) + 5], [cellX(24) + 5, cellY(8) + 5], 1);
    now = await canvasWhen(page, p => heart(p, cellX(24), cellY(8)) === block);
    await settle(page);
    now = await canvasPixels(page);
    const gaps = [];
    for (let column = 5; column <= 24; ++column)
      if (heart(now, cellX(column), cellY(8)) !== block) gaps.push(column);
    const above = heart(now, cellX(10), cellY(7)) === heart(start, cellX(10), cellY(7));
    check('a fast drag paints every cell it crosses and nothing beside', gaps.length === 0 && above,
          gaps.length ? `columns not painted: ${gaps.join(' ')}` : 'the row above changed');
  }

  // Ctrl+Z takes the whole drag back, silently, and Ctrl+Y (Cmd+Shift+Z on
  // a Mac keyboard) paints it again; the page keeps these keys from the
  // browser only while the editor has the keyboard.
  {
    await page.evaluate(() => {
      window.seenKeys = [];
      document.addEventListener('keydown', e => window.seenKeys.push([e.key, e.defaultPrevented]));
    });
    const tones = (await page.evaluate(() => window.testTones)).length;
    const chord = async (modifiers, key) => {
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(key);
      for (const m of modifiers.reverse()) await page.keyboard.up(m);
    };
    const rowPainted = p => {
      const painted = [];
      for (let column = 5; column <= 24; ++column)
        if (heart(p, cellX(column), cellY(8)) === block) painted.push(column);
      return painted;
    };
    await chord(['Control'], 'KeyZ');
    now = await canvasWhen(page, p => rowPainted(p).length === 0);
    check('Ctrl+Z takes the whole drag back and leaves the click before it',
          rowPainted(now).length === 0 && heart(now, cellX(3), cellY(3)) === block,
          `columns still painted: ${rowPainted(now).join(' ')}`);
    await chord(['Meta', 'Shift'], 'KeyZ');
    now = await canvasWhen(page, p => rowPainted(p).length === 20);
    check('Cmd+Shift+Z paints the drag again', rowPainted(now).length === 20);
    await chord(['Control'], 'KeyZ');
    await canvasWhen(page, p => rowPainted(p).length === 0);
    await chord(['Control'], 'KeyY');
    now = await canvasWhen(page, p => rowPainted(p).length === 20);
    check('Ctrl+Y paints it again', rowPainted(now).length === 20);
    const seen = await page.evaluate(() => window.seenKeys.filter(k => k[0].toLowerCase() === 'z' || k[0] === 'y'));
    check('the page keeps Ctrl+Z and Ctrl+Y from the browser while the canvas has the keys',
          seen.length === 4 && seen.every(k => k[1]), JSON.stringify(seen));
    check('an undo or redo that works is silent',
          (await page.evaluate(() => window.testTones)).length === tones);

    // A control of the page has the keyboard: Ctrl+Z is the browser's.
    await page.focus('#levels');
    await page.evaluate(() => { window.seenKeys = []; });
    await chord(['Control'], 'KeyZ');
    await settle(page);
    const kept = await page.evaluate(() => window.seenKeys.filter(k => k[0] === 'z'));
    now = await canvasPixels(page);
    check('with a control of the page focused, Ctrl+Z stays the browser\'s and undoes nothing',
          kept.length === 1 && !kept[0][1] && rowPainted(now).length === 20, JSON.stringify(kept));
    await page.evaluate(() => document.activeElement.blur());
  }

  // Saving without MOMBAK is refused with the bell.
  {
    const before = await canvasPixels(page);
    await page.keyboard.press('KeyS');
    await settle(page);
    const refused = otherThan(before)(await canvasWhen(page, otherThan(before)));
    const tones = await page.evaluate(() => window.testTones);
    await page.keyboard.press('KeyX');
    await settle(page);
    check('a save without MOMBAK says so and rings the bell: a short tone',
          refused && tones.length === 1 && tones[0].length > 0 && tones[0].length <= 0.2, JSON.stringify(tones));
    const back = differences(await canvasWhen(page, sameAs(before)), before);
    check('a key closes the refusal', back.count === 0, `${back.count} pixels differ, ${back.first}`);
  }

  // MOMBAK, then the save.
  await page.keyboard.press('KeyM');
  await settle(page);
  await clickScreen(page, cellX(mombak[0]) + 5, cellY(mombak[1]) + 5);
  const mombakCell = p => heart(p, cellX(mombak[0]), cellY(mombak[1]));
  const withMombak = await canvasWhen(page, p => mombakCell(p) !== mombakCell(start));
  check('MOMBAK is placed on the grid',
        heart(withMombak, cellX(mombak[0]), cellY(mombak[1])) !== heart(start, cellX(mombak[0]), cellY(mombak[1])));
  // Back to placing blocks, where the level loaded later is shown too.
  await page.keyboard.press('KeyM');
  await settle(page);
  afterEditing = await canvasPixels(page);
  await page.keyboard.press('KeyS');
  await waitForMode(page, 640);
  await waitForText(page, 'Save field to file');
  await page.keyboard.type('webtest');
  await page.keyboard.press('Enter');
  // A key pressed before this would not count as the one it asks for.
  await waitForText(page, 'Saving field completed');
  const listed = await page.evaluate(() => [...document.querySelectorAll('#levels option')].map(o => o.value));
  check('the saved level is listed beside the canvas', listed.includes('webtest'), `listed: ${listed.join(', ')}`);
  await page.keyboard.press('KeyX');  // "Press any key"
  await waitForMode(page, 320);
  await browser.close();

  // ---- the browser again, on the same profile ----
  ({browser, page} = await launch());
  await open(page);
  const again = await canvasWhen(page, sameAs(reference));
  check('after the browser is started again the editor starts afresh', differences(again, reference).count === 0);
  const lvl = await readFromPage(page, 'webtest.lvl');
  const cre = await readFromPage(page, 'webtest.cre');
  check('the level file survived the browser, byte for byte', lvl && lvl.equals(expected.lvl),
        lvl ? `${lvl.length} bytes` : 'missing');
  check('the creature file survived the browser, byte for byte', cre && cre.equals(expected.cre),
        cre ? `${cre.toString('hex')}` : 'missing');
  const hidden = await page.evaluate(() => Module.FS.readdir('/levels').filter(n => n.startsWith('.') && n.length > 2));
  check('no temporary of the save is left in the level folder', hidden.length === 0, hidden.join(' '));

  await page.keyboard.press('KeyL');
  await waitForMode(page, 640);
  const listing = await waitForText(page, 'webtest.lvl').catch(error => error.message.split('\n'));
  check('the load listing shows the level kept in the browser', listing.some(row => /\bwebtest\.lvl\b/.test(row)),
        listing.join(' | '));
  await page.keyboard.type('webtest');
  await page.keyboard.press('Enter');
  await waitForText(page, 'creature datafile');
  await page.keyboard.press('KeyY');
  await waitForText(page, 'Loading field completed');
  await page.keyboard.press('KeyX');  // "Press any key"
  await waitForMode(page, 320);
  // The grid only: the placing mode is not part of a level.
  const grid = {left: cellX(2), top: cellY(2), right: cellX(31) + 1, bottom: cellY(19) + 1};
  const loaded = await canvasWhen(page, sameAs(afterEditing, grid));
  const loadedDiff = differences(loaded, afterEditing, 1, grid);
  check('the level loads back as it was edited', loadedDiff.count === 0,
        `${loadedDiff.count} pixels differ, ${loadedDiff.first}`);

  // ---- the rest of the editor, each time back to the screen it left ----
  {
    const same = async (before, what) => {
      const d = differences(await canvasWhen(page, sameAs(before)), before);
      return check(what, d.count === 0, `${d.count} pixels differ, ${d.first}`);
    };
    let before = await canvasPixels(page);
    await page.keyboard.press('KeyH');
    await waitForMode(page, 640);
    await page.keyboard.press('PageDown');
    await page.keyboard.press('Escape');
    await waitForMode(page, 320);
    await same(before, 'help opens on the text screen and Escape comes back');

    await page.keyboard.press('KeyT');
    await settle(page);
    const testView = await canvasWhen(page, otherThan(before));
    const view = differences(testView, before);
    await page.keyboard.press('KeyX');
    await settle(page);
    check('the test view shows the level alone', view.count > 0);
    await same(before, 'a key ends the test view');

    // A: the test view with the level analysis, and its summary in the
    // rows below the field, where the test view shows only its grey.
    await page.keyboard.press('KeyA');
    await settle(page);
    const analysis = await canvasWhen(page, otherThan(before));
    await page.keyboard.press('KeyX');
    await settle(page);
    const summaryRows = {left: 0, top: 180, right: 320, bottom: 200};
    check('A shows the level analysis with its summary below the field',
          differences(analysis, before).count > 0 && differences(analysis, testView, 1, summaryRows).count > 0);
    await same(before, 'a key ends the analysis view');

    await clickScreen(page, ...selectorSlot(2).map(v => v + 5), 'right');
    const info = differences(await canvasWhen(page, otherThan(before)), before);
    await page.keyboard.press('KeyX');
    await settle(page);
    check('a right click on the selector bar explains the block', info.count > 0);
    await same(before, 'a key closes the explanation');

    // The main screen does nothing with a pointer that moves with no button
    // held, and the page leaves those moves for later; the menu's marker
    // follows the pointer, and there each move wakes the editor at once.
    const motionWakes = () => page.evaluate(() => Module.mbkMotionWakes || 0);
    const wakesBefore = await motionWakes();
    for (let i = 0; i < 10; ++i) await page.mouse.move(...await pagePoint(page, cellX(5 + i) + 5, cellY(10) + 5));
    const wakesOnGrid = (await motionWakes()) - wakesBefore;
    await clickScreen(page, 20, 4);
    const menuShown = await canvasWhen(page, otherThan(before));
    const menu = differences(menuShown, before);
    const wakesInMenu = await motionWakes();
    await page.mouse.move(...await pagePoint(page, 20, 45));
    const marker = differences(await canvasWhen(page, otherThan(menuShown)), menuShown);
    check('moves over the main screen wake nothing, and in the menu the marker follows the pointer',
          wakesOnGrid === 0 && (await motionWakes()) > wakesInMenu && marker.count > 0,
          `${wakesOnGrid} wakes on the grid, marker ${marker.count} pixels`);
    await page.keyboard.press('Escape');
    await settle(page);
    check('the MENU button opens the menu', menu.count > 0);
    await same(before, 'Escape leaves the menu');

    // B: a typed block number becomes the one painted.
    await page.keyboard.press('KeyB');
    await settle(page);
    await page.keyboard.type('3');
    await page.keyboard.press('Enter');
    await settle(page);
    await clickScreen(page, cellX(20) + 5, cellY(12) + 5);
    before = await canvasWhen(page, p => heart(p, cellX(20), cellY(12)) === heart(p, ...selectorSlot(3)));
    check('B chooses a block by its number', heart(before, cellX(20), cellY(12)) === heart(before, ...selectorSlot(3)));

    // C: every block 1 becomes a 5.
    await page.keyboard.press('KeyC');
    await waitForMode(page, 640);
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await settle(page);
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    await waitForMode(page, 320);
    const allFive = p => painted.every(([column, row]) => heart(p, cellX(column), cellY(row)) === heart(p, ...selectorSlot(5)));
    const converted = await canvasWhen(page, allFive);
    const five = heart(converted, ...selectorSlot(5));
    const unconverted = painted.filter(([column, row]) => heart(converted, cellX(column), cellY(row)) !== five);
    check('C converts every block of one number into another',
          unconverted.length === 0 && heart(converted, cellX(20), cellY(12)) === heart(converted, ...selectorSlot(3)),
          `${unconverted.length} cells not converted`);

    // Shift joins walls: a vertical run with the horizontal wall chosen
    // (block 1 after B 1) comes out as vertical pieces.
    await page.keyboard.press('KeyB');
    await settle(page);
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await settle(page);
    await page.keyboard.down('ShiftLeft');
    await dragScreen(page, [cellX(27) + 5, cellY(3) + 5], [cellX(27) + 5, cellY(7) + 5], 1);
    // Shift stays down until the run is drawn, as a user holds it: the
    // editor paints a drag's path a cell a pass, which under load ends after
    // the events of the drag.
    await settle(page);
    const joinedUp = p => [4, 5, 6].every(row => heart(p, cellX(27), cellY(row)) === heart(p, ...selectorSlot(2)));
    const joined = await canvasWhen(page, joinedUp);
    await page.keyboard.up('ShiftLeft');
    const vertical = heart(joined, ...selectorSlot(2));
    const straight = [4, 5, 6].filter(row => heart(joined, cellX(27), cellY(row)) === vertical);
    check('painting with shift held joins the walls', straight.length === 3,
          `rows ${straight.join(' ')} of 4 5 6 are vertical pieces`);
  }

  // ---- files from disk ----
  {
    const disk = join(work, 'disk');
    execFileSync('mkdir', ['-p', disk]);
    const added = expectedLevel([[2, 2], [30, 18]], [2, 18]);
    writeFileSync(join(disk, 'fromdisk.lvl'), added.lvl);
    writeFileSync(join(disk, 'fromdisk.cre'), added.cre);
    const bad = Buffer.from(added.lvl);
    bad[100] = 99;
    writeFileSync(join(disk, 'damaged.lvl'), bad);
    writeFileSync(join(disk, 'two.dots.lvl'), added.lvl);
    const input = await page.$('#add');
    await input.uploadFile(join(disk, 'damaged.lvl'), join(disk, 'two.dots.lvl'), join(disk, 'fromdisk.lvl'));
    await page.waitForFunction(() => /Nothing was added/.test(document.getElementById('status').textContent),
                               {timeout: 5000}).catch(() => {});
    const refusal = await page.evaluate(() => document.getElementById('status').textContent);
    const none = (await readFromPage(page, 'damaged.lvl')) === null && (await readFromPage(page, 'fromdisk.lvl')) === null;
    check('a damaged level file and a name the load prompt cannot take are refused, and nothing is added',
          none && (await readFromPage(page, 'two.dots.lvl')) === null &&
              /damaged\.lvl: offset 100 holds 99/.test(refusal) && /two\.dots\.lvl: the load prompt/.test(refusal),
          refusal);
    await input.uploadFile(join(disk, 'fromdisk.lvl'), join(disk, 'fromdisk.cre'));
    await page.waitForFunction(() => [...document.querySelectorAll('#levels option')].some(o => o.value === 'fromdisk'),
                               {timeout: 5000}).catch(() => {});
    const lvlIn = await readFromPage(page, 'fromdisk.lvl'), creIn = await readFromPage(page, 'fromdisk.cre');
    check('level files from disk go into the folder whole', lvlIn?.equals(added.lvl) && creIn?.equals(added.cre));

    // Over a level of the folder: the new files come in under a free name,
    // and a level file alone never pairs with the old creature file.
    const other = expectedLevel([[4, 4]], [5, 5]);
    const again = join(disk, 'again');
    execFileSync('mkdir', ['-p', again]);
    writeFileSync(join(again, 'fromdisk.lvl'), other.lvl);
    await input.uploadFile(join(again, 'fromdisk.lvl'));
    await page.waitForFunction(() => /came in as/.test(document.getElementById('status').textContent), {timeout: 5000})
        .catch(() => {});
    const told = await statusOf(page);
    check('a level file added over a saved level comes in under a free name, alone, and the saved pair stays',
          /fromdisk is taken, so its files came in as fromdisk2/.test(told) &&
              (await readFromPage(page, 'fromdisk2.lvl'))?.equals(other.lvl) &&
              (await readFromPage(page, 'fromdisk2.cre')) === null &&
              (await readFromPage(page, 'fromdisk.lvl'))?.equals(added.lvl) &&
              (await readFromPage(page, 'fromdisk.cre'))?.equals(added.cre),
          told);

    // A click on a level of the list loads it, at the main screen only.
    await page.keyboard.press('KeyH');
    await waitForMode(page, 640);
    await page.click('#levels option[value="fromdisk"]');
    const inDialogue = await statusOf(page);
    await page.keyboard.press('Escape');
    await waitForMode(page, 320);
    await page.click('#levels option[value="fromdisk"]');
    await page.waitForFunction(() => /Loaded fromdisk/.test(document.getElementById('status').textContent),
                               {timeout: 5000}).catch(() => {});
    const shownLevel = await canvasWhen(page, p => heart(p, cellX(30), cellY(18)) === heart(p, ...selectorSlot(1)));
    check('a click on a level of the list loads it at the main screen, and in a dialogue says why not',
          /in a dialogue/.test(inDialogue) && /Loaded fromdisk/.test(await statusOf(page)) &&
              heart(shownLevel, cellX(2), cellY(2)) === heart(shownLevel, ...selectorSlot(1)) &&
              heart(shownLevel, cellX(30), cellY(18)) === heart(shownLevel, ...selectorSlot(1)) &&
              heart(shownLevel, cellX(3), cellY(3)) !== heart(shownLevel, ...selectorSlot(1)),
          `${inDialogue} | ${await statusOf(page)}`);
  }

  // ---- the download of the pair ----
  {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.select('#levels', 'webtest');
    await page.click('#download');
    const done = () => ['webtest.lvl', 'webtest.cre'].every(n => existsSync(join(downloads, n))) &&
                       !readdirSync(downloads).some(n => n.endsWith('.crdownload'));
    for (let i = 0; i < 100 && !done(); ++i) await new Promise(r => setTimeout(r, 50));
    const got = done() ? [readFileSync(join(downloads, 'webtest.lvl')), readFileSync(join(downloads, 'webtest.cre'))]
                       : null;
    if (!done()) console.log('page status:', await page.evaluate(() => document.getElementById('status').textContent));
    check('the download gives both files of the level, byte for byte',
          got && got[0].equals(expected.lvl) && got[1].equals(expected.cre),
          existsSync(downloads) ? `downloaded: ${readdirSync(downloads).join(', ')}` : 'nothing downloaded');
  }

  // ---- the storage ----
  // A level with MOMBAK, saved under name: the text screen after the save.
  const saveLevel = async (page, name, column) => {
    await page.keyboard.press('KeyM');
    await settle(page);
    await clickScreen(page, cellX(column) + 5, cellY(10) + 5);
    await page.keyboard.press('KeyM');
    await settle(page);
    await page.keyboard.press('KeyS');
    await waitForMode(page, 640);
    await waitForText(page, 'Save field to file');
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    return waitForText(page, 'Press any key').then(rows => rows.join('\n'));
  };
  const listedIn = page => page.evaluate(() => [...document.querySelectorAll('#levels option')].map(o => o.value));
  // The names the browser's storage holds for the page, read as a new
  // visit would.
  const storedNames = page => page.evaluate(() => new Promise(resolve => {
    const request = indexedDB.open('/levels');
    request.onsuccess = () => {
      const keys = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => { request.result.close(); resolve(keys.result.map(String)); };
    };
  }));
  // A painted cell shows that the editor takes input again.
  const stillEditing = async (page, column, row) => {
    const before = await canvasPixels(page);
    await clickScreen(page, cellX(column) + 5, cellY(row) + 5);
    const after = await canvasWhen(page, p => heart(p, cellX(column), cellY(row)) !== heart(before, cellX(column), cellY(row)));
    return heart(after, cellX(column), cellY(row)) !== heart(before, cellX(column), cellY(row));
  };

  // A full storage: the save is refused as on a full disk, nothing is
  // listed or kept, and the editor goes on.
  {
    const fresh = await launch(join(work, 'full-profile'));
    await open(fresh.page);
    await fresh.page.waitForFunction(() => Module.mbkFolderFilled, {timeout: 5000});
    const cdp = await fresh.page.createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', {origin: new URL(url).origin, quotaSize: 1});
    const told = await saveLevel(fresh.page, 'full', 12).catch(error => error.message);
    await fresh.page.keyboard.press('KeyX');
    await waitForMode(fresh.page, 320).catch(() => {});
    const kept = await storedNames(fresh.page);
    check('a save into full browser storage is refused as on a full disk, and nothing is kept or listed',
          /full\.lvl could not be written: No space left on device/.test(told) && !/completed/.test(told) &&
              !(await listedIn(fresh.page)).includes('full') && !kept.some(key => /full/.test(key)),
          `${told.split('\n').filter(r => r.trim()).join(' | ')}; stored: ${kept.join(' ')}`);
    const memory = await fresh.page.evaluate(() => Module.FS.readdir('/levels').filter(n => n.length > 2));
    check('after the refused save the editor goes on, its folder as before',
          (await stillEditing(fresh.page, 20, 14)) && memory.length === 0, memory.join(' '));
    await fresh.browser.close();
  }

  // Two tabs save a level each: both are kept, and each tab lists both.
  {
    const one = await launch(join(work, 'tabs-profile'));
    await open(one.page);
    const other = await one.browser.newPage();
    await watch(other);
    await other.setViewport({width: 1000, height: 700});
    await open(other);
    await one.page.bringToFront();
    const first = await saveLevel(one.page, 'alpha', 12);
    await one.page.keyboard.press('KeyX');
    await other.bringToFront();
    const second = await saveLevel(other, 'beta', 14);
    await other.keyboard.press('KeyX');
    await one.page.waitForFunction(() => [...document.querySelectorAll('#levels option')].some(o => o.value === 'beta'),
                                   {timeout: 5000}).catch(() => {});
    const kept = await storedNames(other);
    const lists = [await listedIn(one.page), await listedIn(other)];
    check('two tabs each save a level, and the browser keeps both',
          /completed/.test(first) && /completed/.test(second) && kept.includes('/levels/alpha.lvl') &&
              kept.includes('/levels/alpha.cre') && kept.includes('/levels/beta.lvl') && kept.includes('/levels/beta.cre'),
          `stored: ${kept.join(' ')}`);
    check('each tab lists the level the other saved',
          lists.every(list => list.includes('alpha') && list.includes('beta')), JSON.stringify(lists));
    await one.browser.close();
  }

  // A file far larger than a level file is refused by its size before the
  // page reads it: the program's memory does not grow, and the editor goes on.
  {
    const huge = join(work, 'huge.lvl');
    writeFileSync(huge, Buffer.alloc(40 * 1024 * 1024));
    const memoryBefore = await page.evaluate(() => Module.HEAPU8.length);
    await (await page.$('#add')).uploadFile(huge);
    await page.waitForFunction(() => /Nothing was added/.test(document.getElementById('status').textContent),
                               {timeout: 10000}).catch(() => {});
    const told = await statusOf(page);
    const memoryAfter = await page.evaluate(() => Module.HEAPU8.length);
    check('a 40 MiB file from disk is refused by its size, and nothing else changes',
          /huge\.lvl: 41943040 bytes is too large for a level file/.test(told) && memoryAfter === memoryBefore &&
              (await readFromPage(page, 'huge.lvl')) === null && (await stillEditing(page, 22, 16)),
          `${told}; memory ${memoryBefore} -> ${memoryAfter}`);
    rmSync(huge);
  }

  // Site data blocked: the page says that it keeps nothing, a save is
  // refused, and the level in the editor can be downloaded.
  {
    const blockedProfile = join(work, 'blocked-profile');
    execFileSync('mkdir', ['-p', join(blockedProfile, 'Default')]);
    writeFileSync(join(blockedProfile, 'Default', 'Preferences'),
                  JSON.stringify({profile: {default_content_setting_values: {cookies: 2}}}));
    const errorsBefore = pageErrors.length;
    const blocked = await launch(blockedProfile);
    await open(blocked.page);
    await blocked.page.waitForFunction(() => /keeps nothing/.test(document.getElementById('status').textContent),
                                       {timeout: 5000}).catch(() => {});
    const said = await statusOf(blocked.page);
    const told = await saveLevel(blocked.page, 'kept', 12).catch(error => error.message);
    await blocked.page.keyboard.press('KeyX');
    await waitForMode(blocked.page, 320).catch(() => {});
    check('with site data blocked the page says it keeps nothing, and a save is refused, not told done',
          /This browser keeps nothing for this page/.test(said) && !/TypeError/.test(said) &&
              pageErrors.length === errorsBefore && /kept\.lvl could not be written/.test(told) &&
              !/completed/.test(told) && !(await listedIn(blocked.page)).includes('kept'),
          `${said} | ${told.split('\n').filter(r => r.trim()).join(' | ')}`);
    const folder = join(work, 'blocked-downloads');
    const cdp = await blocked.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
    await blocked.page.click('#download');
    const done = () => ['level.lvl', 'level.cre'].every(n => existsSync(join(folder, n))) &&
                       !readdirSync(folder).some(n => n.endsWith('.crdownload'));
    for (let i = 0; i < 100 && !done(); ++i) await new Promise(r => setTimeout(r, 50));
    const lvl = done() && readFileSync(join(folder, 'level.lvl')), cre = done() && readFileSync(join(folder, 'level.cre'));
    const wanted = expectedLevel([], [12, 10]);
    check('with site data blocked the download gives the level in the editor',
          lvl && lvl.equals(wanted.lvl) && cre && cre.equals(wanted.cre),
          existsSync(folder) ? `downloaded: ${readdirSync(folder).join(', ')}` : 'nothing downloaded');
    await blocked.browser.close();
  }

  // ---- levels in links ----
  {
    // The page's own link to the level in the editor, opened in another tab.
    await page.click('#copy-link');
    await page.waitForFunction(() => document.getElementById('link').value.includes('#level='), {timeout: 5000})
        .catch(() => {});
    const link = await page.evaluate(() => document.getElementById('link').value);
    const inEditor = await page.evaluate(() => {
      const sizeAt = Module._malloc(4), files = [];
      for (const which of [0, 1]) {
        const at = Module._mbk_current_level(which, sizeAt);
        files.push(Array.from(Module.HEAPU8.slice(at, at + Module.HEAP32[sizeAt >> 2])));
      }
      Module._free(sizeAt);
      return files;
    });
    const other = await browser.newPage();
    await watch(other);
    await other.setViewport({width: 1000, height: 700});
    await other.goto(link);
    await other.waitForFunction(() => /added as/.test(document.getElementById('status').textContent), {timeout: 10000})
        .catch(() => {});
    const told = await statusOf(other);
    const name = /added as (\w+)/.exec(told)?.[1];
    const got = name && [await readFromPage(other, name + '.lvl'), await readFromPage(other, name + '.cre')];
    // The level tool reads the page's link back, byte for byte.
    const tool = join(native, 'mbklevel');
    execFileSync(tool, ['import', link, '-o', join(work, 'fromlink'), '--force']);
    check('the level tool imports the page\'s link byte for byte',
          readFileSync(join(work, 'fromlink.lvl')).equals(Buffer.from(inEditor[0])) &&
              readFileSync(join(work, 'fromlink.cre')).equals(Buffer.from(inEditor[1])));
    check('the page\'s link to the level in the editor opens in another tab as a level of the list, byte for byte',
          link.length < 800 && got && got[0]?.equals(Buffer.from(inEditor[0])) && got[1]?.equals(Buffer.from(inEditor[1])) &&
              (await listedIn(other)).includes(name) && !(await other.evaluate(() => location.hash)),
          `${link.length} characters; ${told}`);

    // Links made by the level tool: random levels, the full ones the
    // longest.
    const random = (n => () => (n = (n * 1103515245 + 12345) & 0x7fffffff) / 0x80000000)(20);
    const base = link.split('#')[0];
    let longest = 0, wrong = [];
    for (let round = 0; round < 200; ++round) {
      const count = round < 4 ? 15 : Math.floor(random() * 16);
      const lvl = Buffer.alloc(493);
      for (let i = 0; i < 493; ++i) lvl[i] = round % 3 === 0 ? Math.floor(random() * 21) : random() < 0.2 ? 1 + Math.floor(random() * 20) : 0;
      const cre = Buffer.alloc(2 + 6 * count);
      cre.writeInt16LE(count, 0);
      for (let c = 0; c < count; ++c) {
        cre.writeInt16LE(2 + Math.floor(random() * 29), 2 + 6 * c);
        cre.writeInt16LE(2 + Math.floor(random() * 17), 4 + 6 * c);
        cre.writeInt16LE(c === 0 ? 1 : 2 + Math.floor(random() * 6), 6 + 6 * c);
      }
      writeFileSync(join(work, 'random.lvl'), lvl);
      writeFileSync(join(work, 'random.cre'), cre);
      const made = execFileSync(tool, ['link', join(work, 'random'), '--base', base], {encoding: 'utf8'}).trim();
      const fragment = made.slice(made.indexOf('#'));
      if (round % 3 === 0) longest = Math.max(longest, base.length + fragment.length);
      await other.evaluate(fragment => {
        document.getElementById('status').textContent = '';
        location.hash = fragment;
      }, fragment);
      await other.waitForFunction(() => /added as/.test(document.getElementById('status').textContent), {timeout: 5000})
          .catch(() => {});
      const added = /added as (\w+)/.exec(await statusOf(other))?.[1];
      const files = added && [await readFromPage(other, added + '.lvl'), await readFromPage(other, added + '.cre')];
      if (!files || !files[0]?.equals(lvl) || !files[1]?.equals(cre)) wrong.push(round);
    }
    console.log(`the longest link of a full level of random blocks: ${longest} characters`);
    check('links of random levels made by the level tool come in byte for byte, a full level in at most 800 characters',
          wrong.length === 0 && longest <= 800, `rounds ${wrong.join(' ')} wrong, longest ${longest}`);

    // A damaged, a foreign and a hostile fragment: refused with the reason,
    // nothing added.
    const before = await other.evaluate(() => Module.FS.readdir('/levels').length);
    const badCell = Buffer.concat([Buffer.from([1]), Buffer.alloc(493), Buffer.from([0, 0])]);
    badCell[101] = 99;
    const refusals = [];
    for (const [fragment, reason] of [
             ['#level=AAAA', /damaged/],
             ['#level=' + deflateRawSync(Buffer.from([2, 0, 0])).toString('base64url'), /version 2/],
             ['#level=' + deflateRawSync(badCell).toString('base64url'), /offset 100 holds 99/],
             ['#level=<img src=x onerror=alert(1)>', /damaged/],
             ['#level=' + deflateRawSync(Buffer.alloc(1 << 20)).toString('base64url'), /damaged/],
         ]) {
      await other.evaluate(fragment => {
        document.getElementById('status').textContent = '';
        location.hash = fragment;
      }, fragment);
      await other.waitForFunction(() => /not added/.test(document.getElementById('status').textContent), {timeout: 5000})
          .catch(() => {});
      const said = await statusOf(other);
      if (!reason.test(said)) refusals.push(`${fragment.slice(0, 30)}: ${said}`);
    }
    const after = await other.evaluate(() => Module.FS.readdir('/levels').length);
    const images = await other.evaluate(() => document.querySelectorAll('#side img').length);
    check('a damaged, foreign or hostile link is refused with the reason, and nothing is added',
          refusals.length === 0 && after === before && images === 0, refusals.join(' | '));
    await other.close();
  }

  // A page closed at each step of a save over a saved level: the next
  // start finds the old pair or the new one, and no hidden file.
  {
    const stagesProfile = join(work, 'stages-profile');
    let visit = await launch(stagesProfile);
    await open(visit.page);
    await saveLevel(visit.page, 'story', 12);
    await visit.browser.close();
    let oldPair = expectedLevel([], [12, 10]);
    const wrong = [];
    const same = (pair, level) => pair[0]?.equals(level.lvl) && pair[1]?.equals(level.cre);
    // The steps of the storage: the old level file aside, the new level
    // file, the new creature file, the old one taken away.
    for (let steps = 0; steps <= 4; ++steps) {
      visit = await launch(stagesProfile);
      await open(visit.page);
      await visit.page.waitForFunction(() => Module.mbkFolderFilled, {timeout: 5000});
      await visit.page.evaluate(steps => {
        const storage = Module.mbkStorage;
        window.testSteps = 0;
        for (const call of ['rename', 'remove']) {
          const real = storage[call];
          storage[call] = (...args) => ++window.testSteps > steps ? new Promise(() => {}) : real(...args);
        }
      }, steps);
      const newPair = expectedLevel([[3 + steps, 15]], [14 + steps, 10]);
      await clickScreen(visit.page, cellX(3 + steps) + 5, cellY(15) + 5);
      const told = await (steps === 4 ? saveLevel(visit.page, 'story', 14 + steps)
                                      : Promise.race([saveLevel(visit.page, 'story', 14 + steps),
                                                      visit.page.waitForFunction(steps => window.testSteps > steps,
                                                                                 {timeout: 10000}, steps)]));
      await visit.browser.close();
      visit = await launch(stagesProfile);
      await open(visit.page);
      await visit.page.waitForFunction(() => Module.mbkFolderFilled, {timeout: 5000});
      const pair = [await readFromPage(visit.page, 'story.lvl'), await readFromPage(visit.page, 'story.cre')];
      const hidden = (await storedNames(visit.page)).filter(key => key.startsWith('/levels/.'));
      const which = same(pair, oldPair) ? 'old' : same(pair, newPair) ? 'new' : 'mixed';
      if (which === 'mixed' || hidden.length > 0 || (steps === 4 && (which !== 'new' || !/completed/.test(told))))
        wrong.push(`after ${steps} steps: ${which} pair, hidden ${hidden.join(' ')}`);
      if (which === 'new') oldPair = newPair;
      await visit.browser.close();
    }
    check('a page closed at any step of a save finds the old pair or the new one at its next start, and no hidden file',
          wrong.length === 0, wrong.join(' | '));
  }

  // ---- the level kept between visits ----
  {
    const keptProfile = join(work, 'keep-profile');
    let visit = await launch(keptProfile);
    await open(visit.page);
    await visit.page.waitForFunction(() => Module.mbkFolderFilled, {timeout: 5000});
    const fresh = await canvasPixels(visit.page);
    await clickScreen(visit.page, cellX(6) + 5, cellY(5) + 5);
    const edited = await canvasWhen(visit.page, p => heart(p, cellX(6), cellY(5)) !== heart(fresh, cellX(6), cellY(5)));
    await new Promise(r => setTimeout(r, 3000));
    await visit.browser.close();  // no save

    visit = await launch(keptProfile);
    await open(visit.page);
    await visit.page.waitForFunction(() => !document.getElementById('resume').hidden, {timeout: 5000}).catch(() => {});
    const offered = await visit.page.evaluate(() => !document.getElementById('resume').hidden);
    const untouched = differences(await canvasPixels(visit.page), fresh).count === 0;
    await visit.page.click('#resume').catch(() => {});
    const grid = {left: cellX(2), top: cellY(2), right: cellX(31) + 1, bottom: cellY(19) + 1};
    const back = await canvasWhen(visit.page, sameAs(edited, grid));
    check('a level left unsaved is offered on the next visit, nothing changed until the offer is taken, and comes back',
          offered && untouched && differences(back, edited, 1, grid).count === 0,
          `offered ${offered}, untouched ${untouched}, ${differences(back, edited, 1, grid).count} pixels differ`);
    // Its undo history came with it: Ctrl+Z takes the painted cell back.
    await visit.page.focus('#screen').catch(() => {});
    await visit.page.keyboard.down('Control');
    await visit.page.keyboard.press('KeyZ');
    await visit.page.keyboard.up('Control');
    const undone = await canvasWhen(visit.page, sameAs(fresh, grid));
    await visit.page.keyboard.down('Control');
    await visit.page.keyboard.press('KeyY');
    await visit.page.keyboard.up('Control');
    const redone = await canvasWhen(visit.page, sameAs(edited, grid));
    check('the undo history comes back with the kept level: Ctrl+Z after the resume takes the painted cell back, Ctrl+Y brings it again',
          differences(undone, fresh, 1, grid).count === 0 && differences(redone, edited, 1, grid).count === 0,
          `${differences(undone, fresh, 1, grid).count} and ${differences(redone, edited, 1, grid).count} pixels differ`);

    // Two tabs keep two levels.
    const second = await visit.browser.newPage();
    await watch(second);
    await second.setViewport({width: 1000, height: 700});
    await open(second);
    await second.waitForFunction(() => Module.mbkFolderFilled, {timeout: 5000});
    await second.bringToFront();
    await clickScreen(second, cellX(9) + 5, cellY(9) + 5);
    await visit.page.bringToFront();
    await clickScreen(visit.page, cellX(11) + 5, cellY(11) + 5);
    await new Promise(r => setTimeout(r, 3000));
    const kept = await second.evaluate(() => new Promise(resolve => {
      const request = indexedDB.open('/levels');
      request.onsuccess = () => {
        const all = request.result.transaction('FILE_DATA').objectStore('FILE_DATA')
            .getAll(IDBKeyRange.bound('/kept/', '/kept/\uffff'));
        all.onsuccess = () => { request.result.close(); resolve(all.result.map(v => Array.from(v.contents).join(','))); };
      };
    }));
    const cell = (column, row) => 1 + (row - 2) * 29 + (column - 2);
    const holds = (text, column, row) => text.split(',')[cell(column, row)] === '1';
    check('two tabs keep two levels, not one over the other',
          kept.some(k => holds(k, 9, 9) && !holds(k, 11, 11)) && kept.some(k => holds(k, 11, 11) && holds(k, 6, 5)),
          `${kept.length} kept`);
    await visit.browser.close();
  }

  // ---- Q, and the start again ----
  await page.keyboard.press('KeyQ');
  await page.waitForFunction(() => document.getElementById('ended').classList.contains('shown'), {timeout: 5000})
      .catch(() => {});
  const end = await page.evaluate(() => ({
    shown: document.getElementById('ended').classList.contains('shown'),
    text: document.getElementById('ended-text').textContent,
    status: window.mbkExitStatus,
  }));
  check('Q ends the editor and the page says so', end.shown && end.status === 0 && /has ended/.test(end.text),
        JSON.stringify(end));
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  await page.waitForFunction(() => window.mbkFirstFrameAt !== undefined, {timeout: 15000});
  await settle(page);
  check('the editor starts again from the page', sameAs(reference)(await canvasWhen(page, sameAs(reference))));
  // A larger page: the largest whole multiple that fits, 3x here. The
  // pointer is over the canvas before, where the canvas was.
  await page.mouse.move(...await pagePoint(page, 160, 100));
  await page.setViewport({width: 1400, height: 900});
  await page.waitForFunction(() => document.getElementById('screen').style.width === '960px', {timeout: 5000})
      .catch(() => {});
  const larger = await paintedPixels(page);
  const largerDiff = differences(larger, reference, 3);
  check('a larger page shows the screen at 3x without smoothing',
        larger.width === 960 && larger.height === 600 && largerDiff.count === 0,
        `${larger.width} x ${larger.height}, ${largerDiff.count} pixels differ, ${largerDiff.first}`);
  // The pointer follows the canvas to its new place and size: a drag at 3x
  // paints the cells under it and none beside.
  {
    const before = await canvasPixels(page);
    await dragScreen(page, [cellX(5) + 5, cellY(12) + 5], [cellX(9) + 5, cellY(12) + 5], 4);
    await canvasWhen(page, p => heart(p, cellX(9), cellY(12)) === block);
    await settle(page);
    const after = await canvasPixels(page);
    const wrong = [];
    for (let column = 4; column <= 10; ++column) {
      const wanted = column >= 5 && column <= 9 ? block : heart(before, cellX(column), cellY(12));
      if (heart(after, cellX(column), cellY(12)) !== wanted) wrong.push(column);
    }
    const untouched = [11, 13].every(row => heart(after, cellX(7), cellY(row)) === heart(before, cellX(7), cellY(row)));
    check('a drag on the larger page paints the cells under the pointer and none beside',
          wrong.length === 0 && untouched, `columns wrong: ${wrong.join(' ')}; rows beside untouched: ${untouched}`);
  }
  // A dialogue's text screen fills the same box.
  await page.keyboard.press('KeyH');
  await waitForMode(page, 640);
  const textBox = await (await page.$('#screen')).boundingBox();
  await page.keyboard.press('Escape');
  await waitForMode(page, 320);
  check('the text screen of a dialogue fills the box of the screen it comes from',
        textBox.width === 960 && textBox.height === 600, `${textBox.width} x ${textBox.height}`);

  // Opened from disk, the page says that it must be served.
  await page.goto('file://' + resolve(site, 'index.html'));
  await page.waitForFunction(() => document.getElementById('ended').classList.contains('shown'), {timeout: 5000})
      .catch(() => {});
  const fromDisk = await page.evaluate(() => document.getElementById('ended-text').textContent);
  check('the page opened from disk says that it must be served, and why', /must be served.*make serve/.test(fromDisk),
        fromDisk);
  await browser.close();
} catch (error) {
  check('the browser session ran to its end', false, error.stack);
} finally {
  server.close();
  rmSync(work, {recursive: true, force: true});
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
