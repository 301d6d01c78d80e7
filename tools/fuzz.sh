#!/bin/sh
# Builds the fuzz targets (tests/fuzz) with clang, instrumented and under AddressSanitizer and
# UBSan, in their own build folder, and runs each for a fixed number of executions from seeds of
# the shipped data, the tests' fixtures and the glTF conformance files. Any finding (a crash, a
# sanitizer report, an input slower than FUZZ_TIMEOUT seconds or one that takes more than
# 2 GB) fails the run and is kept in FUZZ_OUT as <target>-crash-..., to become a case of that
# loader's tests and a file in tests/fuzz/findings/<target>/, which later runs also start from.
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FUZZ_SCALE      multiplies every target's executions (default 1: 1,000,000 in all)
#   FUZZ_OUT        where findings go (default build-fuzz/findings)
#   FUZZ_JOBS       targets run side by side (default: the machine's cores)
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD="${FUZZ_BUILD_DIR:-build-fuzz}"
SCALE="${FUZZ_SCALE:-1}"
OUT="${FUZZ_OUT:-$BUILD/findings}"
JOBS="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
TIMEOUT="${FUZZ_TIMEOUT:-10}"
# target, executions, longest input (bytes)
# (the fast ones take more of the million: a glTF file or a scene costs a millisecond or so)
TARGETS="script_parser 400000 4096
navmesh_loader 400000 65536
gltf_reader 100000 65536
settings_readers 50000 16384
scene_loader 50000 65536"

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DNY_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DNY_BENCH=OFF -DNY_TOOLS=OFF -DNY_UNITY=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target $(echo "$TARGETS" | awk '{printf "fuzz_%s ", $1}')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$OUT"
seed() {  # seed TARGET FILE...: copies the files that exist into the target's seed folder
  t=$1
  shift
  mkdir -p "$work/$t/seeds"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$work/$t/seeds/$(echo "$f" | tr '/ ' '__')"; done
  if [ -d "tests/fuzz/findings/$t" ]; then cp tests/fuzz/findings/"$t"/* "$work/$t/seeds/" 2>/dev/null || true; fi
}
seed script_parser tests/program/fixtures/*.txt tests/fuzz/seeds/scripts/*.txt
seed navmesh_loader data/navmesh/*.navmesh
seed gltf_reader data/models/*.glb $(find tests/platform/render/fixtures/gltf-conformance \
  -name '*.gltf' -o -name '*.glb' | sort)
seed settings_readers data/settings.json tests/*/fixtures/settings.json tests/fuzz/seeds/options/*.json
seed scene_loader data/templates/*.json data/scenes/Menu.json data/scenes/scenes.json \
  tests/*/fixtures/scenes/*.json tests/*/fixtures/templates/*.json tests/*/fixtures/*.json

start=$(date +%s)
echo "$TARGETS" | while read -r t runs len; do
  echo "$t $((runs * SCALE)) $len"
done | xargs -P "$JOBS" -L 1 sh -c '
  t=$1 runs=$2 len=$3
  mkdir -p "'"$work"'/$t/corpus"
  if "'"$BUILD"'/fuzz_$t" -runs="$runs" -max_len="$len" -timeout='"$TIMEOUT"' -rss_limit_mb=2048 \
      -seed=1 -print_final_stats=1 -artifact_prefix="'"$OUT"'/$t-" "'"$work"'/$t/corpus" \
      "'"$work"'/$t/seeds" >"'"$work"'/$t.log" 2>&1; then
    echo "-- $t: $(grep -o "stat::number_of_executed_units: *[0-9]*" "'"$work"'/$t.log" | grep -o "[0-9]*$") executions, no finding"
  else
    echo "-- $t: FINDING"; tail -n 40 "'"$work"'/$t.log"; exit 1
  fi' sh && ok=1 || ok=0
echo "== fuzzing took $(( $(date +%s) - start )) s"
[ "$ok" = 1 ] || { echo "fuzz findings are in $OUT"; exit 1; }
