// What the scripts of both pages share, appended to each program before
// its page's own script: running a script beside the page, and the line
// that says one did not arrive (the line the page's frame shows for a
// program that did not).
const pageScripts = (() => {
  'use strict';
  const missingLine = (name) => `${name} could not be loaded`;

  // Runs the script at src (a file beside the page, or a blob's address,
  // named by name in the line); failed() is called if it does not arrive.
  function run(src, failed, name = src) {
    const script = document.createElement('script');
    script.src = src;
    script.onerror = () => failed(missingLine(name));
    document.head.appendChild(script);
    return script;
  }

  // The same as a promise: it settles once the script has run, or fails
  // with an Error whose message is the line.
  function load(src) {
    return new Promise((resolve, reject) => {
      run(src, (line) => reject(new Error(line))).onload = () => resolve();
    });
  }

  return { run, load, missingLine };
})();
