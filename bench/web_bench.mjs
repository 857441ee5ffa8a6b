// The web page against the native program, measured in one run:
//   node bench/web_bench.mjs [--build DIR]
// - a pass in the browser against a native pass, two ways: the scripted run
//   (?record=N&ms=10, the same passes and records as mode13-record's) and the
//   unthrottled page (?rate=0, the page's clock), each set against
//   mode13-record doing the same passes at the same clock rate;
// - navigation start to the first picture on the canvas, from a local server;
// - the page's weight beyond its data: JavaScript and WebAssembly, uncompressed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { close, launch, openPage, paths, serve, tempDir } from '../tests/web/support.mjs';

const build = path.resolve(process.argv[process.argv.indexOf('--build') + 1] || 'build');
if (process.argv.indexOf('--build') < 0) process.argv.push('--build', 'build');
paths.page = path.join(build, 'web');
paths.bin = path.join(build, 'bin');
paths.data = path.join(build, 'data');
const kFiles = ['earth.fli', 'orbit.fli', 'plane0.cel', 'plane1.cel', 'plane2.cel', 'terra.dat'];
const kScriptedPasses = 3000;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Milliseconds of one mode13-record run, median of five.
function recordMs(passes, msPerPass) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const t = process.hrtime.bigint();
    execFileSync(path.join(paths.bin, 'mode13-record'), ['--data', paths.data, '--passes', String(passes),
      '--ms-per-pass', String(msPerPass), '-o', '/dev/null']);
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  return median(times);
}

// A native pass: the time of N passes less that of start-up and shutdown alone.
function nativePassMs(passes, msPerPass) {
  return (recordMs(passes, msPerPass) - recordMs(0, msPerPass)) / passes;
}

// Milliseconds of one pass of a Google Benchmark in mode13_bench.
function benchPassMs(name) {
  const out = path.join(tempDir('mode13-bench-'), 'out.json');
  execFileSync(path.join(paths.bin, 'mode13_bench'),
               [`--benchmark_filter=^${name}$`, `--benchmark_out=${out}`, '--benchmark_out_format=json',
                '--benchmark_min_time=1'], { cwd: paths.data, stdio: 'ignore' });
  const b = JSON.parse(fs.readFileSync(out, 'utf8')).benchmarks[0];
  fs.rmSync(path.dirname(out), { recursive: true });
  const scale = { ns: 1e-6, us: 1e-3, ms: 1 }[b.time_unit];
  return b.real_time * scale;
}

function weight() {
  const script = fs.readFileSync(path.join(paths.page, 'mode13.js'), 'latin1');
  const m = script.match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/);
  const wasm = Buffer.from(m[1], 'base64').length;
  const js = script.length - m[0].length;
  const data = kFiles.reduce((n, f) => n + fs.statSync(path.join(paths.data, f)).size, 0);
  return { js, wasm, data, beyond: js + wasm - data, file: script.length };
}

async function firstPicture(browser, server) {
  const times = [];
  for (let i = 0; i < 7; i++) {
    const page = await openPage(browser);
    await page.setCacheEnabled(false);
    await page.goto(`${server.url}/mode13.html`);
    await page.waitForFunction(() => window.mode13FirstPicture !== null, { timeout: 20000 });
    times.push(await page.evaluate(() => window.mode13FirstPicture));
    await page.close();
  }
  return times;
}

async function pageRun(browser, server, query, done) {
  const page = await openPage(browser);
  await page.goto(`${server.url}/mode13.html${query}`);
  await page.waitForFunction(done, { timeout: 60000, polling: 100 });
  const r = await page.evaluate(() => ({ passes: window.mode13Passes, busy: window.mode13Busy,
                                         elapsed: performance.now() - window.mode13FirstPicture }));
  await page.close();
  return r;
}

async function main() {
  const server = await serve(paths.page);
  const browser = await launch();
  try {
    const w = weight();
    console.log(`page weight beyond the data: ${(w.beyond / 1024).toFixed(1)} KB (JavaScript ${(w.js / 1024).toFixed(1)} KB + ` +
                `WebAssembly ${(w.wasm / 1024).toFixed(1)} KB - data ${(w.data / 1024).toFixed(1)} KB; ` +
                `mode13.js is ${(w.file / 1024).toFixed(1)} KB with the WebAssembly in base64) (goal < 200 KB)`);
    const first = await firstPicture(browser, server);
    console.log(`navigation start to the first picture: median ${median(first).toFixed(0)} ms ` +
                `of ${first.map((t) => t.toFixed(0)).join(', ')} (goal < 300 ms)`);

    const scripted = await pageRun(browser, server, `?record=${kScriptedPasses}&ms=10`,
                                   () => document.title === 'recorded');
    const browserScripted = scripted.busy / scripted.passes;
    const nativeScripted = nativePassMs(kScriptedPasses, 10);
    // The page keeps every record in memory, mode13-record writes them out.
    console.log(`scripted pass (records kept, 10 ms a pass): browser ${(browserScripted * 1000).toFixed(1)} us, ` +
                `native ${(nativeScripted * 1000).toFixed(1)} us, browser speed / native ${(nativeScripted / browserScripted).toFixed(2)} (goal >= 0.5)`);

    // Nearly no pass of the unthrottled page has a frame due (the clock moves
    // a few hundredths of a millisecond a pass), so its native counterpart
    // is the pass benchmark in which no frame falls due.
    const free = await pageRun(browser, server, '?rate=0', () => performance.now() - window.mode13FirstPicture > 3000);
    const browserFree = free.busy / free.passes;
    const nativeFree = benchPassMs('BM_Pass');
    console.log(`unthrottled pass (?rate=0, ${(free.passes / free.elapsed * 1000).toFixed(0)} passes a second): ` +
                `browser ${(browserFree * 1000).toFixed(1)} us, native (mode13_bench BM_Pass) ${(nativeFree * 1000).toFixed(1)} us, ` +
                `browser speed / native ${(nativeFree / browserFree).toFixed(2)} (goal >= 0.5)`);
  } finally {
    await close(browser);
    server.close();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
