#include "platform/app/engine.h"

#include "platform/ads_sdk/simulated_ads.h"
#include "platform/app/scene_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world_internals.h"
#include "platform/input/axes.h"
#include "platform/input/input.h"
#include "platform/input/script_player.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_scene.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"

namespace ny {

void Engine::frame(float real_dt) {
  World& w = world_;
  const Services& s = w.services();
  WorldInternals::begin_frame(w, real_dt);
  const float real = w.time().unscaled_delta;

  // 1. platform events
  Input* input = s.find<Input>();
  if (input) {
    input->begin_frame();
    // A full-screen ad covers the game: only the ad takes the player's input.
    const auto* ads = s.find<ads_sdk::SimulatedAds>();
    input->set_covered(ads && ads->current_overlay().has_value());
  }
  if (events_) WorldInternals::guarded(w, "platform events", [&] { events_->pump(); });
  if (input) {
    if (script_) WorldInternals::guarded(w, "script", [&] { script_->step(*input, real); });
    if (auto* axes = s.find<AxisRegistry>()) axes->update(*input, real);
  }
  if (auto* scenes = s.find<SceneManager>())
    WorldInternals::guarded(w, "scene loads", [&] { scenes->poll(); });
  if (auto* ui = s.find<UiSystem>(); ui && input)
    WorldInternals::guarded(w, "pointer input",
                            [&] { ui->process_input(w, *input, screen_size_); });

  // 2. work posted from other threads
  WorldInternals::drain_main_queue(w);
  // 3. first runs
  WorldInternals::run_first_runs(w);

  // 4. fixed steps
  for (int n = 0; n < kMaxFixedSteps && WorldInternals::begin_fixed_step(w); ++n) {
    WorldInternals::run_physics_step_callbacks(w);
    if (auto* physics = s.find<PhysicsScene>()) {
      WorldInternals::guarded(w, "physics world", [&] { physics->step(w.time().fixed_step); });
      WorldInternals::guarded(w, "physics events", [&] { physics->deliver_trigger_events(); });
    }
    WorldInternals::end_fixed_step(w);
  }

  // 5. per-frame callbacks; the navigation crowd then moves on with what they asked of it
  WorldInternals::run_updates(w);
  if (auto* nav = s.find<NavMesh>())
    WorldInternals::guarded(w, "navigation", [&] { nav->update(w.time().delta); });
  // 6. routines and delayed calls
  WorldInternals::run_routines_and_calls(w);

  // 7. end of frame: destructions and a scene switch
  WorldInternals::end_of_frame(w);

  // 8. late work, by real time: sounds take the places of their objects (a sound card plays on
  // through a time scale of 0, and so does the null device, whose clock in headless runs is the
  // fixed frame time); the store commits what the frame saved; the simulated ad networks move on
  if (auto* audio = s.find<AudioSystem>())
    WorldInternals::guarded(w, "audio", [&] { audio->update(static_cast<double>(real)); });
  if (auto* store = s.find<PrefStore>()) store->end_frame();
  if (auto* ads = s.find<ads_sdk::SimulatedAds>())
    WorldInternals::guarded(w, "ad networks", [&] { ads->advance(static_cast<double>(real)); });
  ++frames_run_;
}

}  // namespace ny
