#!/bin/sh
# Headers outside src/platform/level do not reach the JSON library: a component header that did
# would make every file including it parse nlohmann/json. The level-data readers (every header
# of src/platform/level but field_types.h, which names fields without reading them) are
# included by .cpp files only.
# Run from the repository's root; prints each offending include and fails when there is one.

cd "$(dirname "$0")/.." || exit 2
found=$(grep -rnE '#include [<"](nlohmann/json|platform/level/)' --include='*.h' src |
        grep -v '^src/platform/level/' | grep -v '#include "platform/level/field_types.h"')
if [ -n "$found" ]; then
  echo "headers outside src/platform/level that include the JSON library or its readers:"
  echo "$found"
  exit 1
fi
