#!/bin/sh
# Headers outside src/platform/level do not reach the JSON library: a component header that did
# would make every file including it parse nlohmann/json. The level-data readers (field_io.h,
# registry.h, library.h and fields/) live in src/platform/level and are included by .cpp files.
# Run from the repository's root; prints each offending include and fails when there is one.
#
# The headers listed in `held` keep JSON as their data (the settings file, the player's options,
# a scene parsed ahead, key bindings as saved, the ads settings' parser, the glTF reader's
# internal header); they are the next to
# move, and no other header may join them.
held='src/platform/app/settings.h
src/platform/app/player_options.h
src/platform/app/scene_manager.h
src/platform/input/bindings.h
src/platform/ads_sdk/ad_settings.h
src/platform/render/gltf_reader.h'

cd "$(dirname "$0")/.." || exit 2
found=$(grep -rnE '#include [<"](nlohmann/json|platform/level/(field_io|registry|library|dump|fields/))' \
          --include='*.h' src | grep -v '^src/platform/level/' |
        grep -vF "$(printf '%s\n' "$held" | sed 's/$/:/')")
if [ -n "$found" ]; then
  echo "headers outside src/platform/level that include the JSON library or its readers:"
  echo "$found"
  exit 1
fi
