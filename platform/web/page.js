// The page around the demo: starts a run, calls it once per display refresh,
// draws its picture on the canvas, hands it the keyboard, and shows how the
// run ended. Each run is a fresh instance of the program, as running it again
// from the DOS prompt was. Appended to the compiled program (createMode13).
(() => {
  'use strict';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const picture = context.createImageData(320, 200);
  const stage = document.getElementById('stage');
  const text = document.getElementById('text');
  const ended = document.getElementById('ended');
  const again = document.getElementById('again');
  const full = document.getElementById('full');
  const kPictureBytes = 320 * 200 * 4;
  const kRecordBytes = 64000 + 1024;

  let demo = null;      // the running instance, or null
  let lastLine = '';    // the program's last line of output
  let scheduled = 0;    // the pending animation frame

  // What the test suite and the benchmark read.
  window.mode13Passes = 0;
  window.mode13FirstPicture = null;  // page clock at the first picture drawn
  window.mode13Busy = 0;             // milliseconds spent in the program's passes
  window.mode13Status = () => demo && {
    selected: demo.UTF8ToString(demo._web_selected()),
    playing: demo.UTF8ToString(demo._web_playing()),
    frame: demo._web_frame(),
    lastKey: demo._web_last_key(),
    passes: demo._web_passes(),
  };

  function show(state, line) {
    canvas.hidden = state !== 'picture';
    ended.hidden = state !== 'ended';
    text.hidden = state !== 'fatal';
    text.textContent = line || '';
    document.body.dataset.state = state;
  }

  function draw(bytes) {
    picture.data.set(bytes);
    context.putImageData(picture, 0, 0);
    if (window.mode13FirstPicture === null) window.mode13FirstPicture = performance.now();
  }

  function drawDemo() {
    const at = demo._web_picture();
    draw(demo.HEAPU8.subarray(at, at + kPictureBytes));
  }

  // A record's indices through its palette (blue, green, red, 255).
  function drawRecord(record) {
    const rgba = new Uint8Array(kPictureBytes);
    const palette = record.subarray(64000);
    for (let i = 0; i < 64000; i++) {
      const e = record[i] * 4;
      rgba[i * 4] = palette[e + 2];
      rgba[i * 4 + 1] = palette[e + 1];
      rgba[i * 4 + 2] = palette[e];
      rgba[i * 4 + 3] = 255;
    }
    draw(rgba);
  }

  // The program's exit: the line it printed, as the DOS text screen kept it.
  function exited(code) {
    if (demo === null) return;
    demo = null;
    cancelAnimationFrame(scheduled);
    if (code !== 0) show('fatal', lastLine);
  }

  // Calls into the program; its exit arrives as an exception, which ends here.
  function guarded(call) {
    try {
      return call();
    } catch (e) {
      if (e && e.name === 'ExitStatus') {
        exited(e.status);
        return undefined;
      }
      throw e;
    }
  }

  function finish() {
    demo = null;
    show('ended');
    again.focus();
  }

  function tick(now) {
    if (demo === null) return;
    const start = performance.now();
    const going = guarded(() => demo._web_tick(now));
    window.mode13Busy += performance.now() - start;
    if (demo === null) return;
    window.mode13Passes = demo._web_passes();
    if (going === 0) return finish();
    drawDemo();
    scheduled = requestAnimationFrame(tick);
  }

  function scriptedTick() {
    if (demo === null) return;
    const start = performance.now();
    const going = guarded(() => demo._web_tick(start));
    window.mode13Busy += performance.now() - start;
    if (demo === null) return;
    window.mode13Passes = demo._web_passes();
    if (going !== 0) return void setTimeout(scriptedTick, 0);
    const at = demo._web_records();
    const record = demo.HEAPU8.slice(at, at + demo._web_records_size());
    demo = null;
    if (record.length >= kRecordBytes) drawRecord(record.subarray(record.length - kRecordBytes));
    show('picture');
    window.mode13Record = record;
    document.title = 'recorded';
  }

  // The address's words, handed over one by one; a bad one is the one line.
  function configure(instance) {
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (!instance.ccall('web_option', 'number', ['string', 'string'], [name, value])) {
        show('fatal', `?${name}=${value} is not a valid ${name}`);
        return false;
      }
    }
    return true;
  }

  async function run() {
    show('text');
    lastLine = '';
    window.mode13FirstPicture = null;
    window.mode13Busy = 0;
    const instance = await createMode13({
      print: (line) => { lastLine = line; },
      printErr: (line) => { lastLine = line; },
      onExit: (code) => exited(code),
      mode13Mode: (mode) => show(mode === 0x13 ? 'picture' : 'text'),
    });
    if (!configure(instance)) return;
    demo = instance;
    guarded(() => demo._web_start(performance.now()));
    if (demo === null) return;
    if (demo._web_scripted()) return scriptedTick();
    // The first pass at once, rather than at the next refresh.
    tick(performance.now());
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) return void document.exitFullscreen();
    if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // The modifier bits of platform/web/keys.h.
  const kMods = (e) => (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                       (e.metaKey ? 8 : 0) | (e.getModifierState('AltGraph') ? 16 : 0);

  window.addEventListener('keydown', (e) => {
    // Escape in full screen only leaves full screen; a second one ends the demo.
    if (e.code === 'Escape' && document.fullscreenElement) {
      e.preventDefault();
      document.exitFullscreen();
      return;
    }
    if (demo === null) return;
    const answer = demo.ccall('web_key', 'number', ['string', 'string', 'number'],
                              [e.code, e.key, kMods(e)]);
    if (answer & 1) e.preventDefault();
    if ((answer & 2) && !e.repeat) toggleFullScreen();
  });
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (demo !== null) demo._web_tap();
  });
  document.addEventListener('visibilitychange', () => {
    if (demo === null || demo._web_scripted()) return;
    if (document.hidden) return void cancelAnimationFrame(scheduled);
    demo._web_resume(performance.now());
    scheduled = requestAnimationFrame(tick);
  });
  full.addEventListener('click', () => { full.blur(); toggleFullScreen(); });
  again.addEventListener('click', () => { again.blur(); run(); });
  run();
})();
