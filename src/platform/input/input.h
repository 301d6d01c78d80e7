// Per-frame keyboard, mouse and touch state. Event sources (the SDL window, a script) feed it
// between begin_frame() calls; game code reads edges ("went down this frame"), held state,
// pointer positions and touches. Positions are window pixels with the origin at the top left.
#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input/bindings.h"
#include "platform/input/key.h"

namespace ny {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

std::string_view touch_phase_name(TouchPhase phase);

struct Touch {
  int id = -1;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};  // movement since the previous frame
  TouchPhase phase = TouchPhase::Canceled;
};

// Told of every input Input is fed, in order, with the frames between (a session's recorder).
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void frame_started() = 0;
  virtual void key(Key k, bool down) = 0;
  virtual void mouse_button(MouseButton b, bool down) = 0;
  virtual void mouse_motion(glm::vec2 at, glm::vec2 delta) = 0;
  virtual void touch(int id, TouchPhase phase, glm::vec2 at) = 0;
};

class Input {
 public:
  static constexpr const char* kServiceName = "input";

  // --- queries -------------------------------------------------------------------------------
  // Keys and buttons as game code names them: each answers through the physical control the
  // player's bindings put behind it (itself unless rebound; see set_source).
  // A gamepad's buttons press the same controls directly (see on_pad).
  bool key_down(Key k) const { return source(k).went_down || pad(k).went_down; }
  bool key(Key k) const { return source(k).held || pad(k).held; }
  bool key_up(Key k) const { return source(k).went_up || pad(k).went_up; }

  bool mouse_button_down(MouseButton b) const { return source(b).went_down || pad(b).went_down; }
  bool mouse_button(MouseButton b) const { return source(b).held || pad(b).held; }
  bool mouse_button_up(MouseButton b) const { return source(b).went_up || pad(b).went_up; }
  // Whether the player's last input came from a gamepad (hints name its buttons then).
  bool pad_in_use() const { return pad_in_use_; }
  // The physical keys and buttons themselves: the pointer of the user interface, and a panel
  // waiting for the key to bind, read these.
  bool raw_key_down(Key k) const { return keys_[index(k)].went_down; }
  bool raw_mouse_button_down(MouseButton b) const { return buttons_[index(b)].went_down; }
  bool raw_mouse_button(MouseButton b) const { return buttons_[index(b)].held; }
  bool raw_mouse_button_up(MouseButton b) const { return buttons_[index(b)].went_up; }

  // --- bindings ------------------------------------------------------------------------------
  // From now on `logical` (a key or button game code asks for) answers with the state of
  // `physical`. reset_sources puts every control back on itself.
  void set_source(Control logical, Control physical);
  void reset_sources();
  // Every input fed from now on is also told to `r` (null: none).
  void set_recorder(InputRecorder* r) { recorder_ = r; }

  glm::vec2 mouse_position() const { return mouse_position_; }
  glm::vec2 mouse_delta() const { return mouse_delta_; }  // summed over this frame's motion
  glm::vec2 scroll() const { return scroll_; }            // summed over this frame

  // Touches of this frame in the order they began: live ones and those that ended or were
  // cancelled this frame (they are gone the frame after).
  int touch_count() const { return static_cast<int>(touches_.size()); }
  // An index outside 0..touch_count()-1 gives an empty touch (id -1, phase Canceled).
  const Touch& touch(int i) const;
  std::span<const Touch> touches() const { return touches_; }
  // The touch with this id: the live one if there is one, else one that ended this frame.
  const Touch* find_touch(int id) const;

  // --- feeding -------------------------------------------------------------------------------
  // Starts a frame: clears edges, deltas and scroll, drops touches that ended last frame and
  // delivers what was held back from the previous frame (see on_key and on_touch).
  void begin_frame();
  // Repeated downs of a held key are ignored. A key that goes down and up within one frame
  // reads as down (and held) for this frame and goes up at the next begin_frame, so a quick
  // tap is never lost.
  void on_key(Key k, bool down);
  void on_mouse_button(MouseButton b, bool down);
  // A gamepad button pressing or letting go of the control game code asks for (the action's E,
  // fire's left button): it does not go through the keyboard's bindings.
  void on_pad(Control logical, bool down);
  // Absolute position and relative motion are both given: with a locked cursor the position
  // stays put while the motion keeps coming.
  void on_mouse_motion(float x, float y, float dx, float dy);
  void on_scroll(float dx, float dy);
  // Began adds a touch (for an id already down it counts as a move); Moved and Stationary
  // move it; Ended and Canceled end it. Events for an id that is not down are ignored. A touch
  // reports Began for the whole frame it went down in: a move or end in that same frame is held
  // back and reported at the next begin_frame, so the down position and the tap survive.
  void on_touch(int id, TouchPhase phase, float x, float y);
  // Releases every held key and button and cancels every touch, so nothing sticks down while
  // the window is away (alt-tab). Edges still report, like ordinary releases.
  void on_focus_lost();
  // While something covers the game (a full-screen ad), presses, new touches and mouse motion
  // do not reach it; releases still do, so that nothing sticks down. Set before the frame's
  // events are fed.
  void set_covered(bool on) { covered_ = on; }
  bool covered() const { return covered_; }

 private:
  struct Button {
    bool held = false;
    bool went_down = false;
    bool went_up = false;
    bool release_pending = false;  // went down and up within one frame

    void press();
    void release();
    void next_frame();
  };
  struct TouchState {
    glm::vec2 latest{0.0f};                 // last position fed, maybe not yet reported
    std::optional<TouchPhase> pending_end;  // ended in the frame it began in
  };

  static std::size_t index(Key k) { return static_cast<std::size_t>(k) % kKeyCount; }
  static std::size_t index(MouseButton b) {
    return static_cast<std::size_t>(b) % kMouseButtonCount;
  }
  int find_live(int id) const;
  const Button& state_of(Control c) const {
    return c.mouse ? buttons_[c.code % kMouseButtonCount] : keys_[c.code % kKeyCount];
  }
  const Button& source(Key k) const { return state_of(key_sources_[index(k)]); }
  const Button& source(MouseButton b) const { return state_of(button_sources_[index(b)]); }
  const Button& pad(Key k) const { return pad_keys_[index(k)]; }
  const Button& pad(MouseButton b) const { return pad_buttons_[index(b)]; }
  std::array<Button, kKeyCount> pad_keys_{};
  std::array<Button, kMouseButtonCount> pad_buttons_{};
  bool pad_in_use_ = false;
  bool covered_ = false;
  InputRecorder* recorder_ = nullptr;
  static std::array<Control, kKeyCount> own_keys();
  static std::array<Control, kMouseButtonCount> own_buttons();
  std::array<Control, kKeyCount> key_sources_ = own_keys();
  std::array<Control, kMouseButtonCount> button_sources_ = own_buttons();

  std::array<Button, kKeyCount> keys_{};
  std::array<Button, kMouseButtonCount> buttons_{};
  glm::vec2 mouse_position_{0.0f};
  glm::vec2 mouse_delta_{0.0f};
  glm::vec2 scroll_{0.0f};
  std::vector<Touch> touches_;     // reported state
  std::vector<TouchState> extra_;  // parallel to touches_
};

}  // namespace ny
