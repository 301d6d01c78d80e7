// The browser build in a real browser: Debian's Chromium, headless, drawing WebGL 2 on the CPU
// (SwiftShader), at 1280x720 with touch emulation, driven over the DevTools protocol. The build
// is served on loopback twice, with the cross-origin isolation headers (threads) and without
// (a plain static host), and each time:
//   - the menu comes up ("scene loaded: Menu") and its picture is not blank;
//   - a real touch on START's rectangle loads night 1;
//   - ?headless&bot&touch&seed=3&nights=1 ends with the bot's report and the run line;
//   - after a reload, the night the bot stored and an option set by touch are still there;
//   - a drawn game scene reports its frame times;
//   - the first touch asks for fullscreen and landscape, shots and catches vibrate, a click into the
//     game with keyboard and mouse asks for pointer lock (headless Chromium shows none of them: the
//     page's calls are recorded);
//   - a telemetry answer that never ends is cut at 64 KiB as it arrives;
//   - the manifest names icons of the sizes a home screen uses, and each of them loads;
//   - with the server stopped, a second visit still reaches the menu (the service worker).
//   node --experimental-websocket tests/web/browser_test.mjs BUILD_DIR [--only isolated|plain]
// Every wait is for a console line or a state, bounded, with a message saying what was awaited.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { Browser, WAIT } from './browser.mjs';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const build = path.resolve(args.find((a) => !a.startsWith('--')) || 'build-web');
const only = args.includes('--only') ? args[args.indexOf('--only') + 1] : null;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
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

// A telemetry server on loopback that keeps what it is sent; with `cors`, it lets any page read
// its answers.
async function sink(cors) {
  const got = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      got.push({ method: req.method, url: req.url, type: req.headers['content-type'], body });
      const headers = { 'Content-Type': 'text/plain' };
      if (cors) headers['Access-Control-Allow-Origin'] = '*';
      res.writeHead(200, headers).end('thanks');
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, got, base: `http://127.0.0.1:${server.address().port}` };
}

// A telemetry server whose answer never ends: 80 KiB at once, then a trickle until the page lets
// go (or a minute passes). A page that read answers whole would wait for its time-out instead.
async function endless() {
  const seen = { sent: 0, closedByPage: false, requests: 0 };
  const server = http.createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      seen.requests++;
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
      const send = (n) => { res.write('z'.repeat(n)); seen.sent += n; };
      send(80 * 1024);
      const timer = setInterval(() => send(4096), 100);
      const stop = setTimeout(() => { clearInterval(timer); res.end(); }, 60000);
      res.on('close', () => {
        clearInterval(timer);
        clearTimeout(stop);
        if (!res.writableEnded) seen.closedByPage = true;
      });
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, seen, base: `http://127.0.0.1:${server.address().port}` };
}

// Records what the page asks of the browser that a headless one cannot show. Fullscreen is
// reported as granted, so that what the page does next (the landscape lock) is seen too.
const recordCalls = `(() => {
  const calls = window.nyCalls = [];
  const full = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (o) {
    calls.push('fullscreen');
    try { Promise.resolve(full && full.call(this, o)).catch(() => {}); } catch (e) {}
    return Promise.resolve();
  };
  const lock = Element.prototype.requestPointerLock;
  Element.prototype.requestPointerLock = function () {
    calls.push('pointer lock');
    return lock && lock.apply(this, arguments);
  };
  if (screen.orientation) {
    const turn = screen.orientation.lock;
    screen.orientation.lock = function (o) {
      calls.push('orientation ' + o);
      return turn ? turn.call(screen.orientation, o) : Promise.reject(new Error('none'));
    };
  }
  const buzz = navigator.vibrate;
  navigator.vibrate = function (ms) {
    calls.push('vibrate ' + ms);
    try { return buzz ? buzz.call(navigator, ms) : false; } catch (e) { return false; }
  };
})();`;

async function suite(isolation) {
  const kind = isolation ? 'isolated' : 'plain';
  console.log(`== served ${isolation ? 'with' : 'without'} the isolation headers`);
  const sinks = { cors: await sink(true), plain: await sink(false), endless: await endless() };
  const telemetry = (s) => JSON.stringify({ telemetry: { base_address: s.base } });
  let server = await serve(build, { isolation, extra: {
    '/telemetry-cors.json': telemetry(sinks.cors), '/telemetry-plain.json': telemetry(sinks.plain),
    '/telemetry-endless.json': telemetry(sinks.endless) } });
  const port = server.address().port;
  const base = `http://127.0.0.1:${port}/`;
  const b = await Browser.start();
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: recordCalls });
  const calls = () => b.eval('window.nyCalls.join()');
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
      const states = () => b.eval('window.nyAudio.map((c) => c.state).join()');
      const before = await states();
      const mark = b.log.length;
      await b.touchUi('Start');
      const line = await b.waitLine(/scene loaded: GameScene 1/, 'night 1 after touching START', mark);
      check(!!line, `${kind}: a touch on START loads night 1`);
      const after = await states();
      check(/suspended/.test(before) && after === 'running',
            `${kind}: the first touch lets the sound play (${before} -> ${after})`);
      const asked = await calls();
      check(/fullscreen/.test(asked) && /orientation landscape/.test(asked),
            `${kind}: the first touch asks for fullscreen and landscape (${asked})`);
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
    await step(`${kind}: pointer lock with keyboard and mouse`, async () => {
      const mark = await b.go(base + '?mouse&scene=GameScene%201&seed=1&no-offline');
      await b.waitLine(/scene loaded: GameScene 1/, 'the game scene with keyboard and mouse', mark);
      const click = (type) => b.send('Input.dispatchMouseEvent',
        { type, x: 640, y: 360, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      const until = Date.now() + WAIT;
      while (!/pointer lock/.test(await calls()) && Date.now() < until) {
        await click('mousePressed');
        await click('mouseReleased');
        await new Promise((r) => setTimeout(r, 300));
      }
      check(/pointer lock/.test(await calls()), `${kind}: a click into the game asks for pointer lock`);
    });
    await step(`${kind}: the home-screen icons`, async () => {
      await b.go(base + '?seed=1&no-offline');
      const icons = await b.eval(`fetch('manifest.webmanifest').then((r) => r.json()).then((m) =>
        Promise.all(m.icons.map((i) => new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve({ src: i.src, sizes: i.sizes, purpose: i.purpose || 'any',
                                       got: img.naturalWidth + 'x' + img.naturalHeight });
          img.onerror = () => resolve({ src: i.src, sizes: i.sizes, got: 'none' });
          img.src = i.src;
        }))))`);
      const bad = icons.filter((i) => i.got !== i.sizes);
      const has = (size, purpose) => icons.some((i) => i.sizes === size && i.purpose.split(' ').includes(purpose));
      check(bad.length === 0 && has('192x192', 'any') && has('512x512', 'any') && has('512x512', 'maskable'),
            `${kind}: the manifest's icons load at their sizes (${icons.map((i) => `${i.src} ${i.got} ${i.purpose}`).join('; ')})`);
    });
    await step(`${kind}: telemetry through the browser's fetch`, async () => {
      const launch = (s) => s.got.find((r) => r.url === '/user-brambleton/launch');
      const launched = async (s) => {
        const until = Date.now() + WAIT;
        while (!launch(s) && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
        return launch(s);
      };
      let mark = await b.go(base + '?seed=1&settings=telemetry-cors.json');
      const answer = await b.waitLine(/Response Text:/, 'the telemetry server\'s answer', mark);
      const sent = await launched(sinks.cors);
      check(!!sent && sent.method === 'POST' && sent.type === 'application/x-www-form-urlencoded' &&
            /device_unique_identifier=/.test(sent.body) && /thanks/.test(answer),
            `${kind}: the launch report is posted as a form and its answer read (${sent && sent.body.slice(0, 60)}...)`);
      mark = await b.go(base + '?seed=1&settings=telemetry-plain.json');
      // From the new page's first line on: the old page's lines may still arrive after the mark.
      await b.waitLine(/^page: .*telemetry-plain/, 'the page with the server without CORS', mark);
      const start = b.log.findIndex((l, i) => i >= mark && /^page: .*telemetry-plain/.test(l));
      const failed = await b.waitLine(/\[error\] the browser's fetch failed/, 'the failure without CORS', start);
      check(!!(await launched(sinks.plain)) && !!failed,
            `${kind}: a server without CORS headers gets the report and the game logs a failure`);
      mark = await b.go(base + '?seed=1&settings=telemetry-endless.json');
      await b.waitLine(/^page: .*telemetry-endless/, 'the page with the endless server', mark);
      const from = b.log.findIndex((l, i) => i >= mark && /^page: .*telemetry-endless/.test(l));
      const cut = await b.waitLine(/Response Text:.*\[cut: .*ran past 64 KiB/, 'the endless answer cut', from);
      const until = Date.now() + WAIT;
      while (!sinks.endless.seen.closedByPage && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
      check(!!cut && sinks.endless.seen.closedByPage,
            `${kind}: an answer without end is cut at 64 KiB and the page ends the transfer ` +
            `(${sinks.endless.seen.sent} bytes sent before it let go)`);
    });
    await step(`${kind}: a browser that keeps no data`, async () => {
      const hidden = await b.send('Page.addScriptToEvaluateOnNewDocument',
        { source: "Object.defineProperty(window, 'indexedDB', { value: undefined });" });
      try {
        const mark = await b.go(base + '?seed=1');
        await b.waitLine(/saves: the browser keeps no data/, 'the game saying it cannot save', mark);
        await b.waitLine(/scene loaded: Menu/, 'the menu without storage', mark);
        const m2 = await b.go(base + '?headless&bot&seed=3&nights=1');
        const report = await b.waitLine(/^bot report: /, 'a night played without storage', m2);
        check(true, `${kind}: without storage the game says so and plays on`);
        // This night (keyboard and mouse) has the bot shoot and be caught.
        const json = JSON.parse(report.slice('bot report: '.length));
        const buzzes = (await calls()).split(',').filter((c) => c.startsWith('vibrate'));
        check(json.shots + json.catches > 0 && buzzes.length === json.shots + json.catches,
              `${kind}: each shot and catch vibrates (${json.shots} shots, ${json.catches} catches: ` +
              `${buzzes.join(', ')})`);
      } finally {
        await b.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: hidden.identifier });
      }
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
    for (const s of Object.values(sinks)) {
      s.server.close();
      s.server.closeAllConnections();
    }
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
