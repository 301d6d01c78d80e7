#!/bin/sh
# Builds Night Yard for the browser (WebAssembly, WebGL 2):
#   tools/web/build.sh [OUT]      OUT defaults to build-web
# OUT gets the page and everything it loads (index.html, its scripts, wasm and packaged data, the
# manifest, icons and service worker): copy it to any static web host.
#
# Debian's emscripten cannot fetch its ports here, so every C library the game links is built
# from Debian's own source packages into a cache outside the clone, keyed by the compiler's and
# the libraries' versions and their flags: a machine pays for them once.
#   NY_WEB_CACHE  the cache (default $XDG_CACHE_HOME/nightyard-web or ~/.cache/nightyard-web)
#   NY_WEB_JOBS   parallel compile jobs (default: the number of cores)
#   NY_WEB_VARIANTS  "single threads" (default both): the page picks the threaded one when the
#                 server sends the cross-origin isolation headers, the single-thread one otherwise
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-build-web}
case $out in /*) ;; *) out=$PWD/$out ;; esac
jobs=${NY_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
variants=${NY_WEB_VARIANTS:-single threads}
cache=${NY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nightyard-web}

"$root/tools/web/install-deps.sh"
# emcc's optimising link runs Node scripts that need Debian's acorn.
export NODE_PATH=/usr/share/nodejs

export NY_WEB_CACHE="$cache"
mkdir -p "$out"
rm -f "$out"/nightyard-*
for v in $variants; do
  prefix=$("$root/tools/web/libs.sh" "$v")
  tree="$out.tree/$v"
  echo "web: building the game ($v) in $tree"
  emcmake cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNY_WEB_PREFIX="$prefix" \
    -DNY_WEB_THREADS=$([ "$v" = threads ] && echo ON || echo OFF) -DNY_WERROR="${NY_WERROR:-OFF}" >/dev/null
  cmake --build "$tree" -j "$jobs"
  for f in "$tree"/nightyard-"$v".*; do
    case $f in *.js | *.wasm) cp "$f" "$out/" ;; esac
  done
done
"$root/tools/web/page.sh" "$out"
echo "web: built $out ($(du -sh "$out" | cut -f1))"
