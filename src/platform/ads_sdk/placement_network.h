// The placement network's SDK as the game sees it: initialised with a game identifier, it loads
// and shows ads by placement name, reporting each call to the listener passed with it.
//
// Threads: operations may be called from any thread and never block on the network; listeners
// are called on the network's own thread. clear_listeners() drops every listener the network
// still holds: once it returns, none is running and none will be called again (when called from
// inside a listener, only the latter holds). Listeners must not wait for the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ny::ads_sdk {

enum class PlacementError {
  Unknown,
  NotInitialized,
  InitializationFailed,
  InvalidArgument,
  NoFill,
  Timeout,
  NotReady,
  AlreadyShowing,
  PlayerError,
  Internal
};

// "UNKNOWN", "NOT_INITIALIZED", "INITIALIZATION_FAILED", "INVALID_ARGUMENT", "NO_FILL",
// "TIMEOUT", "NOT_READY", "ALREADY_SHOWING", "PLAYER_ERROR", "INTERNAL".
std::string_view placement_error_name(PlacementError error);
std::optional<PlacementError> placement_error_from_name(std::string_view name);

// How a show that reached the screen ended. The values are the network's state numbers.
enum class ShowCompletion {
  Skipped = 0,    // closed before the end; a rewarded placement grants nothing
  Completed = 1,  // watched to the end
  Unknown = 2     // ended without a known result (an error in the player, for instance)
};

struct PlacementInitListener {
  std::function<void()> on_complete{};
  std::function<void(PlacementError, const std::string& message)> on_failed{};
};

struct PlacementLoadListener {
  std::function<void(const std::string& placement)> on_loaded{};
  std::function<void(const std::string& placement, PlacementError, const std::string& message)>
      on_failed{};
};

struct PlacementShowListener {
  std::function<void(const std::string& placement, PlacementError, const std::string& message)>
      on_failed{};
  std::function<void(const std::string& placement)> on_start{};
  std::function<void(const std::string& placement)> on_click{};
  std::function<void(const std::string& placement, ShowCompletion)> on_complete{};
};

class PlacementNetwork {
 public:
  virtual ~PlacementNetwork() = default;

  // Each call reports once to its listener, on completion or failure.
  virtual void initialize(std::string_view game_id, bool test_mode,
                          PlacementInitListener listener) = 0;
  virtual bool is_initialized() const = 0;

  // A placement is loaded for one show; show it, then load it again. Loading before
  // initialisation completes fails with NotInitialized, an unknown placement with
  // InvalidArgument.
  virtual void load(std::string_view placement, PlacementLoadListener listener) = 0;
  // A placement that is not loaded fails with NotReady; a second ad while one is on screen with
  // AlreadyShowing.
  virtual void show(std::string_view placement, PlacementShowListener listener) = 0;

  virtual void clear_listeners() = 0;
};

}  // namespace ny::ads_sdk
