#!/bin/sh
# Fails if any C or C++ file the repository tracks differs from what clang-format makes of it with
# the repository's .clang-format, and lists those files. Formatters' majors disagree on details, so
# the check holds one major (Debian 12's clang-format-14, from tools/install-deps.sh) and refuses
# to judge with another.
#   tools/check-format.sh        check
#   tools/check-format.sh --fix  format every such file in place (the one command that reformats
#                                the tree)
set -eu
cd "$(dirname "$0")/.."
. tools/clang-major.sh
CLANG_FORMAT="${CLANG_FORMAT:-clang-format-$CLANG_MAJOR}"
require_major check-format "$CLANG_FORMAT" "clang-format version"
# Every tracked source (the shim headers without an extension under tools/web/include are left
# as their upstream names them).
files=$(git ls-files -- '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  printf '%s\n' $files | xargs -P "$(nproc 2>/dev/null || echo 2)" -n 20 "$CLANG_FORMAT" -i
  exit 0
fi
# --dry-run names each file that would change, once per differing line; anything else it says
# (a file it cannot read or parse) fails the check too.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# shellcheck disable=SC2086
if ! printf '%s\n' $files | xargs -P "$(nproc 2>/dev/null || echo 2)" -n 20 "$CLANG_FORMAT" --dry-run \
  >"$out" 2>&1; then
  cat "$out" >&2
  echo "check-format: $CLANG_FORMAT failed" >&2
  exit 1
fi
drift=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' "$out" | sort -u)
if [ -n "$drift" ]; then
  echo "files that differ from .clang-format ($(echo "$drift" | wc -l); tools/check-format.sh --fix formats them):"
  echo "$drift" | sed 's/^/  /'
  exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files match .clang-format"
