// fli.html in a real browser against the native fli: node fli_test.mjs NAME
// runs one test of the table below (ctest runs each as a test of its own);
// no NAME lists them. A name ending in InChromium needs Chromium's own
// protocol (a drop of a file from disk).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  differingPixels, openPage, openWithout, paths, problemsBeyond, recordRgba, runSuite, tempDir, waiter,
} from './support.mjs';

const kRecord = 64000 + 1024;
const fli = path.join(process.env.MODE13_BIN_DIR || '', 'fli');
// The real FLIC files beside the repository (../shared/flic-samples), or
// where MODE13_FLIC_SAMPLES names them; a test that needs them says so and
// passes over them when they are absent.
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const samples = [process.env.MODE13_FLIC_SAMPLES, path.join(repo, '../shared/flic-samples'),
                 path.join(repo, '../../shared/flic-samples')].find((d) => d && fs.existsSync(d)) || '';

// Waits until fn, run in the page, gives a true value; that value.
const until = waiter(50);

async function openFli(browser, url) {
  const page = await openPage(browser);
  await page.goto(url || pathToFileURL(path.join(paths.page, 'fli.html')).href);
  await until(page, () => typeof window.fliStatus === 'function', null, 'the page');
  return page;
}

// Files into the page through its file picker, as a visitor picks them.
async function pick(page, files) {
  const input = await page.$('#pick');
  await input.uploadFile(...files);
  const name = path.basename(files[0]);
  await until(page, (n) => window.fliStatus().file === n, name, `${name} shown`);
}

// The native fli in the file's own folder, so that it names it as the page does.
function native(args, file) {
  return spawnSync(fli, [args[0], path.basename(file), ...args.slice(1)],
                   { cwd: path.dirname(file), encoding: 'latin1', maxBuffer: 1 << 28,
                     env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '' } });
}

// fli decode's records of every frame in play order, as RGBA pictures.
function nativeFrames(file, count) {
  const raw = execFileSync(fli, ['decode', file, '--count', String(count), '-o', '-'],
                           { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] });
  const out = [];
  for (let at = 0; at < raw.length; at += kRecord) out.push(recordRgba(raw.subarray(at, at + kRecord)));
  return out;
}

async function shownPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const context = copy.getContext('2d');
    context.drawImage(c, 0, 0);
    const bytes = context.getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

const status = (page) => page.evaluate(() => window.fliStatus());

// The next save: the file name and the bytes the page hands the browser.
async function catchSave(page) {
  await page.evaluate(() => {
    window.saved = null;
    HTMLAnchorElement.prototype.click = function () {
      const name = this.download;
      fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
        let s = '';
        const bytes = new Uint8Array(b);
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        window.saved = { name, b64: btoa(s) };
      });
    };
  });
}

async function saved(page) {
  const s = await until(page, () => window.saved, null, 'the saved file');
  return { name: s.name, bytes: Buffer.from(s.b64, 'base64') };
}

// A GIF's frames as FFmpeg decodes them, RGB24, one after another.
function ffmpegFrames(gif) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', gif, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                      { maxBuffer: 1 << 30 });
}

// fli decode's records of pictures of n pixels as opaque RGBA, one after
// another.
function recordsRgba(raw, n) {
  const record = n + 1024;
  const out = Buffer.alloc(raw.length / record * n * 4);
  for (let r = 0; r * record < raw.length; r++) {
    const at = r * record;
    for (let i = 0; i < n; i++) {
      const e = at + n + raw[at + i] * 4;
      const o = (r * n + i) * 4;
      out[o] = raw[e + 2];
      out[o + 1] = raw[e + 1];
      out[o + 2] = raw[e];
      out[o + 3] = 255;
    }
  }
  return out;
}

// An animated WebP as Pillow reads it: each frame's RGBA bytes (in a file
// beside it) and its duration in ms. Debian's python3, the one its
// python3-pil serves.
function pillowWebp(webp) {
  const rgba = `${webp}.rgba`;
  const script = 'import sys, json\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nd = []\n' +
    'with open(sys.argv[2], "wb") as out:\n  for i in range(im.n_frames):\n' +
    '    im.seek(i)\n    im.load()\n    d.append(im.info["duration"])\n    out.write(im.convert("RGBA").tobytes())\n' +
    'print(json.dumps({"size": im.size, "loop": im.info.get("loop"), "durations": d}))';
  const r = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, webp, rgba], { encoding: 'utf8' }));
  r.rgba = fs.readFileSync(rgba);
  return r;
}

function orbit() { return path.join(paths.data, 'orbit.fli'); }

const tests = {
  // A file dropped from disk onto the page, as a visitor drags it from a
  // file manager (Chromium's drag events carry the file): its first frame
  // is fli decode's first, and the panel holds fli info's text.
  async ADroppedFileShowsItsFirstFrameAndItsFliInfoInChromium(browser) {
    const page = await openFli(browser);
    const session = await page.createCDPSession();
    const data = { items: [], files: [orbit()], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop'])
      await session.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data });
    await until(page, () => window.fliStatus().file === 'orbit.fli', null, 'orbit.fli shown');
    await page.keyboard.press(' ');
    const s = await status(page);
    assert.deepEqual([s.playable, s.paused, s.frames], [true, true, 240]);
    assert.equal(differingPixels(await shownPixels(page), nativeFrames(orbit(), s.frame)[s.frame - 1]), 0,
                 `frame ${s.frame} as fli decode`);
    const shape = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.width / r.height;
    });
    assert.ok(Math.abs(shape - 4 / 3) < 0.01, `320 x 200 at 4:3 as a VGA monitor showed it (${shape})`);
    const info = native(['info'], orbit());
    assert.equal(info.status, 0);
    await until(page, (n) => document.getElementById('info').textContent.length >= n, info.stdout.length - 1, 'the info');
    assert.equal(await page.evaluate(() => document.getElementById('info').textContent), info.stdout.replace(/\n$/, ''));
    return page;
  },

  // The picker, opened from a server: several files, N and P between them,
  // passing over one that does not play (its line shown), as fli play does.
  async PickedFilesFromAServerPlayInTurnWithNAndP(browser, server) {
    const earth = path.join(paths.data, 'earth.fli');
    const dir = tempDir('mode13-fli-files-');
    const notes = path.join(dir, 'notes.txt');
    fs.writeFileSync(notes, 'not an animation\n');
    const refused = native(['play'], notes).stderr.replace(/\n$/, '');
    const page = await openFli(browser, `${server.url}/fli.html`);
    await pick(page, [orbit(), notes, earth]);
    assert.deepEqual([(await status(page)).files, (await status(page)).frames], [3, 240]);
    await page.keyboard.press('KeyN');
    await until(page, () => window.fliStatus().file === 'earth.fli', null, 'earth.fli after N');
    assert.equal((await status(page)).line, refused, 'the line of the file passed over');
    await page.keyboard.press(' ');
    const at = (await status(page)).frame;
    assert.equal(differingPixels(await shownPixels(page), nativeFrames(earth, at)[at - 1]), 0, `earth.fli frame ${at}`);
    await page.keyboard.press(' ');
    await page.keyboard.press('KeyP');
    await until(page, () => window.fliStatus().file === 'orbit.fli', null, 'orbit.fli after P');
    await page.keyboard.press('KeyP');
    await until(page, () => window.fliStatus().file === 'earth.fli', null, 'P from the first goes to the last');
    fs.rmSync(dir, { recursive: true });
    return page;
  },

  // Several files play one after another, each through its ring frame at
  // its own pace, as fli play plays them.
  async SeveralFilesPlayOneAfterAnotherThroughTheirRings(browser) {
    const dir = tempDir('mode13-fli-turns-');
    execFileSync(fli, ['decode', orbit(), '--count', '2', '--png', path.join(dir, 'frames')]);
    const short = path.join(dir, 'short.fli');
    execFileSync(fli, ['encode', '--speed', '7', '-o', short, path.join(dir, 'frames', '000001.png'),
                       path.join(dir, 'frames', '000002.png')]);
    const page = await openFli(browser);
    await page.evaluate(() => {
      window.order = [];
      setInterval(() => {
        const s = window.fliStatus();
        const last = window.order[window.order.length - 1];
        if (s.file && (!last || last[0] !== s.file || last[1] !== s.frame)) window.order.push([s.file, s.frame]);
      }, 5);
    });
    await pick(page, [short, orbit()]);
    await until(page, () => window.fliStatus().file === 'orbit.fli', null, 'orbit.fli after short.fli');
    const order = await page.evaluate(() => window.order.filter(([f]) => f === 'short.fli').map(([, n]) => n));
    assert.deepEqual(order, [1, 2, 3], 'short.fli: its two frames and its ring, then the next file');
    fs.rmSync(dir, { recursive: true });
    return page;
  },

  // Space pauses; Right and Left step one frame while paused, Home goes back
  // to frame 1, the scrub bar to any frame: each picture fli decode's. F
  // goes to full screen and back.
  async KeysAndTheScrubBarShowTheFramesOfFliDecode(browser) {
    const frames = nativeFrames(orbit(), 241);
    const page = await openFli(browser);
    await pick(page, [orbit()]);
    await until(page, () => window.fliStatus().frame > 3, null, 'play');
    await page.keyboard.press(' ');
    const at = (await status(page)).frame;
    assert.equal((await status(page)).paused, true);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await status(page)).frame, at, 'no frame while paused');
    const check = async (frame, what) => {
      assert.equal((await status(page)).frame, frame, what);
      assert.equal(differingPixels(await shownPixels(page), frames[frame - 1]), 0, `${what}: fli decode's frame ${frame}`);
    };
    await page.keyboard.press('ArrowRight');
    await check(at + 1, 'Right');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await check(at - 1, 'Left twice');
    await page.keyboard.press('Home');
    await check(1, 'Home');
    for (const k of [150, 241, 2]) {
      await page.evaluate((v) => {
        const s = document.getElementById('scrub');
        s.value = String(v);
        s.dispatchEvent(new Event('input'));
      }, k);
      await check(k, `the bar at ${k}`);
    }
    assert.match(await page.evaluate(() => document.getElementById('counter').textContent), /frame 2 of 241 · paused/);
    await page.keyboard.press(' ');
    await until(page, () => window.fliStatus().frame > 4, null, 'play after Space');
    // F puts the picture on the whole screen and takes it back; play goes on.
    await page.keyboard.press('f');
    await until(page, () => document.fullscreenElement !== null, null, 'full screen by F');
    assert.equal(await page.evaluate(() => document.fullscreenElement.id), 'stage');
    await page.keyboard.press('f');
    await until(page, () => document.fullscreenElement === null, null, 'back by F');
    const playing = (await status(page)).frame;
    await until(page, (n) => window.fliStatus().frame !== n, playing, 'play after full screen');
    return page;
  },

  // The saved GIF is the one fli decode --gif writes, as FFmpeg reads both;
  // the saved PNG the frame shown, indexed, as FFmpeg reads it.
  async TheSavedGifDecodesToTheFramesOfFliDecodeGif(browser) {
    const dir = tempDir('mode13-fli-gif-');
    const page = await openFli(browser);
    await pick(page, [orbit()]);
    await catchSave(page);
    await page.click('#gif');
    const gif = await saved(page);
    assert.equal(gif.name, 'orbit.gif');
    fs.writeFileSync(path.join(dir, 'page.gif'), gif.bytes);
    execFileSync(fli, ['decode', orbit(), '--gif', path.join(dir, 'fli.gif')]);
    const ours = ffmpegFrames(path.join(dir, 'page.gif'));
    const theirs = ffmpegFrames(path.join(dir, 'fli.gif'));
    assert.equal(ours.length, theirs.length, 'as many frames');
    assert.ok(ours.length >= 240 * 64000 * 3, `every frame (${ours.length / 192000})`);
    assert.ok(ours.equals(theirs), 'the same frames');
    assert.ok(gif.bytes.equals(fs.readFileSync(path.join(dir, 'fli.gif'))), 'the same file, timing and all');
    await page.keyboard.press(' ');
    await catchSave(page);
    await page.click('#png');
    const png = await saved(page);
    const frame = (await status(page)).frame;
    assert.equal(png.name, `orbit-${frame}.png`);
    fs.writeFileSync(path.join(dir, 'page.png'), png.bytes);
    const bytes = png.bytes;
    assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
    assert.equal(bytes[25], 3, 'an indexed PNG (colour type 3)');
    // Pillow checks every chunk's CRC and the stream's Adler-32 as it reads.
    // Debian's python3, the one its python3-pil serves.
    const pil = execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); ' +
                                         'im.load(); print(im.mode, im.size[0], im.size[1])', path.join(dir, 'page.png')],
                             { encoding: 'utf8' });
    assert.equal(pil.trim(), 'P 320 200');
    const rgb = execFileSync('ffmpeg', ['-v', 'error', '-i', path.join(dir, 'page.png'), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
    const want = nativeFrames(orbit(), frame)[frame - 1];
    let differ = 0;
    for (let i = 0; i < 64000; i++)
      if (rgb[i * 3] !== want[i * 4] || rgb[i * 3 + 1] !== want[i * 4 + 1] || rgb[i * 3 + 2] !== want[i * 4 + 2]) differ++;
    assert.equal(differ, 0, 'the PNG is the frame shown');
    fs.rmSync(dir, { recursive: true });
    return page;
  },

  // The saved WebP, written by libwebp compiled into the page's second
  // script, holds fli decode's frames and the pictures' times of fli
  // decode --webp, as Pillow reads both: the demo's FLI at 1/70 s ticks,
  // and an Animator Pro cel of its own size whose pace is in ms.
  async TheSavedWebpHoldsTheFramesAndTimesOfFliDecode(browser, server) {
    const dir = tempDir('mode13-fli-webp-');
    const cel = path.join(samples || 'flic-samples', 'Pro_LOGO.CEL');
    const files = [orbit(), ...(fs.existsSync(cel) ? [cel] : [])];
    if (files.length === 1) console.log(`no ${cel}: the WebP of orbit.fli only`);
    const page = await openFli(browser, `${server.url}/fli.html`);
    for (const file of files) {
      await pick(page, [file]);
      await page.keyboard.press(' ');
      const before = await status(page);
      await catchSave(page);
      await page.click('#webp');
      const webp = await saved(page);
      assert.equal(webp.name, `${path.basename(file).replace(/\.[^.]*$/, '')}.webp`);
      assert.equal(webp.bytes.subarray(8, 12).toString('latin1'), 'WEBP');
      fs.writeFileSync(path.join(dir, 'page.webp'), webp.bytes);
      execFileSync(fli, ['decode', file, '--webp', path.join(dir, 'fli.webp')]);
      const ours = pillowWebp(path.join(dir, 'page.webp'));
      const theirs = pillowWebp(path.join(dir, 'fli.webp'));
      assert.equal(ours.durations.length, before.frames, `${file}: every frame the file holds`);
      assert.deepEqual(ours.durations, theirs.durations, `${file}: the times of fli decode --webp`);
      if (before.frames > 1) assert.equal(ours.loop, 0, 'looping for ever');
      const want = recordsRgba(execFileSync(fli, ['decode', file, '--count', String(before.frames), '-o', '-'],
                                            { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] }),
                               ours.size[0] * ours.size[1]);
      assert.equal(ours.rgba.length, want.length, `${file}: pictures of ${ours.size.join(' x ')}`);
      const size = ours.size[0] * ours.size[1] * 4;
      for (let at = 0; at < want.length; at += size)
        assert.ok(ours.rgba.subarray(at, at + size).equals(want.subarray(at, at + size)),
                  `${file}: frame ${at / size + 1} as fli decode`);
      assert.ok(ours.rgba.equals(theirs.rgba), `${file}: the pictures of fli decode --webp`);
      assert.deepEqual(await status(page), before, 'the page shows what it showed before the save');
    }
    fs.rmSync(dir, { recursive: true });
    return page;
  },

  // Without its script (fli-webp.js) Save WebP says so on the line and the
  // page plays on; without fli.js the page's frame says that. Only those
  // files' own load errors reach the console.
  async AMissingScriptIsNamedOnThePage(browser) {
    const page = await openPage(browser);
    for (const missing of ['fli-webp.js', 'fli.js']) {
      const folder = await openWithout(page, missing, 'fli.html');
      let want = `${missing} could not be loaded`;
      if (missing === 'fli-webp.js') {
        await until(page, () => typeof window.fliStatus === 'function', null, 'the page');
        await pick(page, [orbit()]);
        await page.click('#webp');
        want = `fli: orbit.fli: ${want}`;
      }
      await until(page, (l) => document.getElementById('line').textContent === l, want, `the line ${want}`);
      if (missing === 'fli-webp.js') {
        const at = (await status(page)).frame;
        await until(page, (n) => window.fliStatus().frame !== n, at, 'play going on after the failed save');
      }
      assert.deepEqual(problemsBeyond(page, missing), [], `no other problem without ${missing}`);
      fs.rmSync(folder, { recursive: true });
    }
    return null;
  },

  // A damaged file plays as fli plays it, with fli info's one line; a file
  // that fli play refuses gets fli play's line, and nothing plays.
  async DamagedAndForeignFilesGetTheLinesOfFli(browser) {
    const dir = tempDir('mode13-fli-damaged-');
    const cut = path.join(dir, 'cut.fli');
    fs.writeFileSync(cut, fs.readFileSync(orbit()).subarray(0, 400000));
    const notes = path.join(dir, 'notes.txt');
    fs.writeFileSync(notes, 'not an animation\n');
    const sprite = path.join(paths.data, 'plane0.cel');
    const page = await openFli(browser);
    await pick(page, [cut]);
    const info = native(['info'], cut);
    assert.equal(info.status, 1, 'fli info finds the fault');
    const line = info.stderr.replace(/\n$/, '');
    await until(page, (l) => window.fliStatus().line === l, line, `the line ${line}`);
    assert.equal((await status(page)).playable, true);
    // It plays on past the cut, back to its start, as fli decode does.
    const frames = nativeFrames(cut, 200);
    await page.keyboard.press(' ');
    await page.evaluate(() => {
      const s = document.getElementById('scrub');
      s.value = '200';
      s.dispatchEvent(new Event('input'));
    });
    assert.equal(differingPixels(await shownPixels(page), frames[199]), 0, 'frame 200 in play order as fli decode');
    for (const file of [notes, sprite]) {
      const play = native(['play'], file);
      assert.equal(play.status, 1, `fli play refuses ${file}`);
      await pick(page, [file]);
      const s = await status(page);
      assert.equal(s.playable, false);
      assert.equal(s.line, play.stderr.replace(/\n$/, ''));
      assert.equal(await page.evaluate(() => document.getElementById('screen').hidden), true);
    }
    fs.rmSync(dir, { recursive: true });
    return page;
  },

  // Animator Pro's cels are FLC files of their own size: played, square
  // pixels, their info as fli's.
  async AnAnimatorProCelPlaysAtItsOwnSize(browser) {
    const cel = path.join(samples || 'flic-samples', 'Pro_LOGO.CEL');
    if (!fs.existsSync(cel)) {
      console.log(`skipped: no ${cel}`);
      return null;
    }
    const info = native(['info'], cel);
    const [, w, h] = info.stdout.match(/width (\d+) height (\d+)/);
    const page = await openFli(browser);
    await pick(page, [cel]);
    const s = await status(page);
    assert.equal(s.playable, true);
    const box = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      return [c.width, c.height, r.width / r.height];
    });
    assert.deepEqual(box.slice(0, 2), [Number(w), Number(h)]);
    assert.ok(Math.abs(box[2] - w / h) < 0.02, `square pixels (${box[2]})`);
    await until(page, (n) => document.getElementById('info').textContent.length >= n, info.stdout.length - 1, 'the info');
    assert.equal(await page.evaluate(() => document.getElementById('info').textContent), info.stdout.replace(/\n$/, ''));
    // Its GIF too is fli decode's, in its own 8-bit palette.
    const dir = tempDir('mode13-fli-cel-');
    await catchSave(page);
    await page.click('#gif');
    fs.writeFileSync(path.join(dir, 'page.gif'), (await saved(page)).bytes);
    execFileSync(fli, ['decode', cel, '--gif', path.join(dir, 'fli.gif')]);
    const ours = ffmpegFrames(path.join(dir, 'page.gif'));
    assert.ok(ours.length > 0 && ours.equals(ffmpegFrames(path.join(dir, 'fli.gif'))), 'the same frames as fli decode --gif');
    fs.rmSync(dir, { recursive: true });
    return page;
  },
};

runSuite(tests).catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
