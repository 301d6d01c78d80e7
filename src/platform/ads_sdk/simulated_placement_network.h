// A placement ad network that exists only on this machine: it initialises, fills, fails and
// shows its placements as its settings say, calling every listener on a thread of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/placement_network.h"

namespace ny::ads_sdk {

class SimulatedPlacementNetwork final : public PlacementNetwork {
 public:
  SimulatedPlacementNetwork(const PlacementSettings& settings,
                            const SimulationSettings& simulation);
  ~SimulatedPlacementNetwork() override;  // stops the network's thread
  SimulatedPlacementNetwork(const SimulatedPlacementNetwork&) = delete;
  SimulatedPlacementNetwork& operator=(const SimulatedPlacementNetwork&) = delete;

  void initialize(std::string_view game_id, bool test_mode,
                  PlacementInitListener listener) override;
  bool is_initialized() const override;
  void load(std::string_view placement, PlacementLoadListener listener) override;
  void show(std::string_view placement, PlacementShowListener listener) override;
  void clear_listeners() override;

  void configure(const PlacementSettings& settings);
  void set_time_scale(double scale);
  void set_auto_close(bool auto_close);
  // With a driven clock: moves it on, then waits until what it reached has been raised.
  void advance_clock(double wall_seconds);
  void settle() const;

  std::optional<OverlayState> current_overlay() const;
  bool click_close();
  int initialize_calls() const;
  // Loads of a placement asked for so far, refused ones included.
  int load_calls(std::string_view placement) const;
  std::string game_id() const;  // of the completed initialisation
  bool test_mode() const;

  std::thread::id event_thread() const;

  struct Core;

 private:
  std::unique_ptr<Core> core_;
};

}  // namespace ny::ads_sdk
