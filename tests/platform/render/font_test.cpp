/*
 * Pins down how text is measured, wrapped, aligned and rasterised, how the atlas packs glyphs, and
 * how a font file is looked up. In the fixture tests a loaded Font goes from layout, which places
 * glyphs and gives their ids, to glyph_bitmap, which takes such an id and returns where the pixels
 * lie in the font's atlas. The atlas is state shared between those calls, so a test that fills it
 * has to clear it before asking for more. The remaining tests do without the system font: they
 * cover failed loads, a bare GlyphAtlas and a folder tree made on the spot.
 */
#include "platform/render/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace ny {
namespace {

class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without the
    // font reports skips, not failures.
    if (find_ui_font_path().empty())
      GTEST_SKIP() << "DejaVu Sans not installed (fonts-dejavu-core)";
    ASSERT_TRUE(font.load());
  }
  // googletest builds a new fixture for each test, so an atlas filled by one test is not seen by
  // the next.
  Font font;
};

TEST_F(FontTest, IsFoundOnTheSystemAsDejaVuSans) {
  EXPECT_NE(font.path().find("DejaVuSans.ttf"), std::string::npos) << font.path();
}

TEST_F(FontTest, MeasuresGrowWithTextAndSize) {
  EXPECT_EQ(font.measure("", 16.f).width, 0.f);
  EXPECT_EQ(font.measure("", 16.f).height, 0.f);
  const TextSize small = font.measure("NIGHT 2", 16.f);
  const TextSize big = font.measure("NIGHT 2", 32.f);
  EXPECT_GT(small.width, 40.f);
  EXPECT_GT(small.height, 16.f);  // ascent to descent is more than the em
  EXPECT_NEAR(big.width, 2.f * small.width, 2.f);
  EXPECT_NEAR(big.height, 2.f * small.height, 1.f);
  EXPECT_GT(font.measure("WWW", 16.f).width, font.measure("iii", 16.f).width);
}

TEST_F(FontTest, LineBreaksAddLineHeights) {
  const TextSize one = font.measure("Key", 20.f);
  const TextSize two = font.measure("Key\nCard", 20.f);
  EXPECT_NEAR(two.height - one.height, font.line_height(20.f), 0.01f);
  EXPECT_GT(two.width, one.width);
  // A trailing newline opens an empty last line, and that line counts towards the height.
  const TextSize trailing = font.measure("Key\n", 20.f);
  EXPECT_NEAR(trailing.height, two.height, 0.01f);
}

TEST_F(FontTest, WrappingBreaksAtSpacesToFitTheWidth) {
  const std::string hint = "Find the eight key cards before the trains find you";
  const TextSize flat = font.measure(hint, 18.f);
  // The text is 2.5 times as long as the width allows, so it needs at least three lines, two line
  // heights more than the flat one.
  const float width = flat.width / 2.5f;
  const TextSize wrapped = font.measure(hint, 18.f, width);
  EXPECT_LE(wrapped.width, width);
  EXPECT_GE(wrapped.height, flat.height + 2.f * font.line_height(18.f) - 0.01f);
  // A word wider than the rect is broken inside rather than overflowing.
  const TextSize long_word = font.measure("Brambletonyardmasters", 18.f, 40.f);
  EXPECT_LE(long_word.width, 40.f);
  EXPECT_GT(long_word.height, font.line_height(18.f));
}

TEST_F(FontTest, LayoutAlignsLinesInTheRect) {
  const UiRect rect{100.f, 50.f, 300.f, 40.f};
  const float text_width = font.measure("Hints", 20.f).width;
  struct Case {
    TextAlign align;
    float first_pen_x;
  };
  // The rect runs from x = 100 to 400 with its middle at 250, which gives the three expected pen
  // positions.
  for (const Case& c :
       {Case{TextAlign::Left, 100.f}, Case{TextAlign::Centre, 250.f - text_width / 2.f},
        Case{TextAlign::Right, 400.f - text_width}}) {
    std::vector<PlacedGlyph> glyphs;
    font.layout("Hints", 20.f, rect, c.align, TextVAlign::Middle, false, glyphs);
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_NEAR(glyphs.front().pen_x, c.first_pen_x, 0.01f);
    // Vertically centred: the line box's middle is the rect's middle.
    const float top = glyphs.front().pen_y - font.ascent(20.f);
    // The pen sits on the baseline, so taking off the ascent gives the top of the line; the rect's
    // middle is 50 + 40 / 2 = 70.
    EXPECT_NEAR(top + font.measure("Hints", 20.f).height / 2.f, 70.f, 0.01f);
  }
}

TEST_F(FontTest, GlyphsRasteriseIntoTheAtlasOnceAndBlanksTakeNoRoom) {
  std::vector<PlacedGlyph> glyphs;
  font.layout("A A", 24.f, {0, 0, 100, 30}, TextAlign::Left, TextVAlign::Top, false, glyphs);
  // The space is placed as a glyph too: index 0 and 2 are the letters, index 1 the blank.
  ASSERT_EQ(glyphs.size(), 3u);
  const GlyphBitmap* a = font.glyph_bitmap(glyphs[0].glyph, 24, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 5);
  EXPECT_GT(a->height, 10);
  int ink = 0;
  // Pixels are stored row by row with the atlas width as stride, so the bitmap's own rows are not
  // contiguous.
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x)
      ink += font.atlas().pixels()[(a->atlas_y + y) * font.atlas().width() + a->atlas_x + x] > 128;
  }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(font.glyph_bitmap(glyphs[2].glyph, 24, 0), a);  // cached
  const GlyphBitmap* space = font.glyph_bitmap(glyphs[1].glyph, 24, 0);
  // A blank gives a bitmap of no area, not null; null is the answer when the atlas is full or no
  // font is loaded.
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width * space->height, 0);
}

TEST_F(FontTest, AFullAtlasAsksToBeClearedAndWorksAfterwards) {
  std::vector<PlacedGlyph> glyphs;
  font.layout("W", 200.f, {0, 0, 10, 10}, TextAlign::Left, TextVAlign::Top, false, glyphs);
  ASSERT_EQ(glyphs.size(), 1u);
  bool filled = false;
  // Each pair of size and phase is a separate bitmap, up to 107 x 4 = 428 large ones, and the
  // first null ends both loops.
  for (int px = 150; px <= 256 && !filled; ++px) {
    for (int phase = 0; phase < 4 && !filled; ++phase)
      filled = !font.glyph_bitmap(glyphs[0].glyph, px, phase);
  }
  ASSERT_TRUE(filled);
  font.atlas().clear();
  EXPECT_NE(font.glyph_bitmap(glyphs[0].glyph, 200, 0), nullptr);
}

TEST(FontMissing, WarnsOnceMeasuresNothingAndLaysOutNothing) {
  // The capture has to exist before load, which is where the one warning comes from; the calls
  // after it must add none.
  LogCapture log;
  Font font;
  EXPECT_FALSE(font.load("/nonexistent/fonts/DejaVuSans.ttf"));
  EXPECT_EQ(log.count(LogLevel::Warning, "font"), 1);
  EXPECT_FALSE(font.loaded());
  EXPECT_EQ(font.measure("NIGHT 1", 16.f).width, 0.f);
  std::vector<PlacedGlyph> glyphs;
  font.layout("NIGHT 1", 16.f, {0, 0, 100, 20}, TextAlign::Left, TextVAlign::Middle, true, glyphs);
  EXPECT_TRUE(glyphs.empty());
  EXPECT_EQ(font.glyph_bitmap(36, 16, 0), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "font"), 1);
}

TEST(FontMissing, AFileThatIsNotAFontIsRefused) {
  LogCapture log;
  Font font;
  EXPECT_FALSE(font.load(NY_SOURCE_DIR "/CMakeLists.txt"));
  EXPECT_FALSE(font.loaded());
  EXPECT_EQ(log.lines(LogLevel::Warning).size(), 1u);
}

TEST(GlyphAtlasTest, PacksWithoutOverlapAndReportsChangedRows) {
  GlyphAtlas atlas(64, 64);
  // Drains whatever a new atlas reports, so that the span taken later covers the allocations
  // alone.
  atlas.take_changed_rows();
  std::vector<glm::ivec4> spots;
  // At most six spots 10 wide fit across 64, so twelve force the packer to start another row.
  for (int i = 0; i < 12; ++i) {
    const auto spot = atlas.allocate(10, 12);
    ASSERT_TRUE(spot.has_value()) << i;
    spots.push_back({spot->x, spot->y, 10, 12});
  }
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const glm::ivec4 a = spots[i];
    EXPECT_GE(a.x, 0);
    EXPECT_LE(a.x + a.z, 64);
    EXPECT_LE(a.y + a.w, 64);
    for (std::size_t j = i + 1; j < spots.size(); ++j) {
      const glm::ivec4 b = spots[j];
      // Two boxes are apart when one ends at or before the other's start on either axis; z and w
      // hold width and height, and touching edges are allowed.
      const bool apart =
          a.x + a.z <= b.x || b.x + b.z <= a.x || a.y + a.w <= b.y || b.y + b.w <= a.y;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
  }
  const GlyphAtlas::RowSpan rows = atlas.take_changed_rows();
  EXPECT_EQ(rows.first, spots.front().y);
  // The end is exclusive: one past the last row of the lowest spot.
  EXPECT_EQ(rows.end, spots.back().y + 12);
  // Taking the span resets it, so a second call finds nothing changed.
  EXPECT_EQ(atlas.take_changed_rows().end, 0);
  EXPECT_FALSE(atlas.allocate(100, 5).has_value());
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

TEST(FontSearch, TheFontIsFoundInTheFontFoldersWithoutRunningAnyProgram) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("ny_fonts_" + std::to_string(::getpid()));
  fs::create_directories(root / "a" / "truetype" / "dejavu");
  fs::create_directories(root / "b");
  // The temporary stream closes at the end of the statement, so the file exists before the search.
  // One letter as content is enough, since the search goes by name.
  std::ofstream(root / "a" / "truetype" / "dejavu" / "DejaVuSans.ttf") << "x";
  std::ofstream(root / "b" / "DejaVuSans.ttf") << "x";
  EXPECT_EQ(
      find_font_file({(root / "missing").string(), (root / "a").string(), (root / "b").string()},
                     "DejaVuSans.ttf"),
      (root / "a" / "truetype" / "dejavu" / "DejaVuSans.ttf").string())
      << "the first folder that has it";
  EXPECT_EQ(find_font_file({(root / "b").string()}, "Nope.ttf"), "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace ny
