#!/bin/sh
# Builds the C libraries the browser build links, for one variant, and prints where they are:
#   tools/web/libs.sh single|threads
# From Debian's source packages (emscripten's own ports would download theirs), into a cache
# folder keyed by the compiler's version, the packages' versions, the flags and this recipe, so
# that a machine builds each set once. NY_WEB_CACHE and NY_WEB_JOBS as for build.sh.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${NY_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
cache=${NY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nightyard-web}
export NODE_PATH=/usr/share/nodejs
src="$cache/src"
if [ ! -f "$src/.fetched" ]; then
  mkdir -p "$src"
  "$root/tools/web/debian-source.sh" "$src" libsdl2 bullet recastnavigation sqlite3 >/dev/null
  touch "$src/.fetched"
fi
dir_of() { find "$src" -maxdepth 1 -type d -name "$1*" | sort | head -n 1; }
sdl=$(dir_of libsdl2-)
bullet=$(dir_of bullet-)
recast=$(dir_of recastnavigation-)
sqlite=$(dir_of sqlite3-)
emver=$(emcc -dumpversion)

# The libraries of one variant: $1 single or threads.
build_libs() {
  variant=$1
  flags="-O2"
  [ "$variant" = threads ] && flags="$flags -pthread"
  key=$(printf '%s\n' "$emver" "$(basename "$sdl")" "$(basename "$bullet")" "$(basename "$recast")" \
    "$(basename "$sqlite")" "$flags" "$(cat "$root/tools/web/libs.sh")" | sha1sum | cut -c1-12)
  prefix="$cache/libs-$variant-$key"
  if [ -f "$prefix/.done" ]; then
    echo "$prefix"
    return
  fi
  echo "web: building the libraries ($variant) into $prefix" >&2
  work="$prefix.work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/lib" "$prefix/include"
  (
    cd "$work"
    # SDL: its own CMake build, which probes the compiler for every feature.
    # shellcheck disable=SC2086
    emcmake cmake -S "$sdl" -B sdl -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF \
      -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_C_FLAGS="$flags" >/dev/null
    cmake --build sdl -j "$jobs" >/dev/null
    cp sdl/libSDL2.a "$prefix/lib/"
    mkdir -p "$prefix/include/SDL2"
    cp sdl/include/*.h "$prefix/include/SDL2/"
    cp sdl/include-config-release/SDL2/*.h "$prefix/include/SDL2/" 2>/dev/null ||
      cp sdl/include-config-release/*.h "$prefix/include/SDL2/"

    # Bullet, Recast/Detour and SQLite: their sources compiled straight into archives.
    compile_lib() {
      name=$1 inc=$2
      shift 2
      mkdir -p "obj-$name"
      n=0
      for f in "$@"; do
        n=$((n + 1))
        echo "$f obj-$name/$n.o"
      done | xargs -P "$jobs" -n 2 sh -c "em++ -std=c++17 $flags -w $inc -c \"\$0\" -o \"\$1\""
      emar rcs "$prefix/lib/lib$name.a" obj-"$name"/*.o
    }
    b="$bullet/src"
    # shellcheck disable=SC2046
    compile_lib bullet "-I$b" $(find "$b/LinearMath" "$b/BulletCollision" "$b/BulletDynamics" -name '*.cpp' | sort)
    mkdir -p "$prefix/include/bullet"
    (cd "$b" && find LinearMath BulletCollision BulletDynamics -name '*.h' | cpio -pdm --quiet "$prefix/include/bullet")
    cp "$b"/btBulletDynamicsCommon.h "$b"/btBulletCollisionCommon.h "$prefix/include/bullet/"
    r=$recast
    # shellcheck disable=SC2046
    compile_lib recast "-I$r/Recast/Include -I$r/Detour/Include -I$r/DetourCrowd/Include" \
      $(ls "$r"/Recast/Source/*.cpp "$r"/Detour/Source/*.cpp "$r"/DetourCrowd/Source/*.cpp)
    mkdir -p "$prefix/include/recastnavigation"
    cp "$r"/Recast/Include/*.h "$r"/Detour/Include/*.h "$r"/DetourCrowd/Include/*.h "$prefix/include/recastnavigation/"
    # SQLite's amalgamation is made from its sources with tclsh (a host build step only).
    if [ ! -f "$sqlite/sqlite3.c" ]; then
      mkdir -p sqlite-host
      (cd sqlite-host && "$sqlite/configure" >/dev/null && make sqlite3.c >/dev/null)
      cp sqlite-host/sqlite3.c sqlite-host/sqlite3.h "$sqlite/"
    fi
    # shellcheck disable=SC2086
    emcc $flags -w -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=$([ "$variant" = threads ] && echo 1 || echo 0) \
      -c "$sqlite/sqlite3.c" -o sqlite3.o
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp "$sqlite/sqlite3.h" "$prefix/include/"
  ) >&2
  rm -rf "$work"
  touch "$prefix/.done"
  echo "$prefix"
}

build_libs "$1"
