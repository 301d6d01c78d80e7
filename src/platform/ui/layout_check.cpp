/*
 * Finds layout faults by building a tree of Nodes for each outermost active canvas and then
 * walking it. build lays rects out from parent to child in canvas units, stores them in screen
 * pixels, and gathers from the children what each container draws; labels too big for their rects
 * are reported during this pass. check then compares each node's ink with the nearest box above it
 * and with its siblings. Separate outermost canvases are not compared with each other.
 */
#include "platform/ui/layout_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace ny {

namespace {

// Half a pixel of slack: rects meet on shared edges, and text metrics round.
constexpr float kSlack = 0.75f;
// Buttons closer than this (canvas units) read as one and are easy to miss with a finger.
constexpr float kButtonGap = 4.f;

// The tint counts too: an opaque graphic under a fully transparent tint is not visible.
bool visible(const Graphic& g) { return g.active_and_enabled() && g.tinted_color().w > 0.02f; }

std::string show(const UiRect& r) {
  return fmt::format("({:.0f},{:.0f} {:.0f}x{:.0f})", r.x, r.y, r.width, r.height);
}

// The shared part must exceed the slack on both axes; it is negative on an axis where the rects
// are apart. Spans 0..100 and 99.5..150 share 0.5 and pass, while 0..100 and 99..150 share 1 and
// count if the other axis does too.
bool overlaps(const UiRect& a, const UiRect& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > kSlack &&
         std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > kSlack;
}

bool inside(const UiRect& in, const UiRect& box) {
  return in.x >= box.x - kSlack && in.y >= box.y - kSlack &&
         in.x + in.width <= box.x + box.width + kSlack &&
         in.y + in.height <= box.y + box.height + kSlack;
}

bool same(const UiRect& a, const UiRect& b) {
  return std::abs(a.x - b.x) < kSlack && std::abs(a.y - b.y) < kSlack &&
         std::abs(a.width - b.width) < kSlack && std::abs(a.height - b.height) < kSlack;
}

// The larger of the two axis distances, 0 when the rects touch or overlap. A rect 3 px to the
// right and 10 px further down is 10 away, so diagonal neighbours are not taken for close ones.
float gap(const UiRect& a, const UiRect& b) {
  const float dx = std::max({0.f, b.x - (a.x + a.width), a.x - (b.x + b.width)});
  const float dy = std::max({0.f, b.y - (a.y + a.height), a.y - (b.y + b.height)});
  return std::max(dx, dy);
}

UiRect unite(const UiRect& a, const UiRect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0,
          std::max(a.y + a.height, b.y + b.height) - y0};
}

// A node owns its children by value but only borrows its object, so the tree must not outlive the
// scene objects it was built from.
struct Node {
  GameObject* object = nullptr;
  UiRect rect;         // screen pixels
  UiRect ink;          // what it draws: its rect, or for a label the text's own box
  bool draws = false;  // it, or something under it, draws
  bool button = false;
  bool fills = false;  // it covers its parent's rect (a background, a dimmer)
  std::vector<Node> children;
};

class Checker {
 public:
  Checker(World& world, glm::vec2 screen, std::vector<LayoutFault>& out)
      : ui_(UiSystem::of(world)), screen_{0, 0, screen.x, screen.y}, out_(out) {}

  void canvas(Canvas& c) {
    const glm::vec2 size{screen_.width, screen_.height};
    // Must be set before build, which uses it to turn canvas units into pixels, and again for each
    // canvas, since one Checker serves them all.
    scale_ = c.scale_for(size);
    Node root = build(c.object(), c.rect_for(size), true);
    check(root, screen_, false);
  }

 private:
  Node build(GameObject& o, const UiRect& parent, bool canvas_root) {
    Node n;
    n.object = &o;
    // Without an enabled RectTransform an object takes its parent's whole rect. The canvas root
    // takes the rect it is handed, which is already its own.
    UiRect r = parent;
    if (!canvas_root)
      if (const auto* rt = o.get_component<RectTransform>(); rt && rt->enabled())
        r = rt->rect_in(parent);
    n.rect = {r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_};
    n.ink = n.rect;
    // This also holds for an object that merely inherited its parent's rect, so check leaves such
    // a grouping object out of the sibling comparison.
    n.fills = !canvas_root && same(r, parent);
    bool own_graphic = false;
    for (const auto& comp : o.components()) {
      auto* g = dynamic_cast<Graphic*>(comp.get());
      if (!g || !visible(*g)) continue;
      if (const auto* t = dynamic_cast<const Text*>(g)) {
        // An empty label leaves own_graphic false, so the object is still measured by its
        // children.
        if (t->text().empty()) continue;
        text(o, *t, r, n);
      }
      n.draws = own_graphic = true;
    }
    if (const auto* s = o.get_component<Selectable>(); s && s->active_and_enabled())
      n.button = true;
    for (GameObject* ch : o.children()) {
      // The object's own switch is enough here, because the walk only gets this far through active
      // parents.
      if (!ch->active_self()) continue;
      n.children.push_back(build(*ch, r, false));
      // This reference is good only until the next push_back, which may move the children.
      const Node& c = n.children.back();
      if (!c.draws) continue;
      // A container that draws nothing itself is as big as what it holds.
      if (!own_graphic) n.ink = n.draws ? unite(n.ink, c.ink) : c.ink;
      // Set after the ink is worked out: while it is still false, the first drawing child's ink
      // replaces the container's rect, and later ones are united with it. Children at (10,10
      // 20x20) and (50,10 20x20) give (10,10 60x20).
      n.draws = true;
    }
    return n;
  }

  // Measures a label against its rect and works out where its letters land.
  void text(GameObject& o, const Text& t, const UiRect& r, Node& n) {
    const TextSize s = ui_.text_size(t, t.wrap ? r.width : 0.f);
    // Sizes here are in canvas units, so the pixel slack is divided by the scale: at scale 2 it is
    // 0.375 units.
    if (s.width > r.width + kSlack / scale_ || s.height > r.height + kSlack / scale_)
      fault(o,
            fmt::format("text \"{}\" needs {:.0f}x{:.0f} but its rect is {:.0f}x{:.0f}", t.text(),
                        s.width * scale_, s.height * scale_, r.width * scale_, r.height * scale_));
    // Limited to the rect, so text that is too big is reported once above and its overflow does
    // not count as overlapping a neighbour. A label 60 wide, centred in a rect 100 wide at x 10,
    // gets its ink at x 30.
    const float w = std::min(s.width, r.width), h = std::min(s.height, r.height);
    float x = r.x, y = r.y;
    if (t.align == TextAlign::Centre) x += (r.width - w) / 2;
    if (t.align == TextAlign::Right) x += r.width - w;
    if (t.valign == TextVAlign::Middle) y += (r.height - h) / 2;
    if (t.valign == TextVAlign::Bottom) y += r.height - h;
    n.ink = {x * scale_, y * scale_, w * scale_, h * scale_};
  }

  // `box`: the nearest drawn box or mask above, which what is under it must stay inside.
  void check(const Node& n, const UiRect& box, bool box_is_parent) {
    if (n.draws && !inside(n.ink, box))
      fault(*n.object, fmt::format("{} is cut off by {} {}", show(n.ink),
                                   box_is_parent ? "the box it sits in" : "the screen", show(box)));
    // A node is tested against the box from above; its own box applies only to what is under it.
    const bool own_box = drawn_box(n);
    // A slider's or a scroll bar's handle travels over its own track.
    const bool parts_overlap =
        n.object->get_component<Slider>() || n.object->get_component<Scrollbar>();
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      const Node& a = n.children[i];
      // Comes before the skips below, so backgrounds and slider parts are still tested against
      // their box. Once a drawn box is met, everything deeper is reported against a box and not
      // the screen.
      check(a, own_box ? n.rect : box, own_box || box_is_parent);
      if (!a.draws || a.fills || parts_overlap) continue;
      // Starting after i meets each pair once, and the fault goes to the later sibling.
      for (std::size_t j = i + 1; j < n.children.size(); ++j) {
        const Node& b = n.children[j];
        if (!b.draws || b.fills) continue;
        if (overlaps(a.ink, b.ink))
          fault(*b.object,
                fmt::format("{} overlaps {} {}", show(b.ink), a.object->name(), show(a.ink)));
        else if (a.button && b.button && gap(a.rect, b.rect) < kButtonGap * scale_)
          fault(*b.object, fmt::format("button {} is {:.0f} px from the button {} {}", show(b.rect),
                                       gap(a.rect, b.rect), a.object->name(), show(a.rect)));
      }
    }
  }

  // A background that fills its parent is no box of its own, so the box further up stays in force
  // for its children. A mask is one whether or not it draws.
  static bool drawn_box(const Node& n) {
    if (n.object->get_component<RectMask>()) return true;
    const auto* img = n.object->get_component<Image>();
    return img && visible(*img) && !n.fills;
  }

  void fault(GameObject& o, std::string what) { out_.push_back({o.path(), std::move(what)}); }

  UiSystem& ui_;
  UiRect screen_;
  std::vector<LayoutFault>& out_;
  float scale_ = 1.f;
};

}  // namespace

std::vector<LayoutFault> check_layout(World& world, glm::vec2 screen) {
  std::vector<LayoutFault> faults;
  Checker checker(world, screen, faults);
  world.for_each_component<Canvas>([&](Canvas& c) {
    if (!c.active_and_enabled()) return;
    // A canvas under another is not started on its own: build reaches it as a child of the outer
    // one, and its faults would be listed twice.
    for (const GameObject* p = c.object().parent(); p; p = p->parent())
      if (p->get_component<Canvas>()) return;
    checker.canvas(c);
  });
  return faults;
}

}  // namespace ny
