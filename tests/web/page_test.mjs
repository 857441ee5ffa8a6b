// The page in a real browser: node page_test.mjs NAME runs one test of the
// table below (ctest runs each as a test of its own); no NAME lists them.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  canvasPixels, close, differingPixels, kRecordBytes, launch, nativeRecord, openPage, paths,
  recordRgba, serve, status, tempDir,
} from './support.mjs';

const kScript = ['--passes', '700', '--ms-per-pass', '10', '--key', '100:97', '--key', '250:0',
                 '--key', '250:72'];
const kScriptQuery = '?record=700&ms=10&key=100:97&key=250:0&key=250:72';

// Waits until fn, run in the page, gives a true value; that value.
async function until(page, fn, arg, what) {
  try {
    const handle = await page.waitForFunction(fn, { timeout: 20000, polling: 'raf' }, arg);
    return handle.jsonValue();
  } catch (e) {
    throw new Error(`waiting for ${what}: ${e.message}`);
  }
}

function sha(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

const tests = {
  // The scripted run of the address is mode13-record's run: every record the
  // same bytes, and the canvas left on the last picture.
  async ScriptedRunEqualsTheHeadlessRecordByteForByte(browser, server) {
    const expected = nativeRecord(kScript);
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html${kScriptQuery}`);
    await until(page, () => document.title === 'recorded', null, 'the title "recorded"');
    const digests = await page.evaluate(async (size) => {
      const r = window.mode13Record;
      const out = [];
      for (let at = 0; at < r.length; at += size)
        out.push(Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', r.subarray(at, at + size))))
          .map((b) => b.toString(16).padStart(2, '0')).join(''));
      return { length: r.length, isBytes: r instanceof Uint8Array, out };
    }, kRecordBytes);
    assert.equal(digests.isBytes, true, 'window.mode13Record is a Uint8Array');
    assert.equal(digests.length, expected.length, 'bytes recorded');
    for (let i = 0; i * kRecordBytes < expected.length; i++)
      assert.equal(digests.out[i], sha(expected.subarray(i * kRecordBytes, (i + 1) * kRecordBytes)),
                   `record ${i} differs from mode13-record's`);
    const last = expected.subarray(expected.length - kRecordBytes);
    const shown = await canvasPixels(page);
    assert.equal(differingPixels(shown, recordRgba(last)), 0, 'the canvas shows the last record');
    return page;
  },

  // Keys typed on the browser's keyboard, and a click, reach the demo as
  // bytes; the keys it takes do not scroll or move the focus.
  async RealKeysAndAClickSwitchTheAnimation(browser, server) {
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html`);
    await until(page, () => window.mode13Passes > 20, null, 'twenty passes');
    assert.equal((await status(page)).playing, 'orbit.fli');
    const before = await canvasPixels(page);
    await page.evaluate(() => {
      window.stopped = {};
      window.addEventListener('keydown', (e) => { window.stopped[e.code] = e.defaultPrevented; });
    });
    await page.keyboard.press('KeyA');
    await until(page, () => window.mode13Status().playing === 'earth.fli', null, 'earth.fli playing');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const after = await canvasPixels(page);
    assert.ok(differingPixels(before, after) > 32000,
              `earth.fli changes most of the picture (${differingPixels(before, after)} pixels)`);
    assert.equal((await status(page)).lastKey, 'a'.charCodeAt(0));
    // A cursor key is two bytes, 0 and its scan code: two switches.
    await page.keyboard.press('ArrowDown');
    await until(page, () => window.mode13Status().lastKey === 80, null, 'the scan code 80');
    assert.equal((await status(page)).selected, 'earth.fli');
    // A tap is the space bar.
    await page.click('#screen');
    await until(page, () => window.mode13Status().lastKey === 32, null, 'a space from the click');
    assert.equal((await status(page)).selected, 'orbit.fli');
    await page.keyboard.press('F5');
    assert.deepEqual(await page.evaluate(() => window.stopped),
                     { KeyA: true, ArrowDown: true, F5: false });
    return page;
  },

  // Escape ends the run as on DOS: the picture goes, the page says so; run
  // again is a fresh start, its first picture that of mode13-record's first
  // pass. One pass a second leaves time to look at the first.
  async EscapeEndsTheRunAndRunAgainStartsOrbitFromItsFirstFrame(browser, server) {
    const first = nativeRecord(['--passes', '1']);
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html?rate=1`);
    await until(page, () => window.mode13Passes >= 1, null, 'the first pass');
    assert.equal(differingPixels(await canvasPixels(page), recordRgba(first)), 0,
                 'the first picture is the first record');
    await page.keyboard.press('Escape');
    await until(page, () => document.body.dataset.state === 'ended', null, 'the ended state');
    assert.equal(await page.evaluate(() => document.getElementById('screen').hidden), true);
    assert.match(await page.evaluate(() => document.getElementById('ended').innerText),
                 /The demo has ended\.\s+Run again/);
    await page.click('#again');
    const s = await until(page, () => window.mode13Status() && window.mode13Status().passes === 1 &&
                          window.mode13Status(), null, 'the first pass of the second run');
    assert.equal(s.playing, 'orbit.fli');
    assert.equal(s.frame, 1);
    assert.equal(differingPixels(await canvasPixels(page), recordRgba(first)), 0,
                 'the second run starts with the first record again');
    return page;
  },

  // Opened from disk, by double click, without any server.
  async PlaysFromAFileUrl(browser) {
    const page = await openPage(browser);
    await page.goto(pathToFileURL(path.join(paths.page, 'mode13.html')).href);
    await until(page, () => window.mode13Passes > 10, null, 'ten passes');
    const lit = differingPixels(await canvasPixels(page), Buffer.alloc(64000 * 4));
    assert.ok(lit > 10000, `the picture is drawn (${lit} pixels not black)`);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'picture');
    return page;
  },

  // A page built without plane1.cel shows the one line the program prints,
  // the same as the native program's in a folder without that file.
  async APageWithoutADataFileShowsItsExactLine(browser) {
    const folder = tempDir('mode13-without-plane1-');
    for (const f of fs.readdirSync(paths.data))
      if (f !== 'plane1.cel') fs.copyFileSync(path.join(paths.data, f), path.join(folder, f));
    const native = spawnSync(path.join(paths.bin, 'mode13-record'),
                             ['--data', folder, '--passes', '1', '-o', '/dev/null'], { encoding: 'utf8' });
    fs.rmSync(folder, { recursive: true });
    assert.equal(native.status, 1);
    const line = native.stdout.replace(/\n$/, '');
    assert.ok(line.length > 0 && !line.includes('\n'), `one line: ${JSON.stringify(native.stdout)}`);
    const page = await openPage(browser);
    await page.goto(pathToFileURL(path.join(paths.fatalPage, 'mode13.html')).href);
    await until(page, () => document.body.dataset.state === 'fatal', null, 'the fatal state');
    assert.equal(await page.evaluate(() => document.getElementById('text').textContent), line);
    assert.equal(await page.evaluate(() => document.getElementById('screen').hidden), true);
    return page;
  },

  // A word of the address that is not what it names stops the page before
  // the run, with one line naming it; mode13-record refuses the same values.
  async ABadWordInTheAddressIsTheOneLine(browser) {
    const page = await openPage(browser);
    const url = pathToFileURL(path.join(paths.page, 'mode13.html')).href;
    for (const [word, native] of [['rate=-5', null], ['rate=0.5', null], ['rate=abc', null],
                                  ['record=7x', ['--passes', '7x']], ['ms=-1', ['--ms-per-pass', '-1']],
                                  ['key=100', ['--key', '100']], ['key=1:256', ['--key', '1:256']]]) {
      if (native) {
        const r = spawnSync(path.join(paths.bin, 'mode13-record'), [...native, '-o', '/dev/null']);
        assert.equal(r.status, 2, `mode13-record refuses ${native.join(' ')}`);
      }
      await page.goto(`${url}?${word}`);
      await until(page, () => document.body.dataset.state === 'fatal', null, `the line for ${word}`);
      const [name] = word.split('=');
      assert.equal(await page.evaluate(() => document.getElementById('text').textContent),
                   `?${word} is not a valid ${name}`);
      assert.equal(await page.evaluate(() => window.mode13Passes), 0, `${word}: no pass ran`);
    }
    return page;
  },

  // The picture is the largest 4:3 box of the space above the bar, centred,
  // nearest-neighbour, on black, at any window shape and after a resize.
  async ThePictureFillsTheWindowAtFourToThreeLetterboxed(browser, server) {
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html`);
    await until(page, () => window.mode13Passes > 0, null, 'a pass');
    for (const [width, height] of [[960, 760], [1600, 600], [500, 1000], [333, 777]]) {
      await page.setViewport({ width, height });
      const box = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
        const c = document.getElementById('screen').getBoundingClientRect();
        const s = document.getElementById('stage').getBoundingClientRect();
        const style = getComputedStyle(document.getElementById('screen'));
        resolve({ c: [c.left, c.top, c.width, c.height], s: [s.left, s.top, s.width, s.height],
                  rendering: style.imageRendering,
                  back: getComputedStyle(document.getElementById('stage')).backgroundColor });
      })));
      const [cx, cy, cw, ch] = box.c;
      const [sx, sy, sw, sh] = box.s;
      const at = `${width} x ${height}`;
      assert.ok(Math.abs(cw / ch - 4 / 3) < 0.01, `${at}: 4:3, got ${cw} x ${ch}`);
      assert.ok(Math.abs(cw - sw) < 1 || Math.abs(ch - sh) < 1, `${at}: fills one side of ${sw} x ${sh}`);
      assert.ok(cw <= sw + 0.5 && ch <= sh + 0.5, `${at}: inside the stage`);
      assert.ok(Math.abs(cx - sx - (sw - cw) / 2) < 1 && Math.abs(cy - sy - (sh - ch) / 2) < 1,
                `${at}: centred`);
      assert.equal(box.rendering, 'pixelated', `${at}: nearest-neighbour`);
      assert.equal(box.back, 'rgb(0, 0, 0)', `${at}: black bars`);
    }
    return page;
  },

  // Full screen by the button and by Alt+Enter. Escape in full screen only
  // leaves it; the demo goes on until the next Escape.
  async FullScreenByButtonAndAltEnterAndEscapeLeavesItFirst(browser, server) {
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html`);
    await until(page, () => window.mode13Passes > 5, null, 'five passes');
    const fullId = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
    await page.click('#full');
    await until(page, () => document.fullscreenElement !== null, null, 'full screen by the button');
    assert.equal(await fullId(), 'stage');
    await page.keyboard.press('Escape');
    await until(page, () => document.fullscreenElement === null, null, 'leaving full screen');
    const passes = await page.evaluate(() => window.mode13Passes);
    await until(page, (n) => window.mode13Passes > n + 5, passes, 'passes after leaving');
    assert.notEqual((await status(page)).lastKey, 27, 'that Escape did not reach the demo');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await until(page, () => document.fullscreenElement !== null, null, 'full screen by Alt+Enter');
    assert.notEqual((await status(page)).lastKey, 13, 'Alt+Enter is no key for the demo');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await until(page, () => document.fullscreenElement === null, null, 'back by Alt+Enter');
    await page.keyboard.press('Escape');
    await until(page, () => document.body.dataset.state === 'ended', null, 'the ended state');
    return page;
  },

  // A hidden tab runs no passes; shown again, it goes on without a burst.
  async AHiddenTabPausesAndComesBackWithoutABurst(browser, server) {
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html`);
    await until(page, () => window.mode13Passes > 10, null, 'ten passes');
    const counts = await page.evaluate(async () => {
      const frames = (n) => new Promise((r) => {
        const step = () => (n-- > 0 ? requestAnimationFrame(step) : r());
        step();
      });
      const hidden = (h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        document.dispatchEvent(new Event('visibilitychange'));
      };
      hidden(true);
      const at_hide = window.mode13Passes;
      await new Promise((r) => setTimeout(r, 700));
      await frames(2);
      const while_hidden = window.mode13Passes - at_hide;
      hidden(false);
      const at_show = window.mode13Passes;
      await frames(1);
      return { while_hidden, first_back: window.mode13Passes - at_show };
    });
    assert.equal(counts.while_hidden, 0, 'no pass while hidden');
    assert.ok(counts.first_back <= 2, `at most two passes on the first refresh back (${counts.first_back})`);
    return page;
  },
};

async function main() {
  const name = process.argv[2];
  if (!name) {
    console.log(Object.keys(tests).join('\n'));
    return;
  }
  if (!tests[name]) throw new Error(`no test ${name}`);
  const server = await serve(paths.page);
  const browser = await launch();
  try {
    const page = await tests[name](browser, server);
    assert.deepEqual(page.problems, [], 'the console has no errors or warnings');
  } finally {
    await close(browser);
    server.close();
  }
  console.log(`${name}: passed`);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
