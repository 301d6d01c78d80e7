/*
 * Finds a TrueType font on disk, measures text and breaks it into lines with it, and rasterizes
 * its glyphs into an atlas on first use. A successful load has to come first: until then measuring
 * gives zeros, layout adds nothing and no bitmap is returned. Measuring and layout share one line
 * breaker and the same rounded pixel size, so the size reported for a text matches the glyphs
 * placed for it. Glyph bitmaps are cached per glyph, size and sub-pixel phase, and the cache holds
 * only as long as the atlas keeps its generation.
 */
#include "platform/render/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/utf8.h"

namespace ny {

namespace {

constexpr int kMinPixelSize = 1;
// The cache key in glyph_bitmap gives the size nine bits, so a limit above 511 would make keys of
// different glyphs collide.
constexpr int kMaxPixelSize = 256;
// The phase takes the two lowest bits of the cache key; more than four phases would need a wider
// field there.
constexpr int kPhases = 4;  // horizontal sub-pixel positions per pixel

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Walks the roots in the order given and returns the first match, or an empty string. An error
// during the walk ends the search of that root only, and the next one is still tried.
std::string find_font_file(const std::vector<std::string>& roots, const std::string& file_name) {
  namespace fs = std::filesystem;
  for (const std::string& root : roots) {
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) continue;
    // Font folders are a few levels deep; links are not followed, so a loop cannot trap us.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Entries directly in the root have depth 0, so files are matched down to depth 6; what lies
      // deeper is skipped and not entered.
      if (it.depth() > 6) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->path().filename() == file_name && is_regular_file(it->path().string()))
        return it->path().string();
    }
  }
  return {};
}

namespace {

// The folders fonts are installed in, the player's own last: searched without running any
// program.
std::vector<std::string> font_folders() {
  std::vector<std::string> out = {"/usr/share/fonts", "/usr/local/share/fonts"};
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Only an absolute path is taken; a relative one would depend on the working directory.
  if (xdg && xdg[0] == '/') out.push_back(std::string(xdg) + "/fonts");
  if (home && home[0]) {
    out.push_back(std::string(home) + "/.local/share/fonts");
    out.push_back(std::string(home) + "/.fonts");
  }
  return out;
}

}  // namespace

// The search runs once per process and its result is kept, even when nothing was found, so a font
// installed later is not noticed until a restart. The fixed paths come first because they spare
// walking the font folders.
std::string find_ui_font_path() {
  static std::once_flag once;
  static std::string found;
  std::call_once(once, [] {
    static const char* const kPaths[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",    // Debian, Ubuntu
        "/usr/share/fonts/TTF/DejaVuSans.ttf",                // Arch
        "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",  // Fedora
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    for (const char* path : kPaths) {
      if (is_regular_file(path)) {
        found = path;
        return;
      }
    }
    found = find_font_file(font_folders(), "DejaVuSans.ttf");
  });
  return found;
}

struct Font::Impl {
  // The font file's bytes. stb_truetype keeps a pointer into them in `info` and reads them at each
  // call, so they must stay unchanged for as long as `info` is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0;  // font units
  int descent = 0;
  int line_gap = 0;
  std::unordered_map<std::uint32_t, GlyphBitmap> bitmaps;  // by glyph, size and phase
  int atlas_generation = 0;
};

Font::Font() = default;
Font::~Font() = default;

bool Font::loaded() const { return impl_ != nullptr; }

// Drops the old font before trying the new one, so after a failure the object is unloaded rather
// than still holding the former font. Glyph bitmap pointers handed out earlier are invalid from
// here on.
bool Font::load(const std::string& requested) {
  impl_.reset();
  path_ = requested.empty() ? find_ui_font_path() : requested;
  if (path_.empty()) {
    log_warning(
        "render: font DejaVu Sans not found (install fonts-dejavu-core); text is not drawn");
    return false;
  }
  const FileRead file = read_file_capped(path_, file_caps::kFont, "a font file");
  if (!file.ok() || file.bytes.empty()) {
    log_warning("render: cannot read font file " + path_ + " (it " +
                (file.ok() ? std::string("is empty") : file.why) + "); text is not drawn");
    return false;
  }
  // Built aside and moved into impl_ only once the font has parsed, so loaded() is never true for
  // a half-read font.
  auto impl = std::make_unique<Impl>();
  impl->data.assign(file.bytes.begin(), file.bytes.end());
  // Index 0 is the first font when the file is a collection; a negative offset means the data is
  // not a recognised font.
  const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
    log_warning("render: " + path_ + " is not a font stb_truetype can read; text is not drawn");
    return false;
  }
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
  impl->atlas_generation = atlas_.generation();
  impl_ = std::move(impl);
  log_info("render: UI font " + path_);
  return true;
}

int Font::pixel_size(float px) {
  if (!(px >= static_cast<float>(kMinPixelSize))) return kMinPixelSize;  // also NaN
  if (px >= static_cast<float>(kMaxPixelSize)) return kMaxPixelSize;
  return static_cast<int>(std::lround(px));
}

// Baseline-to-baseline distance. Descent is negative in font units, hence the subtraction: with
// 2048 units to the em, ascent 1900, descent -500 and no gap, 16 px gives 2400 * 16 / 2048 =
// 18.75.
float Font::line_height(float px) const {
  if (!impl_) return 0.f;
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixel_size(px)));
  return scale * static_cast<float>(impl_->ascent - impl_->descent + impl_->line_gap);
}

float Font::ascent(float px) const {
  if (!impl_) return 0.f;
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixel_size(px)));
  return scale * static_cast<float>(impl_->ascent);
}

// Neither this nor kern checks impl_; callers must have made sure that a font is loaded.
float Font::advance(int glyph, float scale) const {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &bearing);
  return scale * static_cast<float>(advance);
}

float Font::kern(int previous, int glyph, float scale) const {
  return scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, previous, glyph));
}

// Splits at newlines, then wraps each paragraph greedily when wrap_width is above 0. With glyphs
// 10 wide and no kerning, "hello world" at width 50 overflows at 'w', is cut at the space and
// gives [0, 5) and [6, 11), each 50 wide. At least one line always comes out, which callers rely
// on when they compute lines.size() - 1.
void Font::break_lines(const std::vector<int>& glyphs, const std::vector<char32_t>& codes,
                       float scale, float wrap_width, std::vector<Line>& lines) const {
  const auto width_of = [&](std::size_t begin, std::size_t end) {
    float w = 0.f;
    for (std::size_t i = begin; i < end; ++i) {
      w += advance(glyphs[i], scale);
      if (i > begin) w += kern(glyphs[i - 1], glyphs[i], scale);
    }
    return w;
  };
  // Trailing spaces at a wrap take no room.
  const auto trimmed_end = [&](std::size_t begin, std::size_t end) {
    while (end > begin && codes[end - 1] == U' ') --end;
    return end;
  };
  std::size_t begin = 0;
  // The `<=` lets a text that ends in a newline produce a final empty line.
  while (begin <= codes.size()) {
    std::size_t end = begin;
    while (end < codes.size() && codes[end] != U'\n') ++end;
    // [begin, end) is one paragraph; wrap it if asked.
    std::size_t start = begin;
    if (wrap_width > 0.f) {
      float w = 0.f;
      std::size_t last_space = std::string::npos;
      for (std::size_t i = start; i < end; ++i) {
        if (codes[i] == U' ') last_space = i;
        w += advance(glyphs[i], scale);
        if (i > start) w += kern(glyphs[i - 1], glyphs[i], scale);
        // A line's first glyph is accepted even if it is wider than the limit; otherwise the cut
        // would fall at `start` and the loop would never advance.
        if (w <= wrap_width || i == start) continue;
        if (codes[i] == U' ') continue;  // a space may hang over the edge
        std::size_t cut = i;             // a word wider than the rect breaks where it overflows
        std::size_t next = i;
        if (last_space != std::string::npos && last_space > start) {
          cut = last_space;
          next = last_space + 1;
        }
        const std::size_t line_end = trimmed_end(start, cut);
        lines.push_back({start, line_end, width_of(start, line_end)});
        start = next;
        while (start < end && codes[start] == U' ') ++start;
        last_space = std::string::npos;
        w = 0.f;
        i = start - 1;  // the loop's ++i lands on start
        if (start >= end) break;
      }
    }
    // Skips the remainder when wrapping consumed the whole paragraph, such as when only spaces
    // followed the last cut, but still emits a line for an empty paragraph.
    if (start < end || wrap_width <= 0.f || start == begin) {
      const std::size_t line_end = wrap_width > 0.f ? trimmed_end(start, end) : end;
      lines.push_back({start, line_end, width_of(start, line_end)});
    }
    if (end >= codes.size()) break;
    begin = end + 1;
  }
}

TextSize Font::measure(std::string_view text, float px, float wrap_width) const {
  if (!impl_ || text.empty()) return {};
  const std::vector<char32_t> codes = decode_utf8(text);
  std::vector<int> glyphs(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    glyphs[i] = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codes[i]));
  }
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixel_size(px)));
  std::vector<Line> lines;
  break_lines(glyphs, codes, scale, wrap_width, lines);
  TextSize size;
  for (const Line& line : lines) size.width = std::max(size.width, line.width);
  // The last line counts only ascent to descent, without the line gap, so n lines are n - 1 steps
  // plus one box high.
  const float box = scale * static_cast<float>(impl_->ascent - impl_->descent);
  size.height = static_cast<float>(lines.size() - 1) * line_height(px) + box;
  return size;
}

// Appends to `out` without clearing it. Positions are pen positions on the baseline with y growing
// downwards, and they stay fractional.
void Font::layout(std::string_view text, float px, const UiRect& rect, TextAlign align,
                  TextVAlign valign, bool wrap, std::vector<PlacedGlyph>& out) const {
  if (!impl_ || text.empty()) return;
  const std::vector<char32_t> codes = decode_utf8(text);
  std::vector<int> glyphs(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    glyphs[i] = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codes[i]));
  }
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixel_size(px)));
  std::vector<Line> lines;
  // A width of 0 would switch wrapping off in break_lines, so a collapsed rect is treated as 1
  // wide and still wraps.
  break_lines(glyphs, codes, scale, wrap ? std::max(rect.width, 1.f) : 0.f, lines);
  const float step = line_height(px);
  const float box = scale * static_cast<float>(impl_->ascent - impl_->descent);
  const float block = static_cast<float>(lines.size() - 1) * step + box;
  float top = rect.y;
  // A block taller than the rect gives a negative offset and sticks out equally above and below.
  if (valign == TextVAlign::Middle) top = rect.y + 0.5f * (rect.height - block);
  if (valign == TextVAlign::Bottom) top = rect.y + rect.height - block;
  float baseline = top + scale * static_cast<float>(impl_->ascent);
  for (const Line& line : lines) {
    float x = rect.x;
    if (align == TextAlign::Centre) x = rect.x + 0.5f * (rect.width - line.width);
    if (align == TextAlign::Right) x = rect.x + rect.width - line.width;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      // The pen moves by the previous glyph's advance and the kerning of the pair.
      if (i > line.begin)
        x += advance(glyphs[i - 1], scale) + kern(glyphs[i - 1], glyphs[i], scale);
      out.push_back({glyphs[i], x, baseline});
    }
    baseline += step;
  }
}

// The returned pointer survives later insertions, since unordered_map does not move its elements,
// but not a change of atlas generation or another load.
const GlyphBitmap* Font::glyph_bitmap(int glyph, int px, int phase) {
  if (!impl_) return nullptr;
  // The cached entries hold atlas positions, which mean nothing once the generation has moved on.
  if (impl_->atlas_generation != atlas_.generation()) {
    impl_->bitmaps.clear();
    impl_->atlas_generation = atlas_.generation();
  }
  px = std::clamp(px, kMinPixelSize, kMaxPixelSize);
  phase = std::clamp(phase, 0, kPhases - 1);
  // Glyph from bit 11, size in bits 2 to 10, phase in bits 0 and 1: glyph 36 at 16 px, phase 2,
  // gives 73728 + 64 + 2 = 73794. The clamps above keep the fields from overlapping.
  const std::uint32_t key = (static_cast<std::uint32_t>(glyph) << 11) |
                            (static_cast<std::uint32_t>(px) << 2) |
                            static_cast<std::uint32_t>(phase);
  if (auto it = impl_->bitmaps.find(key); it != impl_->bitmaps.end()) return &it->second;

  const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(px));
  const float shift = static_cast<float>(phase) / kPhases;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1,
                                  &y1);
  GlyphBitmap bitmap;
  bitmap.width = std::max(0, x1 - x0);
  bitmap.height = std::max(0, y1 - y0);
  bitmap.offset_x = x0;
  bitmap.offset_y = y0;
  // A glyph without ink, such as a space, takes no atlas room but is cached all the same.
  if (bitmap.width > 0 && bitmap.height > 0) {
    const std::optional<glm::ivec2> spot = atlas_.allocate(bitmap.width, bitmap.height);
    // The failure is not cached, so a later call tries again.
    if (!spot) return nullptr;
    bitmap.atlas_x = spot->x;
    bitmap.atlas_y = spot->y;
    // Rendered straight into the atlas, with the atlas width as the row stride.
    stbtt_MakeGlyphBitmapSubpixel(&impl_->info, atlas_.row(spot->y) + spot->x, bitmap.width,
                                  bitmap.height, atlas_.width(), scale, scale, shift, 0.f, glyph);
  }
  return &impl_->bitmaps.emplace(key, bitmap).first->second;
}

}  // namespace ny
