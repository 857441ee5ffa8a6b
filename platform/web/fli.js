// fli.html's own script, appended to its program (createFliPlay): files
// dropped or picked are played one at a time, each at its own pace through
// its ring frame, with fli play's keys; the panel holds `fli info`'s text,
// the footer the frame, a bar to scrub, the saves and the file's one line.
(() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const stage = $('stage');
  const scrub = $('scrub');
  const line = $('line');

  let fli = null;        // the program, once compiled
  let files = [];        // { name, bytes } in the order given
  let index = 0;
  let playable = false;  // the shown file is one the reader plays
  let paused = false;
  let lastFrameMs = 0;
  let picture = null;
  let printed = [];      // what fli info writes, line by line
  let faultLine = '';    // the one line of a fault
  let saving = false;    // a WebP is being written: play and keys wait
  let webp = null;       // the promise of the WebP writer, once asked for

  // What the tests read.
  window.fliStatus = () => ({
    file: files.length ? files[index].name : null, index, files: files.length, playable, paused,
    frame: playable ? fli._fp_frame() : 0, frames: playable ? fli._fp_frames() : 0,
    line: line.textContent,
  });
  window.fliFirstPicture = null;  // page clock when a file's first picture was drawn
  window.fliOpened = null;        // page clock of the drop or pick that gave the files

  // Calls f with the name in a block of the program's memory and its length.
  function withName(name, f) {
    const bytes = new TextEncoder().encode(name);
    const at = fli._fp_room(bytes.length);
    fli.HEAPU8.set(bytes, at);
    try {
      return f(at, bytes.length);
    } finally {
      fli._fp_free(at);
    }
  }

  function draw() {
    const w = fli._fp_width();
    const h = fli._fp_height();
    const at = fli._fp_rgba();
    picture.data.set(fli.HEAPU8.subarray(at, at + w * h * 4));
    context.putImageData(picture, 0, 0);
    const frame = fli._fp_frame();
    const frames = fli._fp_frames();
    scrub.value = String(frame);
    $('counter').textContent = `frame ${frame} of ${frames + 1}${frame === frames + 1 ? ' (ring)' : ''}` +
      (files.length > 1 ? ` · file ${index + 1} of ${files.length}` : '') + (paused ? ' · paused' : '');
  }

  // The picture's box: 320 x 200 at 4:3, other sizes with square pixels.
  function size(w, h) {
    canvas.width = w;
    canvas.height = h;
    picture = context.createImageData(w, h);
    canvas.style.aspectRatio = w === 320 && h === 200 ? '4 / 3' : `${w} / ${h}`;
    canvas.style.width = `min(100cqw, 100cqh * ${w === 320 && h === 200 ? 4 / 3 : w / h})`;
  }

  function info() {
    printed = [];
    faultLine = '';
    fli._fp_info();
    $('info').textContent = printed.join('\n');
    if (faultLine) line.textContent = faultLine;
  }

  // Loads file i into the program: whether it plays.
  function load(i) {
    index = (i + files.length) % files.length;
    const f = files[index];
    const at = fli._fp_room(f.bytes.length);
    fli.HEAPU8.set(f.bytes, at);
    // A name of the page's own for the program's file system: the file's,
    // without anything a path would read as a folder.
    const name = f.name.replace(/[/\\]/g, '_') || 'file';
    playable = withName(name, (n, nl) => fli._fp_load(n, nl, at, f.bytes.length)) === 1;
    return playable;
  }

  // The file `step` places on from the current one, passing over those that
  // do not play (their lines shown), as fli play does; when none plays, the
  // one it came to first, with its line.
  function move(step) {
    const skipped = [];
    const first = index + step;
    for (let tries = 0; tries < files.length; tries++) {
      if (load(first + tries * (step < 0 ? -1 : 1))) break;
      skipped.push(fli.UTF8ToString(fli._fp_line()));
    }
    if (!playable) load(first);
    show(playable ? skipped.join(' · ') : skipped[0]);
  }

  function show(skipped) {
    const f = files[index];
    line.textContent = skipped || '';
    for (const b of [scrub, $('gif'), $('webp'), $('png')]) b.disabled = !playable;
    canvas.hidden = !playable;
    $('drop').hidden = playable;
    document.title = `fli play: ${f.name}`;
    if (playable) {
      size(fli._fp_width(), fli._fp_height());
      scrub.max = String(fli._fp_frames() + 1);
      lastFrameMs = performance.now();
      draw();
      window.fliFirstPicture = performance.now();
    } else {
      $('drop').textContent = 'Not a file fli plays.';
      $('counter').textContent = files.length > 1 ? `file ${index + 1} of ${files.length}` : '';
    }
    // The text of fli info after the first picture is up: a long file's
    // takes longer than its picture.
    $('info').textContent = '';
    setTimeout(() => { if (files[index] === f) info(); }, 0);
  }

  // A frame that cannot be read whole sends play back to the loop's start,
  // as in fli play; the file's one line says why.
  function step() {
    if (fli._fp_next() === 0 && !line.textContent)
      line.textContent = `fli: ${files[index].name}: a frame could not be read whole; play goes back to the loop's start`;
  }

  // The next frame once more than the file's delay has passed since the
  // last; with several files, after the ring frame's time the next file.
  function tick(now) {
    requestAnimationFrame(tick);
    if (!playable || paused || saving || now - lastFrameMs <= fli._fp_delay_ms()) return;
    if (files.length > 1 && fli._fp_frame() === fli._fp_frames() + 1) return move(1);
    step();
    lastFrameMs = now;
    draw();
  }

  async function open(list) {
    await ready;
    if (saving) return;
    const got = [];
    for (const f of list) got.push({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
    if (!got.length) return;
    files = got;
    paused = false;
    index = 0;
    move(0);
  }

  function save(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function base(name) { return name.replace(/\.[^.]*$/, ''); }

  function saveGif() {
    if (!playable || saving) return;
    if (fli._fp_gif() !== 1) return void (line.textContent = `fli: ${files[index].name}: ${fli.UTF8ToString(fli._fp_line())}`);
    const at = fli._fp_out();
    save(fli.HEAPU8.slice(at, at + fli._fp_out_size()), `${base(files[index].name)}.gif`, 'image/gif');
  }

  // The WebP writer, a script of its own (fli-webp.js, libwebp inside),
  // fetched the first time a WebP is saved.
  function webpWriter() {
    if (!webp) {
      webp = pageScripts.load('fli-webp.js').then(() => createFliWebp());
      webp.catch(() => { webp = null; });
    }
    return webp;
  }

  // The file as fli decode --webp writes it: its frames decoded here and
  // handed to the writer one by one, a few between two looks at the page so
  // that it shows how far the save has come.
  async function saveWebp() {
    if (!playable || saving) return;
    const f = files[index];
    saving = true;
    line.textContent = 'writing the WebP…';
    try {
      const w = await webpWriter();
      const width = fli._fp_width();
      const height = fli._fp_height();
      if (w._fw_open(width, height) !== 1) throw new Error(`no WebP of ${width} x ${height} (libwebp's limit is 16383)`);
      const pixels = w._fw_room(width * height);
      const palette = w._fw_room(768);
      const count = fli._fp_save_begin();
      const transparent = fli._fp_transparent();
      let ok = true;
      try {
        for (let n = 0; ok && n < count; n++) {
          fli._fp_save_next();
          w.HEAPU8.set(fli.HEAPU8.subarray(fli._fp_pixels(), fli._fp_pixels() + width * height), pixels);
          w.HEAPU8.set(fli.HEAPU8.subarray(fli._fp_palette(), fli._fp_palette() + 768), palette);
          ok = w._fw_add(pixels, palette, transparent, fli._fp_save_at_ms(n)) === 1;
          if (n % 8 === 7) {
            line.textContent = `writing the WebP: frame ${n + 1} of ${count}`;
            await new Promise((r) => setTimeout(r, 0));
          }
        }
        ok = w._fw_close(fli._fp_save_at_ms(count)) === 1 && ok;
      } finally {
        fli._fp_save_end();
        w._fw_free(pixels);
        w._fw_free(palette);
      }
      if (!ok) throw new Error('libwebp could not write it');
      line.textContent = '';
      save(w.HEAPU8.slice(w._fw_out(), w._fw_out() + w._fw_out_size()), `${base(f.name)}.webp`, 'image/webp');
    } catch (e) {
      line.textContent = `fli: ${f.name}: ${e.message}`;
    } finally {
      saving = false;
      lastFrameMs = performance.now();
    }
  }

  // The frame shown, an indexed PNG in its palette.
  function savePng() {
    if (!playable || saving || fli._fp_png() !== 1) return;
    const at = fli._fp_out();
    save(fli.HEAPU8.slice(at, at + fli._fp_out_size()), `${base(files[index].name)}-${fli._fp_frame()}.png`, 'image/png');
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) return void document.exitFullscreen();
    if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  function key(e) {
    if (saving) return;
    if (e.ctrlKey || e.metaKey || e.altKey && e.code !== 'Enter') return;
    if (e.target === scrub && (e.code === 'ArrowLeft' || e.code === 'ArrowRight' || e.code === 'Home')) e.target.blur();
    const k = e.code;
    if (k === 'KeyF' || (k === 'Enter' && e.altKey)) {
      if (!e.repeat) toggleFullScreen();
    } else if (k === 'KeyN' || k === 'KeyP') {
      if (files.length) move(k === 'KeyN' ? 1 : -1);
    } else if (!playable) {
      return;
    } else if (k === 'Space') {
      paused = !paused;
      lastFrameMs = performance.now();
      draw();
    } else if (k === 'ArrowRight') {
      if (paused) { step(); draw(); }
    } else if (k === 'ArrowLeft') {
      if (paused) { fli._fp_seek(Math.max(1, fli._fp_frame() - 1)); draw(); }
    } else if (k === 'Home') {
      fli._fp_restart();
      lastFrameMs = performance.now();
      draw();
    } else {
      return;
    }
    e.preventDefault();
  }

  window.addEventListener('keydown', key);
  scrub.addEventListener('input', () => {
    if (saving) return;
    fli._fp_seek(Number(scrub.value));
    lastFrameMs = performance.now();
    draw();
  });
  $('pick').addEventListener('change', (e) => {
    window.fliOpened = e.timeStamp;
    open(Array.from(e.target.files));
  });
  $('gif').addEventListener('click', (e) => { e.target.blur(); saveGif(); });
  $('webp').addEventListener('click', (e) => { e.target.blur(); saveWebp(); });
  $('png').addEventListener('click', (e) => { e.target.blur(); savePng(); });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('over'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('over'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('over');
    window.fliOpened = e.timeStamp;
    open(Array.from(e.dataTransfer.files));
  });

  const ready = Promise.resolve(createFliPlay({
    print: (s) => printed.push(s),
    printErr: (s) => { faultLine = s; },
  })).then((instance) => {
    fli = instance;
    requestAnimationFrame(tick);
  });
})();
