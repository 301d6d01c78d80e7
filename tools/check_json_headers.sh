#!/bin/sh
# Headers outside src/platform/level do not reach the JSON library: a component header that did
# would make every file including it parse nlohmann/json. The level-data readers (field_io.h,
# registry.h, library.h and fields/) live in src/platform/level and are included by .cpp files.
# Run from the repository's root; prints each offending include and fails when there is one.

cd "$(dirname "$0")/.." || exit 2
found=$(grep -rnE '#include [<"](nlohmann/json|platform/level/(field_io|registry|library|dump|fields/))' \
          --include='*.h' src | grep -v '^src/platform/level/')
if [ -n "$found" ]; then
  echo "headers outside src/platform/level that include the JSON library or its readers:"
  echo "$found"
  exit 1
fi
