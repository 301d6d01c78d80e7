#!/bin/sh
# Installs what is missing, builds Night Yard and plays it. Extra arguments go to the game
# (for example ./play.sh --touch).
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target nightyard
exec build/nightyard "$@"
