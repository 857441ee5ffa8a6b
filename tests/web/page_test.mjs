// The page in a real browser: node page_test.mjs NAME runs one test of the
// table below (runSuite in support.mjs).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  browserName, canvasPixels, differingPixels, kRecordBytes, nativeRecord, openPage, openWithout, paths,
  problemsBeyond, recordRgba, runSuite, serve, status, tempDir, waiter,
} from './support.mjs';

const kScript = ['--passes', '700', '--ms-per-pass', '10', '--key', '100:97', '--key', '250:0',
                 '--key', '250:72'];
const kScriptQuery = '?record=700&ms=10&key=100:97&key=250:0&key=250:72';

// Waits until fn, run in the page, gives a true value; that value.
const until = waiter('raf');

// A new page of the demo at url once more than `passes` passes have run
// (what: the wait, as a failure names it).
async function openPlaying(browser, url, passes, what = `more than ${passes} passes`) {
  const page = await openPage(browser);
  await page.goto(url);
  await until(page, (n) => window.mode13Passes > n, passes, what);
  return page;
}

// The page at a window of width x height: measure, run in the page once a
// display refresh has passed since the resize, and what it gave.
async function measureAt(page, width, height, measure) {
  await page.setViewport({ width, height });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  return page.evaluate(measure);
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
    assert.equal(await page.evaluate(() => document.getElementById('hint').textContent),
                 'any key switches the animation, Esc ends', 'the hint once every file is in');
    return page;
  },

  // A script's Escape ends the run after the pass that reads it, as in
  // mode13-record; the canvas keeps that pass's picture.
  async AScriptedEscapeEndsTheRunAsTheRecorderEndsIt(browser, server) {
    const expected = nativeRecord(['--passes', '300', '--key', '150:27']);
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html?record=300&key=150:27`);
    await until(page, () => document.title === 'recorded', null, 'the title "recorded"');
    const got = await page.evaluate(() => {
      const r = window.mode13Record;
      let s = '';
      for (let i = r.length - 65024; i < r.length; i += 0x8000) s += String.fromCharCode.apply(null, r.subarray(i, Math.min(i + 0x8000, r.length)));
      return { length: r.length, last: btoa(s) };
    });
    assert.equal(got.length, expected.length, `${expected.length / kRecordBytes} records`);
    const last = expected.subarray(expected.length - kRecordBytes);
    assert.ok(Buffer.from(got.last, 'base64').equals(last), 'the last record');
    assert.equal(differingPixels(await canvasPixels(page), recordRgba(last)), 0, 'the canvas shows it');
    return page;
  },

  // Keys typed on the browser's keyboard, and a click, reach the demo as
  // bytes; the keys it takes do not scroll or move the focus.
  async RealKeysAndAClickSwitchTheAnimation(browser, server) {
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 20);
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
    const page = await openPlaying(browser, pathToFileURL(path.join(paths.page, 'mode13.html')).href, 10);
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
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 0);
    for (const [width, height] of [[960, 760], [1600, 600], [500, 1000], [333, 777]]) {
      const box = await measureAt(page, width, height, () => {
        const c = document.getElementById('screen').getBoundingClientRect();
        const s = document.getElementById('stage').getBoundingClientRect();
        const style = getComputedStyle(document.getElementById('screen'));
        return { c: [c.left, c.top, c.width, c.height], s: [s.left, s.top, s.width, s.height],
                 rendering: style.imageRendering,
                 back: getComputedStyle(document.getElementById('stage')).backgroundColor };
      });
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
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 5);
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
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 10);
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
      const shown = performance.now();
      await frames(1);
      return { while_hidden, first_back: window.mode13Passes - at_show, after: performance.now() - shown };
    });
    assert.equal(counts.while_hidden, 0, 'no pass while hidden');
    // The passes due since it was shown (70 a second), not the 700 ms hidden;
    // a busy machine may take a while to come to the first refresh.
    const due = Math.ceil(counts.after * 70 / 1000) + 1;
    assert.ok(counts.first_back <= Math.max(2, due),
              `no burst on the first refresh back: ${counts.first_back} passes in ${counts.after.toFixed(0)} ms`);
    return page;
  },
  // Words the page refuses before any pass, each with one line: a word past
  // the length the page reads (a longer one once overran the program's
  // stack), a NUL byte (once read as the end of the value), more key bytes
  // at one pass than the keyboard holds (refused as mode13-record refuses
  // the same script), more passes than the page keeps records of.
  async AnAddressWordTooLongWithANulOrOverTheLimitsIsOneLine(browser) {
    const page = await openPage(browser);
    const url = pathToFileURL(path.join(paths.page, 'mode13.html')).href;
    const keys = Array.from({ length: 300 }, () => '--key=0:97');
    const r = spawnSync(path.join(paths.bin, 'mode13-record'),
                        ['--data', paths.data, '--passes', '300', ...keys.flatMap((k) => k.split('=')), '-o', '/dev/null'],
                        { encoding: 'utf8' });
    assert.equal(r.status, 2, 'mode13-record refuses 300 keys at pass 0');
    const recorder = r.stderr.split('\n')[0].replace(/^mode13-record: --key: /, '');
    // Past 1.3 million characters the old page's stack copy overran; Firefox
    // takes addresses of up to a million characters or so.
    const long = 'x'.repeat(browserName === 'firefox' ? 1000000 : 1400000);
    for (const [query, line] of [
      [`?rate=${long}`, `?rate=${'x'.repeat(40)}… is longer than the 1000 characters the page reads`],
      [`?rate=${'9'.repeat(990)}`, `?rate=${'9'.repeat(40)}… is not a valid rate`],
      ['?rate=5%00junk', '?rate=5%00junk holds a NUL byte'],
      [`?record=300&${'key=0:97&'.repeat(300)}`, `?key: ${recorder}`],
      ['?record=30001', '?record=30001 is more passes than the page keeps: at most 30000 ' +
                        '(mode13-record writes longer runs to a file)'],
    ]) {
      await page.goto(`${url}${query}`);
      const what = query.slice(0, 30);
      await until(page, () => document.body.dataset.state === 'fatal', null, `the line for ${what}`);
      assert.equal(await page.evaluate(() => document.getElementById('text').textContent), line, what);
      assert.equal(await page.evaluate(() => window.mode13Passes), 0, `${what}: no pass ran`);
    }
    return page;
  },

  // A run longer than the program's memory could hold (the page once kept
  // every record in it and stopped near 16000 passes) hands each record
  // over as it comes to a caller that reads them; the last, shown, is the
  // recorder's last (a run not a whole number of the page's batches).
  async ALongScriptedRunIsReadRecordByRecord(browser, server) {
    const passes = 20001;
    const last = execFileSync('sh', ['-c', `"$0" --data "$1" --passes ${passes} --key 100:97 -o - | tail -c ${kRecordBytes}`,
                                     path.join(paths.bin, 'mode13-record'), paths.data], { maxBuffer: 1 << 20 });
    const page = await openPage(browser);
    await page.evaluateOnNewDocument(() => {
      window.seen = { records: 0, odd: 0 };
      window.mode13OnRecords = (pixels, palette) => {
        if (pixels.length !== 64000 || palette.length !== 1024) window.seen.odd++;
        window.seen.records++;
      };
    });
    await page.goto(`${server.url}/mode13.html?record=${passes}&key=100:97`);
    await until(page, () => document.title === 'recorded', null, 'the title "recorded"');
    const seen = await page.evaluate(() => ({ records: window.seen.records, odd: window.seen.odd,
                                              record: window.mode13Record }));
    assert.deepEqual(seen, { records: passes, odd: 0, record: null });
    assert.equal(differingPixels(await canvasPixels(page), recordRgba(last)), 0, 'the canvas shows the last record');
    return page;
  },

  // The first picture needs orbit.fli, the planes and the font only; earth.fli
  // comes behind in a file of its own, and a key typed before it is in waits
  // for it: once it has arrived, that key switches.
  async OrbitPlaysBeforeEarthArrivesAndAKeyWaitsForIt(browser) {
    let release;
    const earth = new Promise((r) => { release = r; });
    const server = await serve(paths.page, { hold: { 'mode13-earth.js': earth } });
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 20, 'twenty passes without earth.fli');
    assert.match(await page.evaluate(() => document.getElementById('hint').textContent), /^loading earth\.fli/);
    await page.keyboard.press('KeyA');
    const passes = await page.evaluate(() => window.mode13Passes);
    await until(page, (n) => window.mode13Passes > n + 20, passes, 'passes after the key');
    let s = await status(page);
    assert.deepEqual([s.playing, s.lastKey], ['orbit.fli', 0], 'the key waits');
    release();
    await until(page, () => window.mode13Status().playing === 'earth.fli', null, 'earth.fli playing');
    s = await status(page);
    assert.equal(s.lastKey, 97);
    assert.equal(await page.evaluate(() => document.getElementById('hint').textContent),
                 'any key switches the animation, Esc ends');
    server.close();
    return page;
  },

  // On a slow link the page says what it loads and how far it is.
  async TheLoadingLineShowsProgress(browser) {
    const server = await serve(paths.page, { slow: { 'mode13-start.js': 20000 } });
    const page = await openPage(browser);
    await page.goto(`${server.url}/mode13.html`);
    const seen = await until(page, () => {
      const m = document.getElementById('text').textContent.match(/^loading orbit\.fli, the planes and the font: (\d+) %$/);
      return m && Number(m[1]) > 0 && Number(m[1]) < 100 && m[0];
    }, null, 'a loading line with its progress');
    assert.ok(seen);
    await until(page, () => window.mode13Passes > 0, null, 'the first pass');
    server.close();
    return page;
  },

  // With the network throttled to 10 Mb/s and 40 ms, the first picture comes
  // while earth.fli is still on its way. (How soon: bench/web_bench.mjs.)
  async AThrottledStartPlaysBeforeEarthIsInInChromium(browser, server) {
    const page = await openPage(browser);
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    // 2.5 Mb/s and 40 ms: earth.fli's 2.8 MB then take some nine seconds
    // behind the start's 0.6 MB, so that the order holds however slowly this
    // machine compiles and draws (at 10 Mb/s a slow one has had earth.fli in
    // before the test looked). No time is measured here, only the order: on
    // a loaded machine a throttled start has taken past puppeteer's 30 s for
    // the page's first scripts.
    await session.send('Network.emulateNetworkConditions',
                       { offline: false, latency: 40, downloadThroughput: 0.3125e6, uploadThroughput: 0.3125e6 });
    await page.goto(`${server.url}/mode13.html`, { waitUntil: 'domcontentloaded', timeout: 120000 });
    await until(page, () => window.mode13FirstPicture !== null, null, 'the first picture');
    assert.match(await page.evaluate(() => document.getElementById('hint').textContent), /^loading earth\.fli/);
    await page.keyboard.press('KeyA');
    await until(page, () => window.mode13Status().playing === 'earth.fli', null, 'earth.fli once in');
    return page;
  },

  // On a phone: a tap anywhere is a space, and the hint speaks of taps
  // (Firefox's driver taps but cannot make the page believe in a touch
  // screen, so the hint is Chromium's to check).
  async ATapAnywhereOnAPhoneIsASpace(browser, server) {
    const page = await openPage(browser);
    await page.setViewport({ width: 390, height: 844, hasTouch: browserName === 'chromium', isMobile: browserName === 'chromium' });
    await page.goto(`${server.url}/mode13.html`);
    await until(page, () => window.mode13Passes > 5 && window.mode13Status().selected, null, 'five passes');
    await until(page, () => !/loading/.test(document.getElementById('hint').textContent), null, 'earth.fli');
    if (browserName === 'chromium')
      assert.equal(await page.evaluate(() => document.getElementById('hint').textContent), 'a tap switches the animation');
    const picture = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().top);
    assert.ok(picture > 40, `black above the picture (${picture})`);
    await page.touchscreen.tap(195, 20);
    await until(page, () => window.mode13Status().lastKey === 32, null, 'a space from the tap');
    assert.equal((await status(page)).selected, 'earth.fli');
    return page;
  },

  // The bar keeps one line and its button whole from 200 x 150 up.
  async TheBarFitsSmallWindowsAndPhones(browser, server) {
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 0);
    for (const [width, height] of [[200, 150], [390, 844], [320, 240], [960, 760]]) {
      const m = await measureAt(page, width, height, () => {
        const bar = document.getElementById('bar').getBoundingClientRect();
        const button = document.getElementById('full').getBoundingClientRect();
        const hint = document.getElementById('hint');
        const h = hint.getBoundingClientRect();
        return { bar: [bar.top, bar.bottom, bar.height], button: [button.left, button.right, button.top, button.bottom],
                 wide: document.documentElement.scrollWidth, lineHeight: parseFloat(getComputedStyle(hint).lineHeight),
                 hint: [h.height, h.top + h.height / 2, (button.top + button.bottom) / 2],
                 stage: document.getElementById('stage').getBoundingClientRect().height };
      });
      const at = `${width} x ${height}`;
      assert.ok(m.bar[1] <= height + 0.5, `${at}: the bar on the page (${m.bar})`);
      assert.ok(m.button[0] >= 0 && m.button[1] <= width + 0.5 && m.button[2] >= m.bar[0] && m.button[3] <= m.bar[1] + 0.5,
                `${at}: the button whole in the bar (${m.button})`);
      assert.ok(m.hint[0] < 1.5 * m.lineHeight && Math.abs(m.hint[1] - m.hint[2]) < 4,
                `${at}: the hint one line beside the button (${m.hint}, line ${m.lineHeight})`);
      assert.ok(m.wide <= width, `${at}: nothing wider than the window (${m.wide})`);
      assert.ok(m.stage >= height - 36, `${at}: the rest for the picture (${m.stage})`);
    }
    // A click on the black beside the picture is a space too.
    await page.setViewport({ width: 960, height: 400 });
    await page.mouse.click(5, 5);
    await until(page, () => window.mode13Status().lastKey === 32, null, 'a space from the click beside the picture');
    return page;
  },

  // A script that does not arrive is named on the page, not only in the
  // console (whose lines for the missing file are the only ones allowed).
  async AScriptThatFailsToLoadIsSaidOnThePage(browser) {
    const page = await openPage(browser);
    for (const missing of ['mode13.js', 'mode13-start.js']) {
      const folder = await openWithout(page, missing, 'mode13.html');
      await until(page, () => document.body.dataset.state === 'fatal', null, `the line for ${missing}`);
      assert.equal(await page.evaluate(() => document.getElementById('text').textContent), `${missing} could not be loaded`);
      fs.rmSync(folder, { recursive: true });
      await new Promise((r) => setTimeout(r, 200));
      assert.deepEqual(problemsBeyond(page, missing), [], `no other problem without ${missing}`);
    }
    // Without earth.fli's script orbit.fli plays on, the hint says why, and
    // the first key ends the run with the line the program gives for the
    // missing file, as mode13-record does in a folder without it.
    const folder = tempDir('mode13-without-earth-');
    for (const f of fs.readdirSync(paths.data))
      if (f !== 'earth.fli') fs.copyFileSync(path.join(paths.data, f), path.join(folder, f));
    const native = spawnSync(path.join(paths.bin, 'mode13-record'),
                             ['--data', folder, '--passes', '3', '--key', '0:97', '-o', '/dev/null'], { encoding: 'utf8' });
    fs.rmSync(folder, { recursive: true });
    assert.equal(native.status, 1);
    const pages = tempDir('mode13-missing-');
    for (const f of fs.readdirSync(paths.page))
      if (f !== 'mode13-earth.js') fs.copyFileSync(path.join(paths.page, f), path.join(pages, f));
    page.problems.length = 0;
    await page.goto(pathToFileURL(path.join(pages, 'mode13.html')).href);
    await until(page, () => document.getElementById('hint').textContent === 'mode13-earth.js could not be loaded',
                null, 'the hint for mode13-earth.js');
    assert.equal((await status(page)).playing, 'orbit.fli');
    await page.keyboard.press('KeyA');
    await until(page, () => document.body.dataset.state === 'fatal', null, 'the program\'s line');
    assert.equal(await page.evaluate(() => document.getElementById('text').textContent), native.stdout.replace(/\n$/, ''));
    fs.rmSync(pages, { recursive: true });
    const others = page.problems.filter((p) => !p.includes('mode13-earth.js') &&
                                        !/ERR_FILE_NOT_FOUND|NS_ERROR_FILE_NOT_FOUND|Loading failed/.test(p));
    assert.deepEqual(others, [], 'no other problem without mode13-earth.js');
    page.problems.length = 0;
    return page;
  },

  // Served, both pages keep themselves on the first visit and work with no
  // server at all on the next.
  async BothPagesWorkOfflineAfterOneVisit(browser) {
    const server = await serve(paths.page);
    const page = await openPlaying(browser, `${server.url}/mode13.html`, 5);
    await until(page, async () => {
      if (!navigator.serviceWorker.controller) return false;
      const c = await caches.open('mode13');
      return (await c.keys()).length >= 9;
    }, null, 'every file kept');
    // The page's own fetch of earth.fli may still be under way when the
    // worker has kept every file: the server goes only once the page has it.
    await until(page, () => !/loading/.test(document.getElementById('hint').textContent), null, 'earth.fli in');
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
    await page.reload();
    await until(page, () => window.mode13Passes > 5 && window.mode13Status().selected, null, 'the demo offline');
    await page.keyboard.press('KeyA');
    await until(page, () => window.mode13Status() && window.mode13Status().playing === 'earth.fli', null, 'earth.fli offline');
    await page.goto(`${server.url}/fli.html`);
    await until(page, () => typeof window.fliStatus === 'function', null, 'fli.html offline');
    const input = await page.$('#pick');
    await input.uploadFile(path.join(paths.data, 'orbit.fli'));
    await until(page, () => window.fliStatus().playable, null, 'orbit.fli playing offline');
    return page;
  },

  // Chromium finds both pages installable: a manifest, its icon, a worker.
  async BothPagesAreInstallableInChromium(browser, server) {
    const page = await openPage(browser);
    for (const name of ['mode13.html', 'fli.html']) {
      await page.goto(`${server.url}/${name}`);
      await until(page, () => navigator.serviceWorker.controller !== null, null, `${name} under its worker`);
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], name);
      const manifest = await session.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], `${name}: the manifest`);
      await session.detach();
    }
    return page;
  },
};

runSuite(tests).catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
