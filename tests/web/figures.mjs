// Figures of the browser build (not a test: nothing here passes or fails on a time):
//   taskset -c 2,3 node --experimental-websocket tests/web/figures.mjs BUILD_DIR [--plain]
// prints the time from navigation to the menu, the yard's frame times on "low" and "high"
// (GameScene 1, 600 drawn frames at 1280x720), a bot night's simulated seconds per wall second,
// and the bot's report (to compare with the desktop program's for the same seed). With each yard
// figure: the 3D's size the dynamic resolution settled at, the canvas's drawing buffer against
// its CSS size, the WebGL context's attributes, and how long the page's own part of a frame took
// (its animation-frame callbacks; the rest of a frame is the browser drawing what was asked).
import fs from 'node:fs';
import path from 'node:path';
import { Browser, WAIT } from './browser.mjs';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const build = path.resolve(args.find((a) => !a.startsWith('--')) || 'build-web');
const server = await serve(build, { isolation: !args.includes('--plain') });
const base = `http://127.0.0.1:${server.address().port}/`;
const b = await Browser.start();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const quality = () => b.eval(`Module.ccall('ny_quality', 'string', [], [])`);
// Times the page's animation-frame callbacks and keeps the WebGL context's attributes.
await b.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
  const p = window.nyFrames = { callbacks: [], attributes: null };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf((t) => {
    const t0 = performance.now();
    f(t);
    p.callbacks.push(performance.now() - t0);
  });
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    const c = get.call(this, kind, attributes);
    if (c && kind === 'webgl2') p.attributes = c.getContextAttributes();
    return c;
  };
})();` });
const pageSide = () => b.eval(`(() => {
  const c = window.nyFrames.callbacks.slice(30).sort((x, y) => x - y);
  const at = (q) => c.length ? c[Math.min(c.length - 1, Math.floor(q * (c.length - 1)))].toFixed(1) : '-';
  const canvas = document.getElementById('canvas');
  const a = window.nyFrames.attributes || {};
  const on = Object.keys(a).filter((k) => a[k] === true).join(' ') || 'none';
  return 'page callbacks ' + at(0.5) + ' / ' + at(0.95) + ' ms, 3D at ' +
    Math.round(Module.ccall('ny_scene_scale', 'number', [], []) * 100) + '%, drawing buffer ' +
    canvas.width + 'x' + canvas.height + ' for CSS ' + canvas.clientWidth + 'x' +
    canvas.clientHeight + ' at devicePixelRatio ' + devicePixelRatio + ', context: ' + on;
})()`);
try {
  const menu = [];
  for (let i = 0; i < 3; i++) {
    const t0 = Date.now();
    const mark = await b.go(base + '?seed=1&no-offline');
    await b.waitLine(/scene loaded: Menu/, 'the menu', mark);
    menu.push(Date.now() - t0);
  }
  console.log(`navigation to the menu: ${menu.join(', ')} ms`);
  for (const want of ['low', 'high']) {
    const mark = await b.go(base + '?seed=1&no-offline');
    await b.waitLine(/scene loaded: Menu/, 'the menu', mark);
    if ((await quality()) !== want) {
      await b.eval(`Module.ccall('ny_set_option', 'number', ['string', 'string'], ['quality', '${want}'])`);
      const until = Date.now() + WAIT;
      while ((await quality()) !== want && Date.now() < until) await sleep(200);
      await sleep(1500);  // the option reaches IndexedDB
    }
    const m2 = await b.go(base + '?scene=GameScene%201&seed=1&frames=600&no-offline');
    const run = await b.waitLine(/^run: /, 'the run line', m2);
    console.log(`yard on ${want}: ${run}`);
    console.log(`  ${await pageSide()}`);
  }
  const t0 = Date.now();
  const mark = await b.go(base + '?headless&bot&seed=3&nights=1&no-offline');
  const report = await b.waitLine(/^bot report: /, "the bot's report", mark);
  const wall = (Date.now() - t0) / 1000;
  const json = JSON.parse(report.slice('bot report: '.length));
  console.log(`bot night: ${json.game_seconds} game s in ${wall.toFixed(2)} s from navigation ` +
              `(${(json.game_seconds / wall).toFixed(0)} simulated s per wall s)`);
  fs.writeFileSync('bot-report-browser.json', JSON.stringify(json, null, 2) + '\n');
  console.log('bot report written: bot-report-browser.json');
} finally {
  await b.close();
  server.close();
  server.closeAllConnections();
}
