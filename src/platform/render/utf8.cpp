/*
 * Decodes UTF-8 in one pass: the lead byte gives the length, the following bytes add their bits,
 * and the finished value is checked before it is kept.
 */
#include "platform/render/utf8.h"

namespace ny {

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  // Each pass of the loop uses at least one byte per code point, so this is enough room.
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t code = 0;
    char32_t lowest = 0;  // smaller values in this length are overlong encodings
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, lowest = 0x10000;
    }
    // Length 0 means a byte that cannot lead a sequence; the second test stops a cut-off sequence
    // from reading past the end.
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char next = byte(i + static_cast<std::size_t>(k));
      if ((next & 0xC0) != 0x80) {
        ok = false;
      } else {
        // Six more bits each: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
      }
    }
    if (ok && (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(code);
      i += static_cast<std::size_t>(length);
    } else {
      out.push_back(kReplacementCharacter);
      ++i;
    }
  }
  return out;
}

}  // namespace ny
