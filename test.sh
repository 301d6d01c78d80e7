#!/bin/sh
# Installs what is missing, builds Night Yard and runs every test. The window tests need a
# display; without one they run under a virtual X server (Xvfb).
#   BUILD_DIR   build folder (default build)
#   CMAKE_ARGS  extra configure arguments (CI adds -DNY_WERROR=ON, sanitizers)
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="$(nproc 2>/dev/null || echo 2)"
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
run() { ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300; }
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x720x24" sh -c "ctest --test-dir '$BUILD_DIR' --output-on-failure -j $JOBS --timeout 300"
else
  run
fi
