// A static server for a browser build, on loopback only:
//   node tests/web/serve.mjs DIR [--port N] [--no-isolation]
// It sends the two cross-origin isolation headers (the page then runs the threaded build)
// unless --no-isolation, as a plain static host would. Prints "serving http://127.0.0.1:PORT/".
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// `extra`: more files by their path ("/name.json": text), served as if they were in the folder.
export function serve(dir, { port = 0, isolation = true, extra = {} } = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    // Nothing outside the folder, whatever the path says.
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const read = extra[name] !== undefined ? (cb) => cb(null, Buffer.from(extra[name]))
                                           : (cb) => fs.readFile(file, cb);
    read((err, body) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-cache' };
      if (isolation) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      res.writeHead(200, headers).end(body);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const dir = args.find((a) => !a.startsWith('--')) || 'build-web';
  const p = args.indexOf('--port');
  const server = await serve(dir, { port: p >= 0 ? Number(args[p + 1]) : 8080,
                                    isolation: !args.includes('--no-isolation') });
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
