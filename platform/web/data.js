// The demo page's data, in two scripts of their own: mode13-start.js
// (orbit.fli, the planes and the font: what the first picture needs) and
// mode13-earth.js behind it. Each script calls mode13Data with its files,
// gzipped, in base64. Appended to the compiled program before page.js,
// which starts the loads and waits on them through mode13Load.
const mode13Load = (() => {
  'use strict';
  const kScripts = { start: 'mode13-start.js', earth: 'mode13-earth.js' };
  const data = {};      // name -> [[file, bytes], ...] once a data script is in
  const waiting = {};   // name -> functions to call when it is

  function fromBase64(s) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(s);
    const bin = atob(s);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // What a data script calls when it runs.
  window.mode13Data = async (name, files) => {
    data[name] = await Promise.all(files.map(async ([file, b64]) => [file, await gunzip(fromBase64(b64))]));
    for (const f of waiting[name] || []) f();
    delete waiting[name];
  };

  // Calls f once the data script of this name has run.
  function whenIn(name, f) {
    if (data[name]) return void f();
    (waiting[name] = waiting[name] || []).push(f);
  }

  // Loads the data script of this name. Served over http(s) it comes through
  // fetch, so that the page can tell how much of it is in; from disk, where
  // fetch cannot read a file, as a plain script. progress(fraction or null,
  // bytes) hears of it, failed(line) of a script that does not arrive.
  async function load(name, progress, failed) {
    const src = kScripts[name];
    progress(null, 0);
    if (!/^https?:$/.test(location.protocol)) return void pageScripts.run(src, failed);
    const missing = () => failed(pageScripts.missingLine(src));
    let response;
    try {
      response = await fetch(src);
    } catch (e) {
      return missing();
    }
    if (!response.ok || !response.body) return missing();
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const parts = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
      progress(total ? Math.min(got / total, 1) : null, got);
    }
    pageScripts.run(URL.createObjectURL(new Blob(parts, { type: 'text/javascript' })), failed, src);
  }

  // The line that says how far a load is.
  function line(what, fraction, got) {
    if (fraction === null && got === 0) return `loading ${what}`;
    const amount = fraction === null ? `${Math.round(got / 1024)} KB` : `${Math.floor(fraction * 100)} %`;
    return `loading ${what}: ${amount}`;
  }

  return { data, whenIn, load, line };
})();
