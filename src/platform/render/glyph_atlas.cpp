/*
 * Reserves rectangles in a byte bitmap, left to right along shelves; pixels are written separately
 * through row(). Allocations widen one span of changed rows until take_changed_rows() hands it
 * over and empties it.
 */
#include "platform/render/glyph_atlas.h"

#include <algorithm>

namespace ny {

namespace {
constexpr int kPadding = 1;
}

GlyphAtlas::GlyphAtlas(int width, int height)
    : width_(std::max(width, 16)),
      height_(std::max(height, 16)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0) {
  changed_ = {0, height_};
}

std::optional<glm::ivec2> GlyphAtlas::allocate(int w, int h) {
  if (w < 0 || h < 0) return std::nullopt;
  const int pw = w + kPadding, ph = h + kPadding;
  if (pw + kPadding > width_ || ph + kPadding > height_) return std::nullopt;
  // A spot needs its own pixels plus a blank column on both sides. In a 16-wide atlas, 6-wide
  // spots land at x 1 and 8; a third would need 14 + 7 + 1 = 22 columns, so it opens a new shelf.
  if (shelf_x_ + pw + kPadding > width_) {
    // Start a new shelf under the current one.
    shelf_y_ += shelf_height_;
    shelf_x_ = 0;
    shelf_height_ = 0;
  }
  if (shelf_y_ + ph + kPadding > height_) return std::nullopt;
  const glm::ivec2 spot{shelf_x_ + kPadding, shelf_y_ + kPadding};
  shelf_x_ += pw;
  shelf_height_ = std::max(shelf_height_, ph);
  if (changed_.first == changed_.end) {
    changed_ = {spot.y, spot.y + h};
  } else {
    changed_.first = std::min(changed_.first, spot.y);
    changed_.end = std::max(changed_.end, spot.y + h);
  }
  return spot;
}

void GlyphAtlas::clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  shelf_y_ = shelf_x_ = shelf_height_ = 0;
  ++generation_;
  changed_ = {0, height_};
}

GlyphAtlas::RowSpan GlyphAtlas::take_changed_rows() {
  const RowSpan span = changed_;
  changed_ = {};
  return span;
}

}  // namespace ny
