#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/rgba_image.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_cover.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system_parts.h"

namespace ny {

// ---- one UI system per world ----------------------------------------------------------------

namespace {

// Rectangles that do not meet give a zero size, not a negative one: spans 0 to 100 and 150 to 200
// give x 150 and width max(0, 100 - 150) = 0. Such a clip contains no point, so nothing under it
// can be hit.
UiRect intersect(const UiRect& a, const UiRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

UiRect scaled(const UiRect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

bool handles_pointers(const Component& c) {
  return dynamic_cast<const Selectable*>(&c) != nullptr ||
         dynamic_cast<const PointerHandler*>(&c) != nullptr;
}

// A canvas below another is reached by the walk from the outer one; starting there too would list
// its elements twice.
bool is_root_canvas(const Canvas& c) {
  for (const GameObject* p = c.object().parent(); p; p = p->parent())
    if (p->get_component<Canvas>()) return false;
  return true;
}

void root_canvases(const World& world, std::vector<Canvas*>& out) {
  // The vector may be a reused scratch buffer that still holds the last call's canvases.
  out.clear();
  world.for_each_component<Canvas>([&out](Canvas& c) {
    if (c.active_and_enabled() && is_root_canvas(c)) out.push_back(&c);
  });
  // Ties keep creation order, so scenes without sort orders draw as they are written. A scene
  // has a handful of canvases: an insertion sort, stable and without a buffer (this runs every
  // frame).
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j]->sort_order < out[j - 1]->sort_order; --j)
      std::swap(out[j], out[j - 1]);
}

}  // namespace

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::of(World& world) {
  if (UiSystem* sys = find(world)) return *sys;
  UiSystem& sys = world.services().make<UiSystem>();
  // A new scene's objects replace the old ones: no pointer stays captured by what is gone.
  // The listener belongs to the world, and so does the system.
  World* owner = &world;
  UiSystem* self = &sys;
  world.on_scene_loaded([self, owner](const std::string&) {
    self->cancel_pointers(*owner);
    self->preload_ = true;
  });
  return sys;
}

UiSystem* UiSystem::find(const World& world) { return world.services().find<UiSystem>(); }

void UiSystem::set_screen_size(glm::vec2 size) {
  // A zero or negative size is ignored and the last usable one stays, so layout never works with
  // an empty screen.
  if (size.x > 0 && size.y > 0) screen_size_ = size;
}

bool UiSystem::pointer_is_down(int pointer_id) const { return pointers_.count(pointer_id) != 0; }

void UiSystem::collect(World& world, std::vector<Element>& out) const {
  const glm::vec2 screen = screen_size_;
  struct Walker {
    std::vector<Element>& out;
    float scale;
    std::size_t& covered;  // elements before this index are under a cover
    void walk(GameObject& o, const UiRect& parent, bool is_canvas_root, bool clipped, UiRect clip) {
      if (!o.active_in_hierarchy()) return;
      if (const auto* cover = o.get_component<ScreenCover>(); cover && cover->covers())
        covered = out.size();
      UiRect r = parent;
      if (!is_canvas_root)
        if (const auto* rt = o.get_component<RectTransform>(); rt && rt->enabled())
          r = rt->rect_in(parent);
      const UiRect screen_rect = scaled(r, scale);
      for (const auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->active_and_enabled()) continue;
        out.push_back({&o, g, screen_rect, scale, clipped, clip});
      }
      if (const auto* m = o.get_component<RectMask>(); m && m->enabled()) {
        clip = clipped ? intersect(clip, screen_rect) : screen_rect;
        clipped = true;
      }
      // Nothing here runs game code, so the tree cannot change under the walk.
      for (GameObject* ch : o.children()) walk(*ch, r, false, clipped, clip);
    }
  };
  std::vector<Canvas*> local;
  std::vector<Canvas*>& canvases = &out == &hit_scratch_ ? canvas_scratch_ : local;
  root_canvases(world, canvases);
  const std::size_t first = out.size();
  std::size_t covered = first;
  for (Canvas* canvas : canvases) {
    Walker w{out, canvas->scale_for(screen), covered};
    w.walk(canvas->object(), canvas->rect_for(screen), true, false, {});
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(first),
            out.begin() + static_cast<std::ptrdiff_t>(covered));
}

GameObject* UiSystem::hit_in(const std::vector<Element>& elements, glm::vec2 p) const {
  // Last drawn is tested first. With a panel, a button and a label that is no raycast target
  // stacked in that order, the label is skipped and the button is returned.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!it->graphic->raycast_target) continue;
    if (it->clipped && !contains(it->clip, p)) continue;
    if (contains(it->screen, p)) return it->object;
  }
  return nullptr;
}

GameObject* UiSystem::hit_test(World& world, glm::vec2 p) const {
  // Hit tests run every frame for the hover state; the element list keeps its storage between
  // them (a nested test, from inside a handler, gets a list of its own).
  if (hit_scratch_busy_) {
    std::vector<Element> elements;
    collect(world, elements);
    return hit_in(elements, p);
  }
  hit_scratch_busy_ = true;
  // clear keeps the capacity, and is needed because collect appends.
  hit_scratch_.clear();
  collect(world, hit_scratch_);
  GameObject* hit = hit_in(hit_scratch_, p);
  hit_scratch_busy_ = false;
  return hit;
}

// Climbs from the hit object itself, so a click on a picture inside a button reaches the button.
// Disabled handlers are passed over and the climb goes on; a null hit gives null.
GameObject* UiSystem::handler_for(GameObject* hit) const {
  for (GameObject* o = hit; o; o = o->parent())
    for (const auto& c : o->components())
      if (c->active_and_enabled() && handles_pointers(*c)) return o;
  return nullptr;
}

GameObject* UiSystem::event_target_at(World& world, glm::vec2 p) const {
  return handler_for(hit_test(world, p));
}

// ---- drawing --------------------------------------------------------------------------------

const Font& UiSystem::font() const {
  // Loaded on first use; measuring only reads it.
  if (!font_) {
    font_ = std::make_unique<Font>();
    font_->load();
  }
  return *font_;
}

// The label's own wrap flag is not looked at here: the caller decides by the width it passes.
TextSize UiSystem::text_size(const Text& text, float wrap_width) const {
  return font().measure(text.text(), text.font_size, wrap_width);
}

void UiSystem::set_renderer(Renderer* renderer) {
  if (renderer == renderer_) return;
  // Textures must be destroyed through the renderer that made them, so this precedes the switch.
  // Clearing the cache also forgets failed files, which are then tried again with the new
  // renderer.
  if (renderer_)
    for (auto& [file, t] : textures_)
      if (t.id) renderer_->destroy_texture(t.id);
  textures_.clear();
  renderer_ = renderer;
}

// The reference stays valid while other files are added, since map nodes do not move, but not past
// set_renderer, which clears the map.
const UiSystem::Texture& UiSystem::texture_for(const std::string& file) {
  if (auto it = textures_.find(file); it != textures_.end()) return it->second;
  Texture t;
  RgbaImage picture;
  std::string error;
  if (!read_png(file, picture, error)) {
    // Once per file: a missing picture draws as its plain colour from now on.
    log_error("ui: cannot read picture \"" + file + "\": " + error);
    t.failed = true;
  } else {
    t.width = picture.width;
    t.height = picture.height;
    t.id = renderer_
               ? renderer_->create_texture(picture.width, picture.height, picture.pixels.data())
               : 0;
    t.failed = t.id == 0;
  }
  return textures_.emplace(file, t).first->second;
}

void UiSystem::build_commands(World& world, glm::vec2 screen_size, std::vector<UiCommand>& out) {
  set_screen_size(screen_size);
  // Every picture of a new scene is read now, hidden ones too: one that first shows in the
  // middle of play (a web over the view) would otherwise stall that frame while it is decoded.
  if (preload_ && renderer_) {
    preload_ = false;
    for (const Image* image : world.find_components<Image>(true))
      if (image->texture) texture_for(image->texture.file);
  }
  for (Selectable* s : world.find_components<Selectable>())
    if (s->active_and_enabled()) s->apply_tint();
  std::vector<Element> elements;
  collect(world, elements);
  bool clip_on = false;
  UiRect clip_rect;
  for (const Element& e : elements) {
    if (e.clipped != clip_on ||
        (e.clipped && (e.clip.x != clip_rect.x || e.clip.y != clip_rect.y ||
                       e.clip.width != clip_rect.width || e.clip.height != clip_rect.height))) {
      out.emplace_back(std::in_place_type<UiClip>, UiClip{e.clipped, e.clip});
      clip_on = e.clipped;
      clip_rect = e.clip;
    }
    const glm::vec4 color = e.graphic->tinted_color();
    if (color.w <= 0.f) continue;  // invisible touch areas still take hits but draw nothing
    if (const auto* text = dynamic_cast<const Text*>(e.graphic)) {
      if (text->text().empty()) continue;
      UiText t;
      t.rect = e.screen;
      t.text = text->text();
      t.pixel_size = text->font_size * e.scale;
      t.color = color;
      t.align = text->align;
      t.valign = text->valign;
      t.wrap = text->wrap;
      out.emplace_back(std::in_place_type<UiText>, std::move(t));
    } else if (const auto* image = dynamic_cast<const Image*>(e.graphic)) {
      if (image->texture && renderer_) {
        const Texture& tex = texture_for(image->texture.file);
        if (!tex.failed) {
          out.emplace_back(std::in_place_type<UiImage>,
                           UiImage{e.screen, tex.id, color, UiRect{0.f, 0.f, 1.f, 1.f}});
          continue;
        }
      }
      out.emplace_back(std::in_place_type<UiFillRect>,
                       UiFillRect{e.screen, color, image->corner_radius * e.scale});
    }
  }
  if (clip_on) out.emplace_back(std::in_place_type<UiClip>, UiClip{false, {}});
}

}  // namespace ny
