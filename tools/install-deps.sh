#!/bin/sh
# Installs the Debian 12 packages Night Yard needs to build, test, fuzz (clang's libFuzzer), check
# (clang-format and clang-tidy, the major the check scripts hold) and play, if any is missing; with
# packages named, those instead (tools/web/install-deps.sh names the browser build's).
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config ca-certificates
  libsdl2-dev libepoxy-dev libglm-dev libstb-dev fonts-dejavu-core
  libbullet-dev librecast-dev libopenal-dev libcurl4-openssl-dev libsqlite3-dev sqlite3
  nlohmann-json3-dev libfmt-dev libcli11-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14"
[ $# -gt 0 ] && PACKAGES="$*"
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
