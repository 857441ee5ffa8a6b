// The page's picture for the README: node tests/web/screenshot.mjs BUILD OUT.png
// Pass 100 of a run, as the README's recorded picture, left on the canvas by
// a scripted run of 101 passes, in an 800-pixel-wide Chromium window.
import { close, launch, openPage, serve } from './support.mjs';

const [build, out] = process.argv.slice(2);
const server = await serve(`${build}/web`);
const browser = await launch();
try {
  const page = await openPage(browser);
  await page.setViewport({ width: 800, height: 640 });
  await page.goto(`${server.url}/mode13.html?record=101`);
  await page.waitForFunction(() => document.title === 'recorded');
  await page.screenshot({ path: out });
} finally {
  await close(browser);
  server.close();
}
