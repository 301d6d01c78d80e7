/*
 * Runs byte strings, well formed and broken, through decode_utf8 and compares the code points with
 * the expected ones. In the broken cases each byte that fits no valid sequence gives one U+FFFD of
 * its own, and decoding goes on with the next byte.
 */
#include "platform/render/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ny {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u32string expected;
};

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesCodePointsOrReplacementCharacters) {
  const std::vector<char32_t> got = decode_utf8(GetParam().bytes);
  EXPECT_EQ(std::u32string(got.begin(), got.end()), GetParam().expected);
}

// ED A0 80 would come to U+D800, a surrogate, and F4 90 80 80 to U+110000, one past the last code
// point, so they give three and four replacements.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(Utf8Case{"ascii", "NIGHT 2", U"NIGHT 2"},
                    Utf8Case{"two_byte", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
                    Utf8Case{"three_byte", "\xE2\x82\xAC", U"\u20AC"},
                    Utf8Case{"four_byte", "\xF0\x9F\x9A\x82", U"\U0001F682"},
                    Utf8Case{"overlong_slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
                    Utf8Case{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"beyond_unicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"truncated_at_end", "ab\xE2\x82", U"ab\uFFFD\uFFFD"},
                    Utf8Case{"stray_continuation", "\x80x", U"\uFFFDx"},
                    Utf8Case{"lead_then_ascii", "\xC3(", U"\uFFFD("},
                    Utf8Case{"invalid_byte", "\xFF", U"\uFFFD"}, Utf8Case{"empty", "", U""}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ny
