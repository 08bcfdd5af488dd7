#!/usr/bin/env node
// The editor's web page, measured in headless Chromium on 127.0.0.1:
// - transfer: the program's three files (.js, .wasm, .data) gzipped at -9,
//   as a server that compresses would send them;
// - first frame: from navigation to the first present on the canvas, and
//   to the first that is not all black (the editor's screen), over cold
//   starts (each a new browser on a new profile: no cache of any kind);
// - idle: the main thread's busy time over 10 s of the editor waiting;
// - pointer: the same while the pointer moves over the canvas (the
//   editor's main screen), 60 moves a second for 5 s, and how many of the
//   moves woke the editor, beside the same moves over an empty page;
// - input to painted frame: a click on the grid (CDP input, as a mouse
//   would give it) to the first display frame that shows its cell, over
//   many clicks.
// Usage: bench/web_figures.mjs [SITE] [COLD-STARTS] [CLICKS]
// (build/web, 5, 60; make web first; CHROMIUM names the browser).
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const {serve} = await import(join(here, '../scripts/serve-web.mjs'));

const site = process.argv[2] || join(here, '../build/web');
const coldStarts = Number(process.argv[3] || 5);
const clicks = Number(process.argv[4] || 60);
const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();

const median = values => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(p * values.length))];
const ms = v => v.toFixed(1) + ' ms';

// ---- transfer ----
console.log(`site: ${site}`);
let total = 0;
for (const file of ['mbkedit.js', 'mbkedit.wasm', 'mbkedit.data', 'index.html', 'page.js']) {
  const bytes = readFileSync(join(site, file));
  const packed = gzipSync(bytes, {level: 9}).length;
  if (file.startsWith('mbkedit.')) total += packed;
  console.log(`${file.padEnd(14)} ${String(bytes.length).padStart(8)} bytes, gzipped ${String(packed).padStart(7)}`);
}
console.log(`the program's three files gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB)`);

const {server, url} = await serve(site);
const profiles = [];
async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'mbkedit-bench-'));
  profiles.push(profile);
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, userDataDir: profile, args});
  const page = await browser.newPage();
  await page.setViewport({width: 1000, height: 700});
  return {browser, page};
}

try {
  // ---- first frame, cold ----
  // The first present, and the first that shows something: a page that
  // presents an empty (black) screen first shows the editor only later.
  const firsts = [], pictures = [];
  for (let i = 0; i < coldStarts; ++i) {
    const {browser, page} = await launch();
    await page.evaluateOnNewDocument(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
        const at = performance.now();
        put.call(this, image, ...rest);
        if (window.benchPictureAt !== undefined || this.canvas.id !== 'screen') return;
        const d = image.data;
        for (let k = 0; k < d.length; k += 4)
          if (d[k] | d[k + 1] | d[k + 2]) { window.benchPictureAt = at; break; }
      };
    });
    await page.goto(url);
    await page.waitForFunction(() => window.benchPictureAt !== undefined, {timeout: 15000});
    firsts.push(await page.evaluate(() => window.mbkFirstFrameAt));
    pictures.push(await page.evaluate(() => window.benchPictureAt));
    await browser.close();
  }
  if (coldStarts > 0) {
    console.log(`first frame after navigation, ${coldStarts} cold starts: median ${ms(median(firsts))}, ` +
                `all ${firsts.map(v => v.toFixed(0)).join(' ')} ms`);
    console.log(`first frame that shows the editor: median ${ms(median(pictures))}, ` +
                `all ${pictures.map(v => v.toFixed(0)).join(' ')} ms`);
  }

  // ---- idle ----
  const {browser, page} = await launch();
  await page.goto(url);
  await page.waitForFunction(() => window.mbkFirstFrameAt !== undefined, {timeout: 15000});
  await new Promise(r => setTimeout(r, 1000));
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    const get = name => metrics.find(m => m.name === name).value;
    return {task: get('TaskDuration'), script: get('ScriptDuration'), at: get('Timestamp')};
  };
  const before = await busy();
  await new Promise(r => setTimeout(r, 10000));
  const after = await busy();
  const span = after.at - before.at;
  console.log(`idle over ${span.toFixed(1)} s: main thread busy ${((after.task - before.task) * 1000).toFixed(1)} ms ` +
              `(${((after.task - before.task) / span * 100).toFixed(2)} %), script ` +
              `${((after.script - before.script) * 1000).toFixed(1)} ms`);

  // ---- the pointer moving over the canvas ----
  // 60 moves a second for 5 s, to and fro over the grid, through the
  // DevTools protocol as a user's mouse would send them; then the same
  // moves over an empty page in the same browser, the floor of what the
  // browser itself does with them.
  const moveOver = async (target, box) => {
    const start = await busy();
    for (let i = 0; i < 300; ++i) {
      const x = box.x + box.width * (0.1 + 0.8 * ((i * 7) % 100) / 100), y = box.y + box.height * (0.3 + (i % 40) / 100);
      await target.mouse.move(x, y);
      await new Promise(r => setTimeout(r, 1000 / 60));
    }
    return start;
  };
  {
    const canvasBox = await (await page.$('#screen')).boundingBox();
    // A page that does not count its wakes says nothing of them.
    const woken = () => page.evaluate(() => window.Module ? Module.mbkMotionWakes : undefined);
    const wokenBefore = await woken();
    const start = await moveOver(page, canvasBox);
    const end = await busy();
    const span = end.at - start.at;
    console.log(`pointer moving over the canvas for ${span.toFixed(1)} s: main thread busy ` +
                `${((end.task - start.task) * 1000).toFixed(1)} ms (${((end.task - start.task) / span * 100).toFixed(2)} %)` +
                (wokenBefore === undefined ? '' : `, ${(await woken()) - wokenBefore} of the 300 moves woke the editor`));
    const blank = await browser.newPage();
    await blank.goto('about:blank');
    const blankCdp = await blank.createCDPSession();
    await blankCdp.send('Performance.enable');
    const blankBusy = async () => {
      const {metrics} = await blankCdp.send('Performance.getMetrics');
      const get = name => metrics.find(m => m.name === name).value;
      return {task: get('TaskDuration'), at: get('Timestamp')};
    };
    const b0 = await blankBusy();
    await moveOver(blank, canvasBox);
    const b1 = await blankBusy();
    const blankSpan = b1.at - b0.at;
    console.log(`the same moves over an empty page: main thread busy ${((b1.task - b0.task) * 1000).toFixed(1)} ms ` +
                `(${((b1.task - b0.task) / blankSpan * 100).toFixed(2)} %)`);
    await blank.close();
    await page.bringToFront();
  }

  // ---- input to painted frame ----
  await page.evaluate(() => {
    window.benchPresents = [];
    window.benchDowns = [];
    const presented = Module.mbkPresented;
    Module.mbkPresented = () => {
      presented();
      const at = performance.now();
      // The frame that shows it: its callbacks run just before it is drawn.
      requestAnimationFrame(() => window.benchPresents.push({at, frame: performance.now()}));
    };
    window.addEventListener('mousedown', event => window.benchDowns.push(event.timeStamp), true);
    // Every display frame, to count the frames between a click and its cell.
    window.benchFrames = [];
    const frame = () => {
      window.benchFrames.push(performance.now());
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const box = await (await page.$('#screen')).boundingBox();
  const toPresent = [], toFrame = [], framesLate = [];
  for (let i = 0; i < clicks; ++i) {
    // Alternately a block and the empty block, on cells that change each time.
    const column = 2 + (i % 29), row = 2 + Math.floor(i / 29) % 17;
    const x = box.x + (10 * (column - 1) + 5) * box.width / 320, y = box.y + (10 * (row - 1) + 5) * box.height / 200;
    await page.mouse.click(x, y);
    await new Promise(r => setTimeout(r, 120));
    const {down, present, frames} = await page.evaluate(() => {
      const down = window.benchDowns.at(-1);
      const present = window.benchPresents.find(p => p.at >= down);
      const frames = present ? window.benchFrames.filter(t => t > down && t <= present.frame + 0.01).length : 0;
      return {down, present, frames};
    });
    if (!present) continue;
    toPresent.push(present.at - down);
    toFrame.push(present.frame - down);
    framesLate.push(frames);
  }
  if (toPresent.length > 0) {
    console.log(`click to present (${toPresent.length} clicks): median ${ms(median(toPresent))}, 95th ` +
                `${ms(percentile(toPresent, 0.95))}, max ${ms(Math.max(...toPresent))}`);
    console.log(`click to the display frame that shows it: median ${ms(median(toFrame))}, 95th ` +
                `${ms(percentile(toFrame, 0.95))}, max ${ms(Math.max(...toFrame))}`);
    const inFrame = n => framesLate.filter(f => f <= n).length;
    console.log(`shown by the first display frame after the click: ${inFrame(1)} of ${framesLate.length}; ` +
                `by the second: ${inFrame(2)}`);
  }
  await browser.close();
} finally {
  server.close();
  for (const profile of profiles) rmSync(profile, {recursive: true, force: true});
}
