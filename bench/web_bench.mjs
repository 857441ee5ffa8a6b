// The web pages against the native programs and their goals, measured in
// one run in Debian's Chromium:
//   node bench/web_bench.mjs [--build DIR]
// - the pages' weight: the demo's program and page script (its data come in
//   scripts of their own) and fli.html's (goal < 200 KB; its WebP writer,
//   a script fetched only when a WebP is saved, apart);
// - navigation start to the demo's first picture from a local server, and
//   with the network throttled to 10 Mb/s and 40 ms (goal < 1.5 s), with the
//   moment the loading line is painted after the HTML has arrived (goal
//   < 100 ms);
// - a dropped 3 MB file (earth.fli) to its first picture on fli.html (goal
//   < 100 ms);
// - a pass in the browser against a native pass, two ways: the scripted run
//   (?record=N&ms=10, the same passes and records as mode13-record's) and the
//   unthrottled page (?rate=0, the page's clock), each set against
//   mode13-record or mode13_bench doing the same passes (goal >= 0.5).
// Every goal is reported met or not; an unmet one makes the exit status 1
// once all have run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { close, launch, openPage, paths, serve, tempDir } from '../tests/web/support.mjs';

const build = path.resolve(process.argv[process.argv.indexOf('--build') + 1] || 'build');
if (process.argv.indexOf('--build') < 0) process.argv.push('--build', 'build');
paths.page = path.join(build, 'web');
paths.bin = path.join(build, 'bin');
paths.data = path.join(build, 'data');
const kScriptedPasses = 3000;
let unmet = 0;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function goal(met, text) {
  if (!met) unmet++;
  console.log(`${text} ${met ? '(goal met)' : '(GOAL NOT MET)'}`);
}

// Milliseconds of one mode13-record run.
function recordMs(passes, msPerPass) {
  const t = process.hrtime.bigint();
  execFileSync(path.join(paths.bin, 'mode13-record'), ['--data', paths.data, '--passes', String(passes),
    '--ms-per-pass', String(msPerPass), '-o', '/dev/null']);
  return Number(process.hrtime.bigint() - t) / 1e6;
}

// A native pass: the time of N passes less that of start-up and shutdown
// alone, the two runs alternated, median of three.
function nativePassMs(passes, msPerPass) {
  const full = [];
  const none = [];
  for (let i = 0; i < 3; i++) {
    full.push(recordMs(passes, msPerPass));
    none.push(recordMs(0, msPerPass));
  }
  return (median(full) - median(none)) / passes;
}

// Milliseconds of one pass of BM_Pass in mode13_bench (which reports its
// ratio to BM_TwoCopies, so both run).
function benchPassMs() {
  const out = path.join(tempDir('mode13-bench-'), 'out.json');
  execFileSync(path.join(paths.bin, 'mode13_bench'),
               ['--benchmark_filter=^(BM_Pass|BM_TwoCopies)$', `--benchmark_out=${out}`, '--benchmark_out_format=json',
                '--benchmark_min_time=1'], { cwd: paths.data, stdio: 'ignore' });
  const b = JSON.parse(fs.readFileSync(out, 'utf8')).benchmarks.find((x) => x.name === 'BM_Pass');
  fs.rmSync(path.dirname(out), { recursive: true });
  const scale = { ns: 1e-6, us: 1e-3, ms: 1 }[b.time_unit];
  return b.real_time * scale;
}

function kb(file) { return fs.statSync(path.join(paths.page, file)).size / 1024; }

function weight() {
  const demo = kb('mode13.js');
  const fli = kb('fli.js') + kb('fli.html');
  console.log(`demo page: mode13.js ${demo.toFixed(1)} KB (program and page script), data scripts ` +
              `${kb('mode13-start.js').toFixed(0)} KB + ${kb('mode13-earth.js').toFixed(0)} KB`);
  goal(fli < 200, `fli.html with fli.js: ${fli.toFixed(1)} KB (goal < 200 KB)`);
  if (fs.existsSync(path.join(paths.page, 'fli-webp.js')))
    console.log(`fli.html's WebP writer, fetched only when a WebP is saved: fli-webp.js ${kb('fli-webp.js').toFixed(1)} KB`);
}

// Navigation start to the first picture, and when the loading line was
// painted after the HTML arrived, five first visits. Throttled, a visit
// whose mode13-start.js came faster than 10 Mb/s allows (Chromium now and
// then starts throttling late) is measured again.
async function firstPicture(browser, server, throttled) {
  const times = [];
  const painted = [];
  const least = fs.statSync(path.join(paths.page, 'mode13-start.js')).size / 1.25e6 * 1000;
  for (let tries = 0; times.length < 5 && tries < 15; tries++) {
    // A context of its own each time: a first visit, without the cache or
    // the service worker an earlier one left (whose requests the page's
    // throttling would not slow).
    const context = await browser.createBrowserContext();
    const page = await openPage(context);
    await page.setCacheEnabled(false);
    if (throttled) await page.emulateNetworkConditions({ download: 1.25e6, upload: 1.25e6, latency: 40 });
    await page.goto(`${server.url}/mode13.html`, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.mode13FirstPicture !== null, { timeout: 30000 });
    const m = await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const html = performance.getEntriesByType('navigation')[0];
      const start = performance.getEntriesByType('resource').find((r) => r.name.endsWith('/mode13-start.js'));
      return { first: window.mode13FirstPicture, painted: paint ? paint.startTime - html.responseEnd : NaN,
               start: start ? start.responseEnd - start.startTime : 0 };
    });
    await context.close();
    if (throttled && m.start < 0.9 * least) continue;
    times.push(m.first);
    painted.push(m.painted);
  }
  return { times, painted };
}

// A real drop of earth.fli (3.3 MB) on fli.html, to its first picture.
async function fliDrop(browser, server) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const page = await openPage(browser);
    await page.goto(`${server.url}/fli.html`);
    await page.waitForFunction(() => typeof window.fliStatus === 'function');
    const session = await page.createCDPSession();
    const data = { items: [], files: [path.join(paths.data, 'earth.fli')], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop'])
      await session.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data });
    await page.waitForFunction(() => window.fliFirstPicture !== null, { timeout: 20000 });
    times.push(await page.evaluate(() => window.fliFirstPicture - window.fliOpened));
    await page.close();
  }
  return times;
}

async function pageRun(browser, server, query, done, reader) {
  const page = await openPage(browser);
  if (reader) await page.evaluateOnNewDocument(reader);
  await page.goto(`${server.url}/mode13.html${query}`);
  await page.waitForFunction(done, { timeout: 60000, polling: 100 });
  const r = await page.evaluate(() => ({ passes: window.mode13Passes, busy: window.mode13Busy,
                                         elapsed: performance.now() - window.mode13FirstPicture }));
  await page.close();
  return r;
}

const list = (xs) => xs.map((t) => t.toFixed(0)).join(', ');

async function main() {
  const server = await serve(paths.page);
  const browser = await launch();
  try {
    weight();
    const local = await firstPicture(browser, server, false);
    goal(median(local.times) < 300, `navigation start to the first picture, local server: median ` +
         `${median(local.times).toFixed(0)} ms of ${list(local.times)} (goal < 300 ms)`);
    const slow = await firstPicture(browser, server, true);

    goal(median(slow.times) < 1500, `the same at 10 Mb/s and 40 ms: median ${median(slow.times).toFixed(0)} ms ` +
         `of ${list(slow.times)} (goal < 1500 ms)`);
    goal(median(slow.painted) < 100, `the loading line painted after the HTML arrived: median ` +
         `${median(slow.painted).toFixed(0)} ms of ${list(slow.painted)} (goal < 100 ms)`);
    const drop = await fliDrop(browser, server);
    goal(median(drop) < 100, `fli.html, earth.fli (3.3 MB) dropped to its first picture: median ` +
         `${median(drop).toFixed(0)} ms of ${list(drop)} (goal < 100 ms)`);

    // Read as they come and let go, as mode13-record writes them to
    // /dev/null; then kept in the page's one block, for comparison.
    // Each measured five times, the browser's and the native runs taking
    // turns (the machine's speed moves from one minute to the next).
    // Beside it, the passes from 3000 to 6000 alone on both sides (the
    // difference of two run lengths), which leaves out the page's first
    // passes, dearer than later ones (most likely run before the browser's
    // optimising compiler has taken over the program's code).
    const natives = [];
    const reads = [];
    const keeps = [];
    const nativeLater = [];
    const readLater = [];
    const reader = () => { window.mode13OnRecords = () => {}; };
    for (let i = 0; i < 5; i++) {
      natives.push(nativePassMs(kScriptedPasses, 10));
      const read = await pageRun(browser, server, `?record=${kScriptedPasses}&ms=10`,
                                 () => document.title === 'recorded', reader);
      reads.push(read.busy / read.passes);
      nativeLater.push((recordMs(2 * kScriptedPasses, 10) - recordMs(kScriptedPasses, 10)) / kScriptedPasses);
      const twice = await pageRun(browser, server, `?record=${2 * kScriptedPasses}&ms=10`,
                                  () => document.title === 'recorded', reader);
      readLater.push((twice.busy - read.busy) / kScriptedPasses);
      const kept = await pageRun(browser, server, `?record=${kScriptedPasses}&ms=10`,
                                 () => document.title === 'recorded');
      keeps.push(kept.busy / kept.passes);
    }
    const nativeScripted = median(natives);
    const readMs = median(reads);
    const keptMs = median(keeps);
    goal(nativeScripted / readMs >= 0.5,
         `scripted pass (10 ms a pass), records read as they come: browser ${(readMs * 1000).toFixed(1)} us, ` +
         `native (mode13-record -o /dev/null) ${(nativeScripted * 1000).toFixed(1)} us, browser speed / native ` +
         `${(nativeScripted / readMs).toFixed(2)} (goal >= 0.5)`);
    const later = median(nativeLater) / median(readLater);
    console.log(`the same, passes ${kScriptedPasses} to ${2 * kScriptedPasses} alone: browser ` +
                `${(median(readLater) * 1000).toFixed(1)} us, native ${(median(nativeLater) * 1000).toFixed(1)} us, ` +
                `browser speed / native ${later.toFixed(2)}`);
    console.log(`scripted pass, records kept in the page's block: browser ${(keptMs * 1000).toFixed(1)} us, ` +
                `browser speed / native ${(nativeScripted / keptMs).toFixed(2)}`);

    // Nearly no pass of the unthrottled page has a frame due (the clock moves
    // a few hundredths of a millisecond a pass), so its native counterpart
    // is the pass benchmark in which no frame falls due.
    const free = await pageRun(browser, server, '?rate=0', () => performance.now() - window.mode13FirstPicture > 3000);
    const browserFree = free.busy / free.passes;
    const nativeFree = benchPassMs();
    goal(nativeFree / browserFree >= 0.5,
         `unthrottled pass (?rate=0, ${(free.passes / free.elapsed * 1000).toFixed(0)} passes a second): ` +
         `browser ${(browserFree * 1000).toFixed(1)} us, native (mode13_bench BM_Pass) ${(nativeFree * 1000).toFixed(1)} us, ` +
         `browser speed / native ${(nativeFree / browserFree).toFixed(2)} (goal >= 0.5)`);
  } finally {
    await close(browser);
    server.close();
  }
  if (unmet) process.exit(1);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
