#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNING
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ny {

// ---- one UI system per world ----------------------------------------------------------------

namespace {

bool contains(const UiRect& r, glm::vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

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

bool is_root_canvas(const Canvas& c) {
  for (const GameObject* p = c.object().parent(); p; p = p->parent())
    if (p->get_component<Canvas>()) return false;
  return true;
}

void root_canvases(const World& world, std::vector<Canvas*>& out) {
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


std::string describe(const GameObject& o) {
  std::string s = "\"";
  s += o.path();
  s += '"';
  return s;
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
  world.on_scene_loaded([self, owner](const std::string&) { self->cancel_pointers(*owner); });
  return sys;
}

UiSystem* UiSystem::find(const World& world) { return world.services().find<UiSystem>(); }

void UiSystem::set_screen_size(glm::vec2 size) {
  if (size.x > 0 && size.y > 0) screen_size_ = size;
}

// ---- pointers -------------------------------------------------------------------------------

struct UiSystem::Pointer {
  std::shared_ptr<PointerState> state;
  Obj target;         // the object that took the down (null: nothing took it)
  bool over = false;  // the pointer is over its target (a pressed control shows it)
  glm::vec2 last_event{0.f};
};

struct UiSystem::Element {
  GameObject* object = nullptr;
  Graphic* graphic = nullptr;
  UiRect screen;  // screen pixels
  float scale = 1.f;
  bool clipped = false;
  UiRect clip;
};

bool UiSystem::pointer_is_down(int pointer_id) const { return pointers_.count(pointer_id) != 0; }

void UiSystem::collect(World& world, std::vector<Element>& out) const {
  const glm::vec2 screen = screen_size_;
  struct Walker {
    std::vector<Element>& out;
    float scale;
    void walk(GameObject& o, const UiRect& parent, bool is_canvas_root, bool clipped, UiRect clip) {
      if (!o.active_in_hierarchy()) return;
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
  for (Canvas* canvas : canvases) {
    Walker w{out, canvas->scale_for(screen)};
    w.walk(canvas->object(), canvas->rect_for(screen), true, false, {});
  }
}

GameObject* UiSystem::hit_in(const std::vector<Element>& elements, glm::vec2 p) const {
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
  hit_scratch_.clear();
  collect(world, hit_scratch_);
  GameObject* hit = hit_in(hit_scratch_, p);
  hit_scratch_busy_ = false;
  return hit;
}

GameObject* UiSystem::handler_for(GameObject* hit) const {
  for (GameObject* o = hit; o; o = o->parent())
    for (const auto& c : o->components())
      if (c->active_and_enabled() && handles_pointers(*c)) return o;
  return nullptr;
}

GameObject* UiSystem::event_target_at(World& world, glm::vec2 p) const {
  return handler_for(hit_test(world, p));
}

namespace {
enum EventKind { kDown = 0, kDrag = 1, kUp = 2 };

// The target's components that take pointer events now, as handles: a handler may add or
// remove components while the others wait.
std::vector<ComponentHandle> handlers_on(const GameObject& o) {
  std::vector<ComponentHandle> out;
  for (const auto& c : o.components())
    if (dynamic_cast<PointerHandler*>(c.get())) out.push_back(c->handle());
  return out;
}

}  // namespace

void UiSystem::send(World& world, Pointer& ptr, int kind, glm::vec2 position, glm::vec2 delta) {
  GameObject* target = ptr.target.get();
  if (!target) return;
  PointerEvent e;
  e.pointer_id = ptr.state->pointer_id;
  e.position = position;
  e.delta = delta;
  e.press_position = ptr.state->press_position;
  e.pointer = ptr.state;
  static const char* const names[] = {"pointer_down", "pointer_drag", "pointer_up"};
  for (ComponentHandle h : handlers_on(*target)) {
    Component* c = world.resolve(h);
    if (!c || !c->active_and_enabled()) continue;
    auto* handler = dynamic_cast<PointerHandler*>(c);
    world.guarded(c, names[kind], [&] {
      switch (kind) {
        case kDown:
          handler->pointer_down(e);
          break;
        case kDrag:
          handler->pointer_drag(e);
          break;
        default:
          handler->pointer_up(e);
          break;
      }
    });
  }
  ptr.last_event = position;
}

void UiSystem::press_controls(GameObject* o, bool on) {
  if (!o) return;
  for (const auto& c : o->components())
    if (auto* s = dynamic_cast<Selectable*>(c.get()))
      s->pressed_ = on ? s->pressed_ + 1 : std::max(0, s->pressed_ - 1);
}

void UiSystem::pointer_down(World& world, int id, glm::vec2 p) {
  if (pointers_.count(id)) pointer_up(world, id, p, true);
  auto ptr = std::make_shared<Pointer>();
  ptr->state = std::make_shared<PointerState>();
  ptr->state->pointer_id = id;
  ptr->state->position = p;
  ptr->state->press_position = p;
  ptr->state->pressed = true;
  ptr->last_event = p;
  Pointer& ref = *ptr;
  pointers_[id] = ptr;
  if (!EventSystem::active_in(world)) return;
  GameObject* target = event_target_at(world, p);
  if (!target) return;
  ref.target = target->handle();
  ref.over = true;
  press_controls(target, true);
  send(world, ref, kDown, p, glm::vec2(0.f));
}

void UiSystem::pointer_move(World& world, int id, glm::vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  const std::shared_ptr<Pointer> keep = it->second;
  Pointer& ptr = *keep;
  const glm::vec2 delta = p - ptr.state->position;
  if (delta == glm::vec2(0.f)) return;
  ptr.state->position = p;
  ptr.state->delta = delta;
  GameObject* target = ptr.target.get();
  if (!target) return;
  // A pressed control looks pressed only while the pointer is still over it.
  const bool over = event_target_at(world, p) == target;
  if (over != ptr.over) {
    press_controls(target, over);
    ptr.over = over;
  }
  send(world, ptr, kDrag, p, p - ptr.last_event);
}

void UiSystem::pointer_up(World& world, int id, glm::vec2 p, bool cancelled) {
  if (!pointers_.count(id)) return;
  if (!cancelled) pointer_move(world, id, p);
  auto it = pointers_.find(id);  // the drag's handlers may have let go of every pointer
  if (it == pointers_.end()) return;
  const std::shared_ptr<Pointer> ptr = it->second;
  pointers_.erase(it);
  release(world, *ptr);
  if (cancelled || !EventSystem::active_in(world)) return;
  // The up must land on the very control that took the down for it to count as a press (the
  // up handlers may have destroyed or hidden it meanwhile).
  GameObject* target = ptr->target.get();
  if (!target || !target->active_in_hierarchy()) return;
  if (event_target_at(world, ptr->state->position) != target) return;
  std::vector<ComponentHandle> buttons;
  for (const auto& c : target->components())
    if (dynamic_cast<Button*>(c.get())) buttons.push_back(c->handle());
  for (ComponentHandle h : buttons)
    if (auto* b = dynamic_cast<Button*>(world.resolve(h))) b->click();
}

void UiSystem::release(World& world, Pointer& ptr) {
  ptr.state->pressed = false;
  GameObject* target = ptr.target.get();
  if (!target) return;
  if (ptr.over) press_controls(target, false);
  ptr.over = false;
  send(world, ptr, kUp, ptr.state->position, ptr.state->position - ptr.last_event);
}

void UiSystem::cancel_pointers(World& world) {
  auto all = std::move(pointers_);
  pointers_.clear();
  for (auto& [id, ptr] : all) release(world, *ptr);
  if (auto* s = dynamic_cast<Selectable*>(hovered_.get())) s->hovered_ = 0;
  hovered_ = {};
}

void UiSystem::refresh_hover(World& world, glm::vec2 mouse, bool mouse_present) {
  Selectable* now = nullptr;
  if (mouse_present)
    if (GameObject* t = event_target_at(world, mouse))
      for (const auto& c : t->components())
        if (auto* sel = dynamic_cast<Selectable*>(c.get()); sel && sel->active_and_enabled()) {
          now = sel;
          break;
        }
  auto* before = dynamic_cast<Selectable*>(hovered_.get());
  if (before == now) return;
  if (before) before->hovered_ = 0;
  if (now) now->hovered_ = 1;
  hovered_ = now ? now->handle() : ComponentHandle{};
}

void UiSystem::process_input(World& world, const Input& input, glm::vec2 screen_size) {
  set_screen_size(screen_size);
  if (!EventSystem::active_in(world)) {
    cancel_pointers(world);
    return;
  }
  const glm::vec2 mouse = input.mouse_position();
  // The mouse's left button: an up is taken before a down, since a release and a new press
  // may both fall in one frame.
  if (input.mouse_button_up(MouseButton::Left)) pointer_up(world, kMousePointerId, mouse);
  if (input.mouse_button_down(MouseButton::Left))
    pointer_down(world, kMousePointerId, mouse);
  else if (pointer_is_down(kMousePointerId)) {
    if (input.mouse_button(MouseButton::Left))
      pointer_move(world, kMousePointerId, mouse);
    else
      pointer_up(world, kMousePointerId, mouse, true);  // released unseen (focus loss)
  }
  for (const Touch& t : input.touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        pointer_down(world, t.id, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        pointer_move(world, t.id, t.position);
        break;
      case TouchPhase::Ended:
        pointer_up(world, t.id, t.position);
        break;
      case TouchPhase::Canceled:
        pointer_up(world, t.id, t.position, true);
        break;
    }
  }
  // A finger that vanished from the input without ending lets go without a click.
  std::vector<int> lost;
  for (const auto& [id, ptr] : pointers_)
    if (id >= 0 && !input.find_touch(id)) lost.push_back(id);
  for (int id : lost) pointer_up(world, id, glm::vec2(0.f), true);
  refresh_hover(world, mouse, true);
}

bool UiSystem::tap(World& world, const std::string& name) {
  RectTransform* rt = nullptr;
  for (GameObject* o : world.all_objects()) {
    if (o->name() != name || !o->active_in_hierarchy() || o->pending_destroy()) continue;
    auto* r = o->get_component<RectTransform>();
    if (r && r->canvas() && r->canvas()->active_and_enabled()) {
      rt = r;
      break;
    }
  }
  if (!rt) {
    log_error("tap " + name + ": no active UI object named \"" + name + "\"");
    return false;
  }
  if (!EventSystem::active_in(world)) {
    log_error("tap " + name + ": no active EventSystem, the UI takes no input");
    return false;
  }
  const UiRect r = rt->screen_rect();
  const glm::vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  GameObject* hit = hit_test(world, centre);
  bool inside = false;
  for (GameObject* o = hit; o; o = o->parent())
    if (o == &rt->object()) inside = true;
  if (!inside) {
    std::string where = "(";
    where += std::to_string(std::lround(centre.x));
    where += ", ";
    where += std::to_string(std::lround(centre.y));
    where += ")";
    if (hit)
      log_error("tap " + name + ": " + describe(*hit) + " is on top at " + where);
    else
      log_error("tap " + name + ": nothing takes a pointer at " + where);
    return false;
  }
  pointer_down(world, kTapPointerId, centre);
  pointer_up(world, kTapPointerId, centre);
  return true;
}

// ---- drawing --------------------------------------------------------------------------------

const Font& UiSystem::font() const {
  // One face for the whole process: measuring only reads it.
  static Font face;
  static bool tried = false;
  if (!tried) {
    tried = true;
    face.load();
  }
  return face;
}

TextSize UiSystem::text_size(const Text& text, float wrap_width) const {
  return font().measure(text.text(), text.font_size, wrap_width);
}

void UiSystem::set_renderer(Renderer* renderer) {
  if (renderer == renderer_) return;
  if (renderer_)
    for (auto& [file, t] : textures_)
      if (t.id) renderer_->destroy_texture(t.id);
  textures_.clear();
  renderer_ = renderer;
}

const UiSystem::Texture& UiSystem::texture_for(const std::string& file) {
  if (auto it = textures_.find(file); it != textures_.end()) return it->second;
  Texture t;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    // Once per file: a missing picture draws as its plain colour from now on.
    log_error("ui: cannot read picture \"" + file + "\": " + stbi_failure_reason());
    t.failed = true;
  } else {
    t.width = w;
    t.height = h;
    t.id = renderer_ ? renderer_->create_texture(w, h, pixels) : 0;
    t.failed = t.id == 0;
    stbi_image_free(pixels);
  }
  return textures_.emplace(file, t).first->second;
}

void UiSystem::build_commands(World& world, glm::vec2 screen_size, std::vector<UiCommand>& out) {
  set_screen_size(screen_size);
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
