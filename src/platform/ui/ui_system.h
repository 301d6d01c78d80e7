// The user interface of one world: lays out every canvas, hands the renderer its draw list, and
// turns mouse and touch input into pointer events for the topmost element under each pointer.
//
// Draw order: canvases by sort order (ties by creation), each canvas's tree parent before
// children, siblings in order; what draws later is on top and takes the pointer first. Only the
// nearest Graphic with raycast_target takes a hit; the event goes to the nearest object on or
// above it that handles pointers (a Selectable or a PointerHandler component), and that object
// gets the pointer's drags and its up. A button clicks when the up lands on the same button
// that took the down. Inactive objects and disabled components neither draw nor take hits, and
// an active ScreenCover hides everything drawn before it from drawing and from the pointer.
// Pointer input is delivered only while an active EventSystem exists.
#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/font.h"
#include "platform/render/render_frame.h"
#include "platform/ui/pointer.h"

namespace ny {

class Renderer;
class Text;
class Graphic;
class RectTransform;
class Canvas;

// The pointer `tap` uses, apart from the mouse and every finger.
inline constexpr int kTapPointerId = -2;

// The headless screen, and the size assumed before the first frame reports one.
inline constexpr glm::vec2 kDefaultUiScreenSize{1280.f, 720.f};

class UiSystem {
 public:
  static constexpr const char* kServiceName = "user interface";

  UiSystem();
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The world's UI system, made on first use; it lives as long as the world.
  static UiSystem& of(World& world);
  // The world's UI system if one was made.
  static UiSystem* find(const World& world);

  // Once a frame after input is read: mouse (pointer -1) and touches to pointer events.
  void process_input(World& world, const Input& input, glm::vec2 screen_size);
  // The frame's UI draw list in screen pixels, in draw order. Appends to `out`.
  void build_commands(World& world, glm::vec2 screen_size, std::vector<UiCommand>& out);
  // A pointer down and up at the centre of the active UI object named `name`, hit-tested like
  // real input. False, with an error line, when there is no such object, no active event system,
  // or something else is on top there.
  bool tap(World& world, const std::string& name);

  // Single pointer steps, the way process_input feeds them (scripts and tests drive them too).
  void pointer_down(World& world, int pointer_id, glm::vec2 screen_point);
  void pointer_move(World& world, int pointer_id, glm::vec2 screen_point);
  void pointer_up(World& world, int pointer_id, glm::vec2 screen_point, bool cancelled = false);
  // Lets go of every pointer without clicking: the elements holding one get their up (scene
  // loads, the event system going away).
  void cancel_pointers(World& world);
  bool pointer_is_down(int pointer_id) const;

  // The topmost raycast-target element at a screen point, or null.
  GameObject* hit_test(World& world, glm::vec2 screen_point) const;
  // The object that takes a pointer going down at that point (the handler found from the hit).
  GameObject* event_target_at(World& world, glm::vec2 screen_point) const;

  glm::vec2 screen_size() const { return screen_size_; }
  void set_screen_size(glm::vec2 size);

  // How big a label's text is in canvas units (the font is DejaVu Sans, found at run time; it
  // measures zero without one).
  TextSize text_size(const Text& text, float wrap_width = 0.f) const;
  const Font& font() const;

  // Pictures become textures through this renderer (none: images draw as their colour).
  void set_renderer(Renderer* renderer);
  // Where relative picture paths set from code are looked up.
  void set_data_dir(std::string dir) { data_dir_ = std::move(dir); }
  const std::string& data_dir() const { return data_dir_; }

 private:
  struct Pointer;
  struct Element;
  struct Texture {
    TextureId id = 0;
    int width = 0;
    int height = 0;
    bool failed = false;
  };

  // Every drawable element in draw order, with its screen rect and clip.
  void collect(World& world, std::vector<Element>& out) const;
  GameObject* hit_in(const std::vector<Element>& elements, glm::vec2 p) const;
  GameObject* handler_for(GameObject* hit) const;
  void refresh_hover(World& world, glm::vec2 mouse, bool mouse_present);
  void send(World& world, Pointer& ptr, int kind, glm::vec2 position, glm::vec2 delta);
  void release(World& world, Pointer& ptr);
  const Texture& texture_for(const std::string& file);
  static void press_controls(GameObject* o, bool on);

  glm::vec2 screen_size_ = kDefaultUiScreenSize;
  // Shared: a handler may load a scene (which cancels every pointer) while its event runs.
  std::map<int, std::shared_ptr<Pointer>> pointers_;
  ComponentHandle hovered_;  // the Selectable the mouse is over
  Renderer* renderer_ = nullptr;
  std::map<std::string, Texture, std::less<>> textures_;
  std::string data_dir_;
  bool preload_ = true;  // a scene came: read all its pictures at the next draw
  mutable std::unique_ptr<Font> font_;
  // When the hover was last looked for, and what the mouse and the world were then.
  struct HoverCheck {
    bool valid = false;
    glm::vec2 mouse{0.f};
    std::uint64_t live_changes = 0;
    double at = 0;
  };
  static constexpr double kHoverRecheckSeconds = 0.5;
  HoverCheck hover_checked_;
  mutable std::vector<Element> hit_scratch_;
  mutable std::vector<Canvas*> canvas_scratch_;
  mutable bool hit_scratch_busy_ = false;
};

}  // namespace ny
