// What the page's tests share: Debian's Chromium or Firefox ESR driven by
// puppeteer-core (MODE13_BROWSER=firefox for the second, over WebDriver
// BiDi), a static server for build/web, the native programs to compare
// against, and the console of the page, which must stay free of errors and
// warnings.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const kRecordBytes = 64000 + 1024;

// Folders and programs, as the test suite's CMake hands them over.
export const paths = {
  page: process.env.MODE13_WEB_PAGE,             // build/web
  fatalPage: process.env.MODE13_WEB_FATAL_PAGE,  // the page built without plane1.cel
  bin: process.env.MODE13_BIN_DIR,
  data: process.env.MODE13_DATA_DIR,
  chromium: process.env.MODE13_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.MODE13_FIREFOX || '/usr/bin/firefox-esr',
};

export const browserName = process.env.MODE13_BROWSER === 'firefox' ? 'firefox' : 'chromium';

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The browser headless with a profile of its own: Chromium (as root it
// cannot sandbox) or Firefox.
export async function launch() {
  if (browserName === 'firefox') {
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: paths.firefox, headless: true,
                                             defaultViewport: { width: 960, height: 760 } });
    browser.profile = null;
    return browser;
  }
  const profile = tempDir('mode13-chromium-');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: paths.chromium, headless: true, args,
                                           defaultViewport: { width: 960, height: 760 } });
  browser.profile = profile;
  return browser;
}

// Closes the browser and removes its profile.
export async function close(browser) {
  await browser.close();
  if (browser.profile) fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// A page whose console messages of type error or warning, and uncaught
// errors, are kept in page.problems.
export async function openPage(browser) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
      page.problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  return page;
}

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
                 '.webmanifest': 'application/manifest+json' };

// Serves a folder as any static server would, on a free local port, with
// each file's length. options.hold maps a file's name to a promise the
// answer waits for; options.slow to the bytes sent every 20 ms.
export function serve(dir, options = {}) {
  const server = http.createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    const base = path.basename(file);
    if (options.hold && options.hold[base]) await options.hold[base];
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': fs.statSync(file).size, 'Cache-Control': 'no-cache' });
    if (!(options.slow && options.slow[base])) return void fs.createReadStream(file).pipe(res);
    const bytes = fs.readFileSync(file);
    const step = options.slow[base];
    for (let at = 0; at < bytes.length && !res.destroyed; at += step) {
      res.write(bytes.subarray(at, at + step));
      await new Promise((r) => setTimeout(r, 20));
    }
    res.end();
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}`;
      resolve(server);
    });
  });
}

// mode13-record's records for the arguments, as bytes.
export function nativeRecord(args) {
  return execFileSync(path.join(paths.bin, 'mode13-record'),
                      ['--data', paths.data, ...args, '-o', '-'],
                      { maxBuffer: 1 << 30 });
}

// The canvas's RGBA bytes, read in the page and carried out as base64.
export async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    // Copied to a canvas of its own first: reading the page's back would
    // make Chromium warn that it is read often.
    const copy = document.createElement('canvas');
    copy.width = 320;
    copy.height = 200;
    const context = copy.getContext('2d');
    context.drawImage(document.getElementById('screen'), 0, 0);
    const bytes = context.getImageData(0, 0, 320, 200).data;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

// A record's picture through its palette (blue, green, red, 255) as RGBA.
export function recordRgba(record) {
  const out = Buffer.alloc(64000 * 4);
  for (let i = 0; i < 64000; i++) {
    const e = 64000 + record[i] * 4;
    out[i * 4] = record[e + 2];
    out[i * 4 + 1] = record[e + 1];
    out[i * 4 + 2] = record[e];
    out[i * 4 + 3] = 255;
  }
  return out;
}

// Pixels (of 64000) where two RGBA pictures differ.
export function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  return n;
}

export async function status(page) {
  return page.evaluate(() => window.mode13Status());
}

// For the tests of a script that does not arrive: opens the page `html`
// from a copy of build/web without the file `missing`, in a folder of its
// own, the problems seen so far forgotten, and gives that folder; and the
// problems of a page beyond the load errors of that file.
export async function openWithout(page, missing, html) {
  const folder = tempDir('mode13-missing-');
  for (const f of fs.readdirSync(paths.page))
    if (f !== missing) fs.copyFileSync(path.join(paths.page, f), path.join(folder, f));
  page.problems.length = 0;
  await page.goto(pathToFileURL(path.join(folder, html)).href);
  return folder;
}

export function problemsBeyond(page, missing) {
  return page.problems.filter((p) => !p.includes(missing) &&
                              !/ERR_FILE_NOT_FOUND|NS_ERROR_FILE_NOT_FOUND|Loading failed/.test(p));
}

// A wait in the page: until(page, fn, arg, what) runs fn(arg) there, polling
// as given (a number of ms, or 'raf' at each display refresh), until it
// gives a true value, and returns that value; past 20 s it fails, naming
// what it waited for.
export function waiter(polling) {
  return async (page, fn, arg, what) => {
    try {
      const handle = await page.waitForFunction(fn, { timeout: 20000, polling }, arg);
      return handle.jsonValue();
    } catch (e) {
      throw new Error(`waiting for ${what}: ${e.message}`);
    }
  };
}

// A suite's main: node SUITE.mjs NAME runs the test of that name in the
// table (ctest runs each as a test of its own), no NAME lists them. A test
// gets the browser and a server of build/web and gives back the page whose
// console must have stayed clean, or null when it passed over itself. A
// name ending in InChromium needs Chromium's own protocol.
export async function runSuite(tests) {
  const name = process.argv[2];
  if (!name) {
    console.log(Object.keys(tests).join('\n'));
    return;
  }
  if (!tests[name]) throw new Error(`no test ${name}`);
  if (name.endsWith('InChromium') && browserName !== 'chromium') throw new Error(`${name} needs Chromium`);
  const server = await serve(paths.page);
  const browser = await launch();
  try {
    const page = await tests[name](browser, server);
    if (page) assert.deepEqual(page.problems, [], 'the console has no errors or warnings');
  } finally {
    await close(browser);
    server.close();
  }
  console.log(`${name}: passed`);
}
