// Headless Chromium driven over the DevTools protocol, for the browser tests and figures:
// SwiftShader's WebGL 2, 1280x720, touch emulation; console lines waited for, touches, screenshots.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const chromium = process.env.CHROMIUM || 'chromium';
export const WAIT = Number(process.env.NY_WEB_WAIT_S || 120) * 1000;

export class Browser {
  static async start() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ny-chromium-'));
    const proc = spawn(chromium, ['--headless=new', '--no-sandbox', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--remote-debugging-port=0', `--user-data-dir=${dir}`,
      '--window-size=1280,720', '--no-first-run', '--no-default-browser-check',
      'about:blank'],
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
