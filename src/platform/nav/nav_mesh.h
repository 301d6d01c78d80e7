// A world's navigation mesh: built with Recast from the scene's static level geometry, searched
// with Detour, and home of the crowd that moves the scene's agents with local avoidance.
//
// The scene's NavMeshSettings object builds it when the scene goes live; a world without one
// builds it with the default settings the first time an agent or a query needs it. A new scene
// makes the old mesh stale. Positions are world space, metres, Y up.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMeshQuery;
class dtQueryFilter;

namespace ny {

class NavMeshAgent;
class World;

struct NavBuildSettings {
  float agent_radius = 0.4f;  // the walkable area keeps this far from walls
  float agent_height = 1.8f;  // headroom needed
  float max_climb = 0.4f;     // ledge height an agent steps up
  float max_slope = 45.0f;    // degrees from flat
  float cell_size = 0.25f;    // the voxel grid's cell, across
  float cell_height = 0.1f;   // and up
  friend bool operator==(const NavBuildSettings&, const NavBuildSettings&) = default;
};

// What an agent asks of the crowd.
struct NavAgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float max_speed = 3.5f;
  float max_acceleration = 8.0f;
  bool avoid_others = true;
};

struct NavPathResult {
  enum class Status { Complete, Partial, None };
  Status status = Status::None;
  std::vector<glm::vec3> corners;  // from the start to the reached end
};

class NavMesh {
 public:
  static constexpr const char* kServiceName = "navigation";
  static constexpr int kMaxAgents = 64;

  // The world's mesh, made (unbuilt) on first use.
  static NavMesh& of(World& world);
  static NavMesh* find(const World& world);

  explicit NavMesh(World& world);
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Builds from world-space triangles (three vertices each). False, with the reason, when
  // nothing walkable came out; the mesh is then empty and every query finds nothing.
  bool build(const std::vector<glm::vec3>& triangles, const NavBuildSettings& settings,
             std::string& error);
  // Builds from the static colliders of the world's current scene.
  bool build_from_scene(const NavBuildSettings& settings);
  // Builds with the defaults unless the current scene already has a mesh.
  void ensure_built();

  // ---- baked meshes ----
  // Writes the last build to `path` with the hash of its input; false with the reason.
  bool save_baked(const std::string& path, std::string& error) const;
  // Loads a mesh baked from input with hash `expected`. Absent: false, nothing said. Present but
  // made from other geometry or settings, or unreadable: false, with the reason in `problem`.
  // The tile's bytes are checked against the checksum written beside them and, before Detour
  // sees them, for indices and sizes that stay inside the tile.
  bool load_baked(const std::string& path, std::uint64_t expected, std::string& problem);
  // The same from the whole file's bytes: empty when loaded, else what is wrong with them.
  std::string load_baked_bytes(std::vector<unsigned char> file, std::uint64_t expected);
  static constexpr std::uint64_t kMaxBakedTile = std::uint64_t{64} << 20;
  // Where a scene's baked mesh lives in a data folder.
  static std::string baked_path(const std::string& data_dir, const std::string& scene);
  // Set while baking: scenes build their mesh afresh instead of loading a bake.
  void set_ignore_bakes(bool on) { ignore_bakes_ = on; }
  bool ignore_bakes() const { return ignore_bakes_; }
  // What was wrong with the current scene's bake, if it had a stale or broken one.
  const std::string& bake_problem() const { return bake_problem_; }
  void set_bake_problem(std::string p) { bake_problem_ = std::move(p); }
  bool loaded_from_bake() const { return from_bake_; }
  void mark_built_for_scene();
  bool ready() const;
  // A hash of the last build's input geometry and settings: a baked mesh is valid while it
  // matches.
  std::uint64_t geometry_hash() const { return hash_; }
  static std::uint64_t hash_input(const std::vector<glm::vec3>& triangles,
                                  const NavBuildSettings& settings);
  // The static colliders of the scene as triangles, what build_from_scene builds from.
  static std::vector<glm::vec3> scene_geometry(World& world);
  const NavBuildSettings& settings() const { return settings_; }

  // The closest point on the mesh within `reach` (metres, across and up) of `p`.
  std::optional<glm::vec3> nearest_point(glm::vec3 p, glm::vec3 reach = {2, 4, 2}) const;
  // A path of straight segments; Partial when the goal cannot be reached and the path ends at
  // the reachable point nearest to it.
  NavPathResult find_path(glm::vec3 from, glm::vec3 to) const;
  // The mesh's polygons as triangles, for the debug view.
  std::vector<glm::vec3> debug_triangles() const;
  // Polygons in the mesh, 0 when empty.
  int polygon_count() const;

  // ---- the crowd (used by NavMeshAgent) ----
  // -1 when the mesh is empty, the crowd is full or `at` is nowhere near the mesh.
  int add_agent(glm::vec3 at, const NavAgentParams& params);
  void remove_agent(int id);
  void set_agent_params(int id, const NavAgentParams& params);
  // False when the target is nowhere near the mesh.
  bool set_agent_target(int id, glm::vec3 target);
  void stop_agent(int id);
  // Puts the agent where its object is now (an agent whose object moves by other means).
  void place_agent(int id, glm::vec3 at);
  glm::vec3 agent_position(int id) const;
  glm::vec3 agent_desired_velocity(int id) const;
  glm::vec3 agent_velocity(int id) const;
  // The agent's path corners ahead, and the end of its corridor (the reachable goal).
  std::vector<glm::vec3> agent_corners(int id) const;
  glm::vec3 agent_corridor_end(int id) const;
  bool agent_target_pending(int id) const;
  bool agent_target_failed(int id) const;
  // Full path searches the crowd has run since it was made: a moving target re-plans through
  // the corridor, not with a new search every frame.
  int full_searches() const { return full_searches_; }

  // Detour's own objects, for benchmarks that compare against it (null while empty).
  const dtNavMeshQuery* detour_query() const;
  const dtQueryFilter& detour_filter() const;

  // Moves the crowd on by `dt` seconds of game time (once a frame, after the updates): the
  // agents follow their objects, the crowd steps, the agents that move themselves move.
  void update(float dt);
  void attach(NavMeshAgent& agent);
  void detach(NavMeshAgent& agent);

 private:
  struct Detour;
  void reset_crowd();

  World* world_;
  std::unique_ptr<Detour> dt_;
  NavBuildSettings settings_;
  std::uint64_t hash_ = 0;
  std::uint32_t built_scene_ = 0;  // the world's scene id the mesh was built for; 0 never built
  bool built_once_ = false;
  int full_searches_ = 0;
  std::vector<NavMeshAgent*> agents_;
  std::vector<unsigned char> data_;  // the tile data of the last build, for baking
  bool ignore_bakes_ = false;
  bool from_bake_ = false;
  std::string bake_problem_;
  bool init_from_data(std::vector<unsigned char> data, std::string& error);
};

}  // namespace ny
