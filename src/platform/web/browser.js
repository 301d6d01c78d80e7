// The page's side of src/platform/web (an emscripten JS library, linked with --js-library).
mergeInto(LibraryManager.library, {
  ny_js_console_line: function (text) { console.log(UTF8ToString(text)); },

  ny_js_ended: function (code) { if (Module.onExit) Module.onExit(code); },

  ny_js_vibrate: function (ms) {
    if (navigator.vibrate) {
      try { navigator.vibrate(ms); } catch (e) {}
    }
  },

  // With "noopener" the browser answers null whether or not it opened the tab.
  ny_js_open_link: function (url) {
    var w = window.open(UTF8ToString(url), '_blank');
    if (!w) return 0;
    w.opener = null;
    return 1;
  },

  // Mounts IndexedDB at the folder and reads it; ny_saves_loaded(ok) follows. 0 when the browser
  // has no IndexedDB for the page at all.
  ny_js_mount_saves__deps: ['$FS', '$IDBFS'],
  ny_js_mount_saves: function (dir) {
    var path = UTF8ToString(dir);
    try { FS.mkdir(path); } catch (e) {}
    try {
      if (typeof indexedDB === 'undefined') return 0;
      FS.mount(IDBFS, {}, path);
      FS.syncfs(true, function (err) { Module['_ny_saves_loaded'](err ? 0 : 1); });
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // Writes what is in memory to IndexedDB; ny_saves_written(ok) follows.
  ny_js_write_saves__deps: ['$FS'],
  ny_js_write_saves: function () {
    try {
      FS.syncfs(false, function (err) { Module['_ny_saves_written'](err ? 0 : 1); });
    } catch (e) {
      Module['_ny_saves_written'](0);
    }
  },

  // Posts a form with the browser's fetch and reads the answer as it arrives, up to max_bytes:
  // past that the transfer is cancelled, so a server that sends without end costs no more. The
  // result reaches _ny_fetch_done(key, status, status text, data, size, cut, timed out); 0 when
  // the page has no fetch to send with.
  ny_js_post: function (key, url, body, length, timeoutMs, maxBytes) {
    if (typeof fetch !== 'function') return 0;
    var transfers = Module.nyTransfers || (Module.nyTransfers = {});
    var abort = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var t = { abort: abort, dropped: false, timedOut: false, timer: 0 };
    transfers[key] = t;
    // A copy: the heap may be shared memory, which fetch does not take.
    var form = HEAPU8.slice(body, body + length);
    if (timeoutMs > 0 && abort) {
      t.timer = setTimeout(function () { t.timedOut = true; abort.abort(); }, timeoutMs);
    }
    function done(status, statusText, parts, size, cut) {
      clearTimeout(t.timer);
      delete transfers[key];
      if (t.dropped) return;
      var data = _malloc(size + 1);
      var at = data;
      parts.forEach(function (p) { HEAPU8.set(p, at); at += p.length; });
      var textSize = lengthBytesUTF8(statusText) + 1;
      var text = _malloc(textSize);
      stringToUTF8(statusText, text, textSize);
      try {
        Module['_ny_fetch_done'](key, status, text, data, size, cut ? 1 : 0, t.timedOut ? 1 : 0);
      } finally {
        _free(text);
        _free(data);
      }
    }
    fetch(UTF8ToString(url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: form,
      signal: abort ? abort.signal : undefined,
    }).then(function (response) {
      var parts = [];
      var size = 0;
      if (!response.body) {
        return response.arrayBuffer().then(function (b) {
          var all = new Uint8Array(b);
          done(response.status, response.statusText, [all.subarray(0, maxBytes)],
               Math.min(all.length, maxBytes), all.length > maxBytes);
        });
      }
      var reader = response.body.getReader();
      function more() {
        return reader.read().then(function (chunk) {
          if (chunk.done) return done(response.status, response.statusText, parts, size, false);
          var bytes = chunk.value;
          if (size + bytes.length > maxBytes) {
            parts.push(bytes.subarray(0, maxBytes - size));
            size = maxBytes;
            // Ends the download: the rest is never read.
            reader.cancel().catch(function () {});
            return done(response.status, response.statusText, parts, size, true);
          }
          parts.push(bytes);
          size += bytes.length;
          return more();
        });
      }
      return more();
    }).catch(function () {
      done(0, '', [], 0, false);
    });
    return 1;
  },

  // The client let go of the transfer: nothing of it reaches the game any more.
  ny_js_abort: function (key) {
    var t = Module.nyTransfers && Module.nyTransfers[key];
    if (!t) return;
    t.dropped = true;
    clearTimeout(t.timer);
    delete Module.nyTransfers[key];
    if (t.abort) t.abort.abort();
  },

  // The browser names every renderer "WebKit WebGL"; its debug extension, where it offers one,
  // tells a software one (SwiftShader) from a graphics card. A malloc'd string.
  ny_js_unmasked_renderer: function () {
    var gl = typeof GLctx !== 'undefined' ? GLctx : null;
    var ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
    var name = ext ? String(gl.getParameter(ext.UNMASKED_RENDERER_WEBGL)) : '';
    var size = lengthBytesUTF8(name) + 1;
    var p = _malloc(size);
    stringToUTF8(name, p, size);
    return p;
  },
});
