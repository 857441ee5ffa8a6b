// The page around the demo: loads the data files, starts a run, calls it
// once per display refresh, draws its picture on the canvas, hands it the
// keyboard and the taps, and shows how the run ended. Each run is a fresh
// instance of the program, as running it again from the DOS prompt was.
// Appended to the compiled program (createMode13).
//
// The data come in two scripts of their own (platform/web/data.js): the
// start's, then earth.fli's behind it, which the first key switches to; keys
// typed before it is in wait for it. A scripted run (?record=) waits for both.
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
  const hint = document.getElementById('hint');
  const kPictureBytes = 320 * 200 * 4;
  const kRecordBytes = 64000 + 1024;
  // The longest word of the address the page reads: the longest a valid
  // one can be is a few dozen characters.
  const kMaxWordChars = 1000;

  let demo = null;      // the running instance, or null
  let lastLine = '';    // the program's last line of output
  let scheduled = 0;    // the pending animation frame
  const { data, whenIn } = mode13Load;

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
    text.hidden = state !== 'fatal' && state !== 'loading';
    text.textContent = line || '';
    document.body.dataset.state = state;
  }

  // A data script that does not arrive: without the first one nothing can
  // start; without earth.fli's, orbit.fli plays on, the keys go through, and
  // the first of them ends the run with the program's own line for the
  // missing file, as on disk.
  let waitsForAll = false;  // a scripted run, which needs every file
  function failed(name, line) {
    if (name === 'earth' && !waitsForAll) {
      hint.textContent = line;
      if (demo !== null) demo._web_hold(0);
      return;
    }
    demo = null;
    cancelAnimationFrame(scheduled);
    show('fatal', line);
  }

  // ---- The run ----------------------------------------------------------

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

  // A scripted run: a batch of passes a call, each record handed over as it
  // is made, in its two parts: the picture's 64000 indices and its 1024
  // palette bytes (the program calls mode13OnRecord with their places in its
  // memory). A caller that set window.mode13OnRecords before the page loaded
  // reads them as they come, (indices, palette), the bytes holding only
  // during the call; otherwise they are copied into one block of the run's
  // size, window.mode13Record at the end. Every record passes through here,
  // so the way from the program to the reader is one function.
  function scripted() {
    const instance = demo;
    const reader = typeof window.mode13OnRecords === 'function' ? window.mode13OnRecords : null;
    let block = null;
    if (!reader) {
      try {
        block = new Uint8Array(instance._web_record_passes() * kRecordBytes);
      } catch (e) {
        demo = null;
        return show('fatal', `the browser gives no room for the records of ${recordWord()} passes`);
      }
    }
    let filled = 0;
    let last = null;            // the last record handed over, while it holds
    const kept = new Uint8Array(kRecordBytes);
    let any = false;
    // The two views of a record, made again only when the program's memory
    // moved or the parts did (they stay put through a run).
    let views = { buffer: null, p: -1, q: -1, pixels: null, palette: null };
    instance.mode13OnRecord = (p, n, q, m) => {
      const heap = instance.HEAPU8;
      if (views.buffer !== heap.buffer || views.p !== p || views.q !== q)
        views = { buffer: heap.buffer, p, q, pixels: heap.subarray(p, p + n), palette: heap.subarray(q, q + m) };
      if (reader) {
        reader(views.pixels, views.palette);
      } else {
        block.set(views.pixels, filled);
        block.set(views.palette, filled + n);
      }
      filled += n + m;
      last = views;
    };
    const step = () => {
      if (demo === null) return;
      const start = performance.now();
      const going = guarded(() => demo._web_tick(start));
      if (last) {
        kept.set(last.pixels);
        kept.set(last.palette, last.pixels.length);
        any = true;
        last = null;
      }
      if (demo === null) return;
      window.mode13Busy += performance.now() - start;
      window.mode13Passes = demo._web_passes();
      if (going !== 0) return void setTimeout(step, 0);
      demo = null;
      if (any) drawRecord(kept);
      show('picture');
      window.mode13Record = reader ? null : filled === block.length ? block : block.subarray(0, filled);
      document.title = 'recorded';
    };
    step();
  }

  function recordWord() {
    return new URLSearchParams(location.search).get('record');
  }

  // Calls f with the text in a block of the program's memory and its length
  // in bytes (the block freed after); no copy on the program's stack.
  function withText(instance, s, f) {
    const bytes = new TextEncoder().encode(s);
    const at = instance._web_room(bytes.length);
    instance.HEAPU8.set(bytes, at);
    try {
      return f(at, bytes.length);
    } finally {
      instance._web_free(at);
    }
  }

  // A word for the line that refuses it: shown as typed, cut when long.
  function shown(s) {
    const safe = s.replace(/\0/g, '%00');
    return safe.length > 40 ? `${safe.slice(0, 40)}…` : safe;
  }

  // The address's words, handed over one by one; a bad one is the one line.
  function configure(instance) {
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name.length + value.length > kMaxWordChars) {
        show('fatal', `?${shown(name)}=${shown(value)} is longer than the ${kMaxWordChars} characters the page reads`);
        return false;
      }
      const line = withText(instance, name, (n, nl) => withText(instance, value, (v, vl) =>
        instance.UTF8ToString(instance._web_option(n, nl, v, vl))));
      if (line !== '') {
        show('fatal', `?${shown(name)}=${shown(value)} ${line}`);
        return false;
      }
    }
    const line = instance.UTF8ToString(instance._web_check());
    if (line !== '') {
      show('fatal', `?key: ${line}`);
      return false;
    }
    return true;
  }

  function serve(instance, name) {
    for (const [file, bytes] of data[name]) {
      const at = instance._web_room(bytes.length);
      instance.HEAPU8.set(bytes, at);
      withText(instance, file, (n, nl) => instance._web_serve(n, nl, at, bytes.length));
    }
  }

  async function run() {
    lastLine = '';
    window.mode13FirstPicture = null;
    window.mode13Busy = 0;
    const instance = await createMode13({
      print: (line) => { lastLine = line; },
      printErr: (line) => { lastLine = line; },
      onExit: (code) => exited(code),
      mode13Mode: (mode) => show(mode === 0x13 ? 'picture' : 'text'),
      mode13OnRecord: () => {},  // a scripted run's own (scripted)
    });
    if (!configure(instance)) return;
    const scriptedRun = instance._web_scripted() !== 0;
    waitsForAll = scriptedRun;
    whenIn(scriptedRun ? 'earth' : 'start', () => whenIn('start', () => {
      if (document.body.dataset.state === 'fatal') return;
      show('text');
      serve(instance, 'start');
      demo = instance;
      const earthIn = !!data.earth;
      if (earthIn) serve(instance, 'earth');
      guarded(() => demo._web_start(performance.now()));
      if (demo === null) return;
      if (scriptedRun) return scripted();
      if (!earthIn && !/could not/.test(hint.textContent)) {
        demo._web_hold(1);
        whenIn('earth', () => {
          if (demo !== instance) return;
          serve(instance, 'earth');
          demo._web_hold(0);
        });
      }
      // The first pass at once, rather than at the next refresh.
      tick(performance.now());
    }));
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
    const answer = withText(demo, e.code, (c, cl) => withText(demo, e.key, (k, kl) =>
      demo._web_key(c, cl, k, kl, kMods(e))));
    if (answer & 1) e.preventDefault();
    if ((answer & 2) && !e.repeat) toggleFullScreen();
  });
  // A tap anywhere but on the bar's buttons is the space bar.
  document.addEventListener('pointerdown', (e) => {
    if (e.target.closest('button')) return;
    if (demo === null) return;
    e.preventDefault();
    demo._web_tap();
  });
  document.addEventListener('visibilitychange', () => {
    if (demo === null || demo._web_scripted()) return;
    if (document.hidden) return void cancelAnimationFrame(scheduled);
    demo._web_resume(performance.now());
    scheduled = requestAnimationFrame(tick);
  });
  full.addEventListener('click', () => { full.blur(); toggleFullScreen(); });
  again.addEventListener('click', () => { again.blur(); run(); });

  // The hint speaks of taps where the device has touch.
  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  hint.dataset.text = touch ? 'a tap switches the animation' : 'any key switches the animation, Esc ends';
  hint.textContent = hint.dataset.text;

  show('loading', 'loading orbit.fli, the planes and the font');
  mode13Load.load('start', (f, got) => {
    if (!data.start && document.body.dataset.state === 'loading')
      text.textContent = mode13Load.line('orbit.fli, the planes and the font', f, got);
  }, (line) => failed('start', line)).then(() => whenIn('start', () => mode13Load.load('earth', (f, got) => {
    if (!data.earth) hint.textContent = mode13Load.line('earth.fli', f, got);
  }, (line) => failed('earth', line))));
  whenIn('earth', () => { hint.textContent = hint.dataset.text; });
  run();
})();
