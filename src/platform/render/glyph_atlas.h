// One grey-scale bitmap that rasterised glyphs are packed into, shelf by shelf, so a renderer
// keeps a single texture for all text. Tracks which rows changed since the last upload.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace ny {

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int width = 1024, int height = 1024);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

  // A free w x h spot (with a blank pixel around it so filtering never bleeds), or nothing when
  // the atlas is full. The spot's rows are marked changed.
  std::optional<glm::ivec2> allocate(int w, int h);
  // Forgets every glyph; bumps generation() so caches of placements know to drop theirs.
  void clear();
  int generation() const { return generation_; }

  // Rows [first, end) changed since the last take; empty (first == end) when none did.
  struct RowSpan {
    int first = 0;
    int end = 0;
  };
  RowSpan take_changed_rows();

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  int shelf_y_ = 0;       // top of the shelf being filled
  int shelf_height_ = 0;  // tallest spot on it so far
  int shelf_x_ = 0;       // next free column on it
  int generation_ = 0;
  RowSpan changed_;
};

}  // namespace ny
