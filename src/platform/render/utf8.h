// UTF-8 to code points for text drawing. Never fails: a byte that does not start a well-formed
// sequence becomes U+FFFD and decoding goes on with the next byte.
#pragma once

#include <string_view>
#include <vector>

namespace ny {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::vector<char32_t> decode_utf8(std::string_view text);

}  // namespace ny
