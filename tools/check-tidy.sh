#!/bin/sh
# Runs clang-tidy (the checks in .clang-tidy) over every translation unit of the engine, the game
# and the program (src/), as a configured build compiles them (its compile_commands.json), and
# fails on any finding, printing each once as file:line. The tests (as many files again), the
# tools and the benchmarks are left out: each file costs about as much as its compile again, and
# CI's time on two cores is short.
# The check holds one clang-tidy major (Debian 12's clang-tidy-14, from tools/install-deps.sh):
# another major has other checks and other findings.
#   tools/check-tidy.sh [BUILD_DIR]   default build; configured (cmake) before, with its generated
#                                     sources built (the release build of .ci/run)
#   TIDY_JOBS   files checked side by side (default: the machine's cores)
#   TIDY_FILES  an extended regular expression: only the sources it matches (e.g. 'src/bot/')
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD="${1:-build}"
. tools/clang-major.sh
CLANG_TIDY="${CLANG_TIDY:-clang-tidy-$CLANG_MAJOR}"
JOBS="${TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}"
require_major check-tidy "$CLANG_TIDY" "LLVM version"
if [ ! -f "$BUILD/compile_commands.json" ]; then
  echo "check-tidy: no $BUILD/compile_commands.json (configure the build first)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The sources the build compiles, as it names them (absolute paths), under our folders.
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$BUILD/compile_commands.json" |
  grep -E "^$root/src/" | grep -E "${TIDY_FILES:-.}" | sort -u >"$work/files"
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
  echo "check-tidy: no sources to check in $BUILD/compile_commands.json" >&2
  exit 1
fi
# One report per source; a source clang-tidy cannot compile is a finding too (its errors). The
# compiler's own warnings are GCC's to give (warnings as errors in the build): clang's -Wconversion
# counts more than GCC's, so they stay warnings here, and .clang-tidy's checks leave them out.
mkdir "$work/out"
export CLANG_TIDY BUILD work
xargs -P "$JOBS" -n 1 sh -c '
  out="$work/out/$(echo "$1" | tr / _)"
  "$CLANG_TIDY" -p "$BUILD" --quiet --extra-arg=-Wno-error "$1" >"$out" 2>&1 || echo "$1: clang-tidy failed" >>"$out"
' sh <"$work/files"
# A header's finding is reported by every source that includes it: each once, paths from the
# repository's root.
cat "$work/out"/* | grep -E '^/[^ :]+:[0-9]+:[0-9]+: (warning|error): |: clang-tidy failed$' |
  sed "s|^$root/||" | sort -u >"$work/findings" || true
n=$(wc -l <"$work/findings")
if [ "$n" -gt 0 ]; then
  cat "$work/findings"
  # Errors come with context lines worth reading: the whole report of each source that had one.
  for f in $(grep -l -E ': error: |: clang-tidy failed$' "$work/out"/* 2>/dev/null || true); do
    echo "-- $(basename "$f")"
    cat "$f"
  done
  echo "check-tidy: $n findings in $count sources (.clang-tidy says why each check is on or off)"
  exit 1
fi
echo "check-tidy: $count sources clean"
