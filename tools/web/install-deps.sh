#!/bin/sh
# Installs the Debian 12 packages the browser build and its tests need, if any is missing:
# emscripten (with Node), the tools that unpack and prepare Debian's library sources, the
# header-only libraries and OpenAL's extension headers, the UI font, and Chromium for the tests.
set -eu
exec "$(dirname "$0")/../install-deps.sh" emscripten nodejs node-acorn dpkg-dev tcl cpio python3 \
  chromium libglm-dev libstb-dev nlohmann-json3-dev libfmt-dev libcli11-dev libopenal-dev \
  fonts-dejavu-core
