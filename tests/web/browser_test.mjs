// The browser build in a real browser: Debian's Chromium, headless, drawing WebGL 2 on the CPU
// (SwiftShader), at 1280x720 with touch emulation, driven over the DevTools protocol. The build
// is served on loopback twice, with the cross-origin isolation headers (threads) and without
// (a plain static host), and each time:
//   - the menu comes up ("scene loaded: Menu") and its picture is not blank;
//   - a real touch on START's rectangle loads night 1;
//   - ?headless&bot&touch&seed=3&nights=1 ends with the bot's report and the run line;
//   - after a reload, the night the bot stored and an option set by touch are still there;
//   - a drawn game scene reports its frame times;
//   - with the server stopped, a second visit still reaches the menu (the service worker).
//   node --experimental-websocket tests/web/browser_test.mjs BUILD_DIR [--only isolated|plain]
// Every wait is for a console line or a state, bounded, with a message saying what was awaited.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const build = path.resolve(args.find((a) => !a.startsWith('--')) || 'build-web');
const only = args.includes('--only') ? args[args.indexOf('--only') + 1] : null;
const chromium = process.env.CHROMIUM || 'chromium';
const WAIT = Number(process.env.NY_WEB_WAIT_S || 120) * 1000;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}

class Browser {
  static async start() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ny-chromium-'));
    const proc = spawn(chromium, ['--headless=new', '--no-sandbox', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--remote-debugging-port=0', `--user-data-dir=${dir}`,
      '--window-size=1280,720', '--no-first-run', '--no-default-browser-check',
      '--autoplay-policy=no-user-gesture-required', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    proc.stderr.on('data', () => {});
    const portFile = path.join(dir, 'DevToolsActivePort');
    const until = Date.now() + 30000;
    while (!fs.existsSync(portFile) || fs.readFileSync(portFile, 'utf8').split('\n').length < 2) {
      if (Date.now() > until) throw new Error('chromium did not start its DevTools port in 30 s');
      await new Promise((r) => setTimeout(r, 100));
    }
    const port = fs.readFileSync(portFile, 'utf8').split('\n')[0];
    const b = new Browser(proc, dir, port);
    await b.connect();
    return b;
  }
  constructor(proc, dir, port) {
    Object.assign(this, { proc, dir, port, id: 0, pending: new Map(), log: [], waiters: [] });
  }
  async connect() {
    const list = await (await fetch(`http://127.0.0.1:${this.port}/json/list`)).json();
    const page = list.find((t) => t.type === 'page');
    this.ws = new WebSocket(page.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      this.ws.onopen = resolve;
      this.ws.onerror = () => reject(new Error('no DevTools connection'));
    });
    this.ws.onmessage = (m) => this.message(JSON.parse(m.data));
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setDeviceMetricsOverride',
      { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  message(m) {
    if (m.id && this.pending.has(m.id)) {
      const { resolve, reject } = this.pending.get(m.id);
      this.pending.delete(m.id);
      if (m.error) reject(new Error(m.error.message));
      else resolve(m.result);
      return;
    }
    if (m.method === 'Runtime.consoleAPICalled') {
      const text = m.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
      this.line(text);
    } else if (m.method === 'Runtime.exceptionThrown') {
      this.line('exception: ' + (m.params.exceptionDetails.exception?.description ||
                                 m.params.exceptionDetails.text));
    }
  }
  line(text) {
    this.log.push(text);
    if (process.env.NY_WEB_VERBOSE) console.log('  | ' + text);
    this.waiters = this.waiters.filter((w) => !w.test(text) || (w.resolve(text), false));
  }
  send(method, params = {}) {
    const id = ++this.id;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
  // The next console line (from `from` on in the log) that matches.
  waitLine(re, what, from = 0) {
    const seen = this.log.slice(from).find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { test: (l) => re.test(l), resolve };
      this.waiters.push(w);
      setTimeout(() => {
        this.waiters = this.waiters.filter((x) => x !== w);
        const tail = this.log.slice(-8).map((l) => '    ' + l).join('\n');
        reject(new Error(`no console line ${re} (${what}) within ${WAIT / 1000} s; last lines:\n${tail}`));
      }, WAIT);
    });
  }
  async go(url) {
    const mark = this.log.length;
    await this.send('Page.navigate', { url });
    return mark;
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error('page: ' + r.exceptionDetails.text);
    return r.result.value;
  }
  async touch(x, y) {
    const p = [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: p });
    await new Promise((r) => setTimeout(r, 120));
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  // Touches the middle of a UI object, asked of the page until it is there.
  async touchUi(name) {
    const until = Date.now() + WAIT;
    for (;;) {
      const rect = await this.eval(`Module.ccall ? JSON.parse(Module.ccall('ny_ui_rect', 'string', ['string'], [${JSON.stringify(name)}])) : null`);
      if (rect && rect.width > 0) {
        await this.touch(rect.x + rect.width / 2, rect.y + rect.height / 2);
        return rect;
      }
      if (Date.now() > until) throw new Error(`no UI object "${name}" on the screen`);
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  // How many distinct colours a screenshot holds (a blank page has one).
  async colours() {
    const shot = await this.send('Page.captureScreenshot', { format: 'png' });
    return this.eval(`new Promise((resolve) => {
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length && seen.size < 1000; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        resolve(seen.size);
      };
      img.src = 'data:image/png;base64,${shot.data}';
    })`);
  }
  async close() {
    try { this.ws.close(); } catch (e) {}
    const gone = new Promise((r) => this.proc.once('exit', r));
    this.proc.kill('SIGKILL');
    await gone;
    // Its helper processes may still be letting go of the profile.
    try {
      fs.rmSync(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {}
  }
}

async function step(what, fn) {
  const t0 = Date.now();
  try {
    await fn();
  } catch (e) {
    check(false, `${what}: ${e.message}`);
    return;
  }
  console.log(`     (${what}: ${((Date.now() - t0) / 1000).toFixed(1)} s)`);
}

async function suite(isolation) {
  const kind = isolation ? 'isolated' : 'plain';
  console.log(`== served ${isolation ? 'with' : 'without'} the isolation headers`);
  let server = await serve(build, { isolation });
  const port = server.address().port;
  const base = `http://127.0.0.1:${port}/`;
  const b = await Browser.start();
  try {
    await step(`${kind}: the menu`, async () => {
      const t0 = Date.now();
      const mark = await b.go(base + '?seed=1');
      await b.waitLine(/scene loaded: Menu/, 'the menu loads', mark);
      console.log(`     navigation to the menu: ${Date.now() - t0} ms`);
      const threads = await b.waitLine(/^threads: /, 'the threads line', mark);
      check(isolation ? !/none/.test(threads) : /none/.test(threads), `${kind}: ${threads}`);
      await new Promise((r) => setTimeout(r, 500));
      const n = await b.colours();
      check(n > 8, `${kind}: the menu's screenshot is not blank (${n} colours)`);
    });
    await step(`${kind}: START by touch`, async () => {
      const mark = b.log.length;
      await b.touchUi('Start');
      const line = await b.waitLine(/scene loaded: GameScene 1/, 'night 1 after touching START', mark);
      check(!!line, `${kind}: a touch on START loads night 1`);
    });
    await step(`${kind}: an option set by touch`, async () => {
      const mark = await b.go(base + '?seed=1');
      await b.waitLine(/scene loaded: Menu/, 'the menu loads again', mark);
      const before = await b.eval(`Module.ccall('ny_quality', 'string', [], [])`);
      await b.touchUi('SettingsButton');
      await b.touchUi('QualityButton');
      const until = Date.now() + WAIT;
      let after = before;
      while (after === before && Date.now() < until) {
        await new Promise((r) => setTimeout(r, 200));
        after = await b.eval(`Module.ccall('ny_quality', 'string', [], [])`);
      }
      check(after !== before, `${kind}: the quality button changes the quality (${before} -> ${after})`);
      b.quality = after;
      // Written to IndexedDB after the change; a moment for the write to land.
      await new Promise((r) => setTimeout(r, 1500));
    });
    await step(`${kind}: a bot night`, async () => {
      const mark = await b.go(base + '?headless&bot&touch&seed=3&nights=1');
      const report = await b.waitLine(/^bot report: /, "the bot's report", mark);
      const json = JSON.parse(report.slice('bot report: '.length));
      check(typeof json === 'object' && json !== null, `${kind}: the bot's report is JSON (${report.slice(0, 120)}...)`);
      b.report = json;
      const run = await b.waitLine(/^run: /, 'the run line', mark);
      const r = JSON.parse(run.slice(5));
      check(r.frames > 0, `${kind}: ${run}`);
      await new Promise((r) => setTimeout(r, 1500));
      b.day = await b.eval(`Module.ccall('ny_stored_int', 'number', ['string', 'number'], ['Day', -1])`);
    });
    await step(`${kind}: after a reload`, async () => {
      const mark = b.log.length;
      await b.send('Page.reload', {});
      await b.waitLine(/scene loaded: Menu/, 'the menu after the reload', mark);
      const day = await b.eval(`Module.ccall('ny_stored_int', 'number', ['string', 'number'], ['Day', -1])`);
      const quality = await b.eval(`Module.ccall('ny_quality', 'string', [], [])`);
      check(day === b.day && day >= 1, `${kind}: the stored night is still there (Day ${b.day} -> ${day})`);
      check(quality === b.quality, `${kind}: the option is still there (quality ${b.quality} -> ${quality})`);
    });
    await step(`${kind}: a drawn game scene`, async () => {
      const mark = await b.go(base + '?scene=GameScene%201&seed=1&frames=180');
      const run = await b.waitLine(/^run: /, 'the run line of a drawn scene', mark);
      const r = JSON.parse(run.slice(5));
      check(r.frames === 180 && r.frame_ms_median > 0, `${kind}: ${run}`);
    });
    await step(`${kind}: offline`, async () => {
      const ready = await b.eval(`navigator.serviceWorker.ready.then(() => true)`);
      check(ready, `${kind}: the service worker is ready`);
      const closed = new Promise((resolve) => server.close(resolve));
      server.closeAllConnections();
      await closed;
      const down = await fetch(base).then(() => false, () => true);
      check(down, `${kind}: the server is stopped`);
      const mark = await b.go(base + '?seed=1');
      await b.waitLine(/scene loaded: Menu/, 'the menu with the server stopped', mark);
      check(true, `${kind}: with the server stopped, a second visit reaches the menu`);
      server = null;
    });
  } finally {
    await b.close();
    if (server) {
      server.close();
      server.closeAllConnections();
    }
  }
}

if (!fs.existsSync(path.join(build, 'index.html'))) {
  console.error(`no browser build in ${build} (tools/web/build.sh makes one)`);
  process.exit(2);
}
for (const isolation of [true, false]) {
  if (only && only !== (isolation ? 'isolated' : 'plain')) continue;
  await suite(isolation);
}
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
