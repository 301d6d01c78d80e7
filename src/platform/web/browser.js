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
