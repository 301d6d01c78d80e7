#!/bin/sh
# Finishes a browser build folder: the level data as one package, the page, the manifest and
# icons, and the service worker with the list of what it keeps.
#   tools/web/page.sh OUT     (after the game's builds are in OUT)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
web="$root/tools/web"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
# The font where the game looks for it on Debian. The lamps' light bake stays out: the page
# lights its lamps live, and it would be megabytes to download.
(cd "$out" && python3 /usr/share/emscripten/tools/file_packager.py nightyard.data \
  --preload "$root/data@/data" "$font@$font" --exclude "$root/data/lightbake" \
  --js-output=nightyard-data.js >/dev/null 2>&1)
variants=""
for v in single threads; do
  [ -f "$out/nightyard-$v.js" ] && variants="$variants'$v', "
done
sed "s/^var NY_VARIANTS = .*/var NY_VARIANTS = [${variants%, }];/" "$web/index.html" >"$out/index.html"
cp "$web/manifest.webmanifest" "$out/"
cp "$root/packaging/nightyard.png" "$out/icon-256.png"
# The sizes a home screen asks for, and one a phone may cut to its own shape.
python3 "$web/icons.py" "$root/packaging/nightyard.png" "$out"
files="'./', 'index.html', 'manifest.webmanifest', 'nightyard-data.js', 'nightyard.data'"
for f in "$out"/icon-*.png; do
  files="$files, '$(basename "$f")'"
done
for f in "$out"/nightyard-single.* "$out"/nightyard-threads.*; do
  [ -f "$f" ] && files="$files, '$(basename "$f")'"
done
version=$(cat "$out"/nightyard* "$out/index.html" | sha1sum | cut -c1-12)
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$files|" "$web/sw.js" >"$out/sw.js"
