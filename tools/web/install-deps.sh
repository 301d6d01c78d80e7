#!/bin/sh
# Installs the Debian 12 packages the browser build and its tests need, if any is missing:
# emscripten (with Node), the tools that unpack and prepare Debian's library sources, and
# Chromium for the browser tests.
set -eu
PACKAGES="emscripten nodejs node-acorn dpkg-dev tcl cpio python3 chromium
  libglm-dev libstb-dev nlohmann-json3-dev libfmt-dev libcli11-dev libopenal-dev fonts-dejavu-core"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
