/*
 * Looks the name up in a table that must keep the order of KeyColor.
 */
#include "puzzle/key_color.h"

namespace ny {

const char* key_color_name(KeyColor c) {
  static constexpr const char* kNames[] = {"Red",  "Orange", "Yellow", "Green",
                                           "Cyan", "Blue",   "Purple", "Pink"};
  return kNames[index_of(c)];
}

}  // namespace ny
