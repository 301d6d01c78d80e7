/*
 * Turns a stream of key, button, mouse and touch events into state that holds still for one frame.
 * begin_frame() clears the last frame's edges and sums and lets through what was held back; the
 * on_* calls then add to the new frame, and the header's queries read the result. Physical and
 * gamepad presses are kept in separate Button arrays, which key() and mouse_button() combine.
 * touches_ and extra_ run in parallel, so whatever adds or drops an entry in one must do the same
 * in the other.
 */
#include "platform/input/input.h"

namespace ny {

namespace {

bool is_end(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

std::string_view touch_phase_name(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

void Input::Button::press() {
  if (release_pending) {
    // Down, up, down within one frame: it is simply still down.
    release_pending = false;
    return;
  }
  // Key repeat can send more downs while the key is held; returning here keeps went_down from
  // firing again.
  if (held) return;
  held = true;
  went_down = true;
}

void Input::Button::release() {
  // A release with no press behind it is ignored, such as the up of a key whose down was dropped
  // while covered.
  if (!held || release_pending) return;
  if (went_down) {
    // Keep it down for the rest of this frame so the press is seen; it goes up next frame.
    release_pending = true;
    return;
  }
  held = false;
  went_up = true;
}

// Edges are cleared before the pending release is handled, because that release sets went_up for
// the frame now starting. A quick tap reads as down and held in one frame, then as up and not held
// in the next.
void Input::Button::next_frame() {
  went_down = false;
  went_up = false;
  if (release_pending) {
    release_pending = false;
    held = false;
    went_up = true;
  }
}

const Touch& Input::touch(int i) const {
  static const Touch kNone{};
  if (i < 0 || i >= touch_count()) return kNone;
  return touches_[static_cast<std::size_t>(i)];
}

// A touch whose end is held back no longer counts as live, so a new Began with the same id gets
// its own entry.
int Input::find_live(int id) const {
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (touches_[i].id == id && !is_end(touches_[i].phase) && !extra_[i].pending_end) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The pointer aims into touches_, so use it only until the next touch is added or begin_frame()
// rebuilds the list.
const Touch* Input::find_touch(int id) const {
  const int live = find_live(id);
  if (live >= 0) return &touches_[static_cast<std::size_t>(live)];
  for (const Touch& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

void Input::begin_frame() {
  if (recorder_) recorder_->frame_started();
  for (Button& k : keys_) k.next_frame();
  for (Button& b : buttons_) b.next_frame();
  for (Button& k : pad_keys_) k.next_frame();
  for (Button& b : pad_buttons_) b.next_frame();
  mouse_delta_ = glm::vec2(0.0f);
  scroll_ = glm::vec2(0.0f);

  // Compacts both vectors in place and keeps their order. kept never passes i, so a write cannot
  // land on an entry still to be read.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (is_end(touches_[i].phase)) continue;
    Touch t = touches_[i];
    TouchState s = extra_[i];
    // For a touch that was Began, latest may be ahead of position: down at (10, 10) and moved to
    // (30, 10) in one frame gives a delta of (20, 0) now. Otherwise the two are already equal and
    // delta falls to zero.
    t.delta = s.latest - t.position;
    t.position = s.latest;
    // The held-back end becomes this frame's phase, which makes the next begin_frame() drop the
    // touch.
    if (s.pending_end) {
      t.phase = *s.pending_end;
      s.pending_end.reset();
    } else {
      t.phase = (t.delta != glm::vec2(0.0f)) ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    touches_[kept] = t;
    extra_[kept] = s;
    ++kept;
  }
  touches_.resize(kept);
  extra_.resize(kept);
}

void Input::on_key(Key k, bool down) {
  // A covered press is still recorded, but changes neither the key nor pad_in_use_.
  if (covered_ && down) {
    if (recorder_) recorder_->key(k, down);
    return;
  }
  Button& b = keys_[index(k)];
  down ? b.press() : b.release();
  pad_in_use_ = false;
  if (recorder_) recorder_->key(k, down);
}

void Input::on_mouse_button(MouseButton button, bool down) {
  if (covered_ && down) {
    if (recorder_) recorder_->mouse_button(button, down);
    return;
  }
  Button& b = buttons_[index(button)];
  down ? b.press() : b.release();
  pad_in_use_ = false;
  if (recorder_) recorder_->mouse_button(button, down);
}

void Input::on_mouse_motion(float x, float y, float dx, float dy) {
  mouse_position_ = glm::vec2(x, y);
  if (!covered_) mouse_delta_ += glm::vec2(dx, dy);
  if (recorder_) recorder_->mouse_motion({x, y}, {dx, dy});
}

void Input::on_scroll(float dx, float dy) { scroll_ += glm::vec2(dx, dy); }

void Input::on_touch(int id, TouchPhase phase, float x, float y) {
  if (recorder_) recorder_->touch(id, phase, {x, y});
  const glm::vec2 pos(x, y);
  const int found = find_live(id);
  // Only an id that is not live is turned away while covered, so a finger already down can still
  // move and lift.
  if (found < 0 && covered_) return;
  if (found < 0) {
    // A touch that ended earlier this frame keeps its record until the next frame; a new touch
    // with the same id gets a record of its own.
    if (phase == TouchPhase::Began) {
      touches_.push_back(Touch{id, pos, glm::vec2(0.0f), TouchPhase::Began});
      extra_.push_back(TouchState{pos, std::nullopt});
    }
    return;
  }
  const auto i = static_cast<std::size_t>(found);
  Touch& t = touches_[i];
  TouchState& s = extra_[i];
  s.latest = pos;
  if (t.phase == TouchPhase::Began) {
    // Held back to the next frame; Began keeps its down position for this one.
    if (is_end(phase)) s.pending_end = phase;
    return;
  }
  // position holds the place of the last event, so each event adds just its own step: x from 10 to
  // 14 and then 19 adds 4 and 5, a delta of 9. A finger that returns to its start within the frame
  // has a zero delta but stays Moved.
  t.delta += pos - t.position;
  t.position = pos;
  if (is_end(phase)) {
    t.phase = phase;
  } else if (t.delta != glm::vec2(0.0f)) {
    t.phase = TouchPhase::Moved;
  }
}

void Input::on_focus_lost() {
  // Written down as ordinary releases, so that a recorded session lets go where this one did.
  if (recorder_) {
    // Must run before the releases below, which can clear held.
    for (std::size_t i = 0; i < kKeyCount; ++i)
      if (keys_[i].held) recorder_->key(static_cast<Key>(i), false);
    for (std::size_t i = 0; i < kMouseButtonCount; ++i)
      if (buttons_[i].held) recorder_->mouse_button(static_cast<MouseButton>(i), false);
  }
  for (Button& k : keys_) k.release();
  for (Button& b : buttons_) b.release();
  for (Button& k : pad_keys_) k.release();
  for (Button& b : pad_buttons_) b.release();
  // A Canceled event never adds or removes an entry in on_touch(), so the indices stay good
  // through this loop.
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (is_end(touches_[i].phase) || extra_[i].pending_end) continue;
    const glm::vec2 at = extra_[i].latest;
    on_touch(touches_[i].id, TouchPhase::Canceled, at.x, at.y);
  }
}

std::array<Control, kKeyCount> Input::own_keys() {
  std::array<Control, kKeyCount> a{};
  for (std::size_t i = 0; i < kKeyCount; ++i) a[i] = {false, static_cast<std::uint8_t>(i)};
  return a;
}

std::array<Control, kMouseButtonCount> Input::own_buttons() {
  std::array<Control, kMouseButtonCount> a{};
  for (std::size_t i = 0; i < kMouseButtonCount; ++i) a[i] = {true, static_cast<std::uint8_t>(i)};
  return a;
}

// The modulo keeps any code inside its table.
void Input::set_source(Control logical, Control physical) {
  if (logical.mouse)
    button_sources_[logical.code % kMouseButtonCount] = physical;
  else
    key_sources_[logical.code % kKeyCount] = physical;
}

void Input::reset_sources() {
  key_sources_ = own_keys();
  button_sources_ = own_buttons();
}

void Input::on_pad(Control logical, bool down) {
  if (covered_ && down) return;
  // Stored under the logical control and apart from the keyboard, so letting go of a pad button
  // does not release a key that is still held.
  Button& b = logical.mouse ? pad_buttons_[logical.code % kMouseButtonCount]
                            : pad_keys_[logical.code % kKeyCount];
  if (down)
    b.press();
  else
    b.release();
  pad_in_use_ = true;
}

}  // namespace ny
