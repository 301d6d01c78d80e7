// ASCII-only case folding for names read from files and scripts: key names, commands. It never
// depends on the C locale, so a script reads the same on every machine.
#pragma once

namespace ny {

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace ny
