// The UI's typeface: DejaVu Sans, found on the system at run time (fonts-dejavu-core), measured
// and laid out here and rasterised on demand into a glyph atlas. Without a font file everything
// measures zero and nothing is drawn, after one warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/glyph_atlas.h"
#include "platform/render/render_frame.h"

namespace ny {

struct TextSize {
  float width = 0.f;
  float height = 0.f;  // from the first line's ascent to the last line's descent
};

// A glyph set at a pen position on its line's baseline, in pixels (y down).
struct PlacedGlyph {
  int glyph = 0;  // index in the font, 0 draws the font's "missing" box
  float pen_x = 0.f;
  float pen_y = 0.f;
};

// Where a rasterised glyph sits in the atlas and how it hangs off the pen position.
struct GlyphBitmap {
  int atlas_x = 0;
  int atlas_y = 0;
  int width = 0;  // 0 for blank glyphs such as a space
  int height = 0;
  int offset_x = 0;  // from the pen's whole pixel to the bitmap's top-left corner
  int offset_y = 0;
};

// The first DejaVu Sans on this system: a few standard paths, then fontconfig. Empty if none.
// Looked up once per process.
std::string find_ui_font_path();
// The first file called `file_name` under any of `roots` (searched in order, a few levels deep,
// without following links); empty when there is none.
std::string find_font_file(const std::vector<std::string>& roots, const std::string& file_name);

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads `path`, or the system's DejaVu Sans when it is empty. On failure logs one warning and
  // stays empty.
  bool load(const std::string& path = {});
  bool loaded() const;
  const std::string& path() const { return path_; }

  // The em size actually set for a requested pixel size: rounded, limited to 1..256.
  static int pixel_size(float px);
  float line_height(float px) const;
  float ascent(float px) const;

  // Size of the laid-out text; `wrap_width` > 0 breaks lines at spaces to fit it.
  TextSize measure(std::string_view text, float px, float wrap_width = 0.f) const;
  // Places the text in `rect` (pixels): lines aligned in it, the block centred or set to its top or
  // bottom. Appends to `out`.
  void layout(std::string_view text, float px, const UiRect& rect, TextAlign align,
              TextVAlign valign, bool wrap, std::vector<PlacedGlyph>& out) const;

  // The glyph's bitmap at `px`, shifted right by `phase` quarters of a pixel, rasterised into the
  // atlas on first use. Null when the atlas is full (clear it and lay the text out again).
  const GlyphBitmap* glyph_bitmap(int glyph, int px, int phase);
  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }

 private:
  struct Line {
    std::size_t begin;
    std::size_t end;
    float width;
  };
  void break_lines(const std::vector<int>& glyphs, const std::vector<char32_t>& codes, float scale,
                   float wrap_width, std::vector<Line>& lines) const;
  float advance(int glyph, float scale) const;
  float kern(int previous, int glyph, float scale) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  GlyphAtlas atlas_;
};

}  // namespace ny
