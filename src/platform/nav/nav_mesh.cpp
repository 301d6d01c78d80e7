#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/geometric.hpp>
#include <sstream>

#include "platform/core/files.h"
#include "platform/core/fnv_hash.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_tile_check.h"
#include "platform/physics/collider.h"

namespace ny {

namespace {

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 64;
// A search opens at most this many polygons (the query's node pool) and takes at most this many
// steps, whatever the mesh holds: a broken mesh gives a partial path, never a stalled frame.
constexpr int kSearchNodes = 4096;
constexpr int kMaxSearchSteps = 8192;

glm::vec3 to_glm(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

struct NavMesh::Detour {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;

  Detour() {
    filter.setIncludeFlags(kNavWalkableFlag);
    filter.setExcludeFlags(0);
  }
  ~Detour() { clear(); }
  void clear() {
    if (crowd) dtFreeCrowd(crowd);
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
  }
  dtPolyRef nearest(glm::vec3 p, glm::vec3 reach, float* out) const {
    if (!query) return 0;
    dtPolyRef ref = 0;
    const float c[3] = {p.x, p.y, p.z};
    const float e[3] = {reach.x, reach.y, reach.z};
    if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, out))) return 0;
    return ref;
  }
  const dtCrowdAgent* agent(int id) const {
    if (!crowd || id < 0 || id >= crowd->getAgentCount()) return nullptr;
    const dtCrowdAgent* a = crowd->getAgent(id);
    return a && a->active ? a : nullptr;
  }
  dtCrowdAgent* editable(int id) {
    if (!crowd || id < 0 || id >= crowd->getAgentCount()) return nullptr;
    dtCrowdAgent* a = crowd->getEditableAgent(id);
    return a && a->active ? a : nullptr;
  }
};

NavMesh& NavMesh::of(World& world) {
  if (NavMesh* n = find(world)) return *n;
  return world.services().own(std::make_unique<NavMesh>(world));
}

NavMesh* NavMesh::find(const World& world) { return world.services().find<NavMesh>(); }

NavMesh::NavMesh(World& world) : world_(&world), dt_(std::make_unique<Detour>()) {}

// Defined here because unique_ptr needs the complete Detour type to delete it.
NavMesh::~NavMesh() = default;

bool NavMesh::ready() const { return dt_->mesh != nullptr; }

std::uint64_t NavMesh::hash_input(const std::vector<glm::vec3>& triangles,
                                  const NavBuildSettings& s) {
  std::uint64_t h = kFnvStart;
  const float numbers[] = {s.agent_radius, s.agent_height, s.max_climb,
                           s.max_slope,    s.cell_size,    s.cell_height};
  h = fnv(h, numbers, sizeof numbers);
  if (!triangles.empty()) h = fnv(h, triangles.data(), triangles.size() * sizeof(glm::vec3));
  return h;
}

std::vector<glm::vec3> NavMesh::scene_geometry(World& world) {
  // By the objects' own switches, so that a scene built for checking, not yet live, gives the
  // geometry it will have once it is.
  const auto shown = [](const GameObject& o) {
    // One switched-off ancestor is enough to leave the object out.
    for (const GameObject* p = &o; p; p = p->parent())
      if (!p->active_self()) return false;
    return true;
  };
  std::vector<glm::vec3> triangles;
  // The order of the objects and their components sets the order of the triangles, and through it
  // the hash.
  for (GameObject* o : world.all_objects()) {
    if (o->pending_destroy() || !shown(*o)) continue;
    for (const auto& c : o->components()) {
      const auto* col = dynamic_cast<const Collider*>(c.get());
      if (col && col->enabled() && col->is_static_geometry()) col->world_triangles(triangles);
    }
  }
  return triangles;
}

bool NavMesh::build_from_scene(const NavBuildSettings& settings) {
  std::string error;
  const bool ok = build(scene_geometry(*world_), settings, error);
  // Recorded even when the build failed, so ensure_built does not repeat a failing build on each
  // call for the same scene.
  built_scene_ = world_->scene_id();
  if (!ok) log_warning("navigation: " + error + " in scene \"" + world_->scene_name() + "\"");
  return ok;
}

void NavMesh::ensure_built() {
  if (built_once_ && built_scene_ == world_->scene_id()) return;
  build_from_scene(NavBuildSettings{});
}

bool NavMesh::build(const std::vector<glm::vec3>& triangles, const NavBuildSettings& s,
                    std::string& error) {
  built_once_ = true;
  from_bake_ = false;
  // The agents' places in the old crowd go with it; they join the new one at their next step.
  for (NavMeshAgent* a : agents_) a->id_ = -1;
  dt_->clear();
  settings_ = s;
  hash_ = hash_input(triangles, s);
  full_searches_ = 0;
  if (triangles.size() < 3) {
    error = "no level geometry to walk on";
    return false;
  }
  if (!(s.cell_size > 0.01f) || !(s.cell_height > 0.01f) || !(s.agent_height > 0) ||
      !(s.agent_radius >= 0) || !(s.max_climb >= 0)) {
    error = "navigation settings out of range";
    return false;
  }

  std::vector<unsigned char> data;
  if (!bake_nav_tile(triangles, s, data, error)) return false;
  return init_from_data(std::move(data), error);
}

bool NavMesh::init_from_data(std::vector<unsigned char> data, std::string& error) {
  dt_->clear();
  // Detour reads its tile without a single check; a bad index there is a crash or a hang.
  if (!check_nav_tile(data.data(), data.size(), error)) {
    data_.clear();
    return false;
  }
  data_ = std::move(data);
  // Detour keeps the tile's memory: it gets a copy of its own, freed with the mesh.
  auto* tile = static_cast<unsigned char*>(dtAlloc(data_.size(), DT_ALLOC_PERM));
  if (!tile) {
    error = "out of memory for the navigation data";
    return false;
  }
  std::memcpy(tile, data_.data(), data_.size());
  dt_->mesh = dtAllocNavMesh();
  if (!dt_->mesh ||
      dtStatusFailed(dt_->mesh->init(tile, static_cast<int>(data_.size()), DT_TILE_FREE_DATA))) {
    dtFree(tile);  // a tile that did not go in stays ours
    dt_->clear();
    data_.clear();
    error = "cannot load the navigation data";
    return false;
  }
  dt_->query = dtAllocNavMeshQuery();
  if (!dt_->query || dtStatusFailed(dt_->query->init(dt_->mesh, kSearchNodes))) {
    dt_->clear();
    data_.clear();
    error = "cannot search the navigation mesh";
    return false;
  }
  reset_crowd();
  return true;
}

// ---------------------------------------------------------------- baked meshes

namespace {

// The second format adds a checksum over the tile: the hash only says what the mesh was made
// from, not that the bytes on disk are still the ones written.
constexpr char kBakeMagic[8] = {'N', 'Y', 'N', 'A', 'V', 'M', '0', '2'};
constexpr char kOldBakeMagic[8] = {'N', 'Y', 'N', 'A', 'V', 'M', '0', '1'};
constexpr std::size_t kBakeHeader = sizeof kBakeMagic + 3 * sizeof(std::uint64_t);

std::uint64_t body_checksum(const unsigned char* body, std::size_t n) {
  return fnv(kFnvStart, body, n);
}

}  // namespace

std::string NavMesh::baked_path(const std::string& data_dir, const std::string& scene) {
  return data_dir + "/navmesh/" + scene + ".navmesh";
}

// Stops ensure_built from replacing a mesh that did not come from build_from_scene.
void NavMesh::mark_built_for_scene() {
  built_once_ = true;
  built_scene_ = world_->scene_id();
}

bool NavMesh::save_baked(const std::string& path, std::string& error) const {
  if (data_.empty()) {
    error = "no navigation mesh to bake";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written aside and moved over, so a failed write never leaves half a file.
  const std::uint64_t size = data_.size();
  const std::uint64_t sum = body_checksum(data_.data(), data_.size());
  std::string bytes(kBakeMagic, sizeof kBakeMagic);
  bytes.append(reinterpret_cast<const char*>(&hash_), sizeof hash_);
  bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
  bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
  bytes.append(reinterpret_cast<const char*>(data_.data()), data_.size());
  return replace_file(path, bytes, error, ".part");
}

bool NavMesh::load_baked(const std::string& path, std::uint64_t expected, std::string& problem) {
  const FileRead file = read_file_capped(path, file_caps::kNavMesh, "a baked navigation mesh");
  if (!file.ok()) {
    if (file.fault != ReadFault::Missing) problem = path + ": " + file.why;
    return false;  // no bake at all is not a fault: the mesh is built
  }
  std::vector<unsigned char> bytes(file.bytes.begin(), file.bytes.end());
  const std::string why = load_baked_bytes(std::move(bytes), expected);
  if (why.empty()) return true;
  problem = path + ": " + why;
  return false;
}

std::string NavMesh::load_baked_bytes(std::vector<unsigned char> file, std::uint64_t expected) {
  const unsigned char* bytes = file.data();
  const std::size_t n = file.size();
  std::uint64_t field[3] = {};  // the input's hash, the tile's size, the tile's checksum
  if (n >= sizeof kOldBakeMagic && std::memcmp(bytes, kOldBakeMagic, sizeof kOldBakeMagic) == 0)
    return "baked without a checksum by an older version (run nightyard --bake-navmesh)";
  if (n < kBakeHeader || std::memcmp(bytes, kBakeMagic, sizeof kBakeMagic) != 0)
    return "not a baked navigation mesh";
  std::memcpy(field, bytes + sizeof kBakeMagic, sizeof field);
  const std::uint64_t hash = field[0], size = field[1], sum = field[2];
  if (size == 0 || size > kMaxBakedTile) return "not a baked navigation mesh";
  if (hash != expected)
    return "stale: the scene's level geometry or navigation settings changed since it was baked "
           "(run nightyard --bake-navmesh)";
  if (n - kBakeHeader < size) return "cut short";
  if (n - kBakeHeader > size) return "longer than the mesh it holds";
  const unsigned char* body = bytes + kBakeHeader;
  if (body_checksum(body, size) != sum) return "corrupt: its content does not match its checksum";
  for (NavMeshAgent* a : agents_) a->id_ = -1;
  std::string error;
  file.erase(file.begin(), file.begin() + kBakeHeader);
  if (!init_from_data(std::move(file), error)) return "corrupt: " + error;
  hash_ = expected;
  from_bake_ = true;
  full_searches_ = 0;
  mark_built_for_scene();
  return {};
}

void NavMesh::reset_crowd() {
  if (dt_->crowd) dtFreeCrowd(dt_->crowd);
  dt_->crowd = dtAllocCrowd();
  // Agents up to this radius; a bigger one is avoided as if it were this big.
  if (!dt_->crowd || !dt_->crowd->init(kMaxAgents, 2.0f, dt_->mesh)) {
    if (dt_->crowd) dtFreeCrowd(dt_->crowd);
    dt_->crowd = nullptr;
    return;
  }
  // Only slot 0 is adjusted, since crowd_params gives each agent avoidance type 0 and filter 0.
  // These three values set how many candidate velocities are sampled; the other fields keep the
  // crowd's defaults.
  dtObstacleAvoidanceParams avoid = *dt_->crowd->getObstacleAvoidanceParams(0);
  avoid.adaptiveDivs = 7;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 3;
  dt_->crowd->setObstacleAvoidanceParams(0, &avoid);
  *dt_->crowd->getEditableFilter(0) = dt_->filter;
}

std::optional<glm::vec3> NavMesh::nearest_point(glm::vec3 p, glm::vec3 reach) const {
  float out[3];
  if (!dt_->nearest(p, reach, out)) return std::nullopt;
  return to_glm(out);
}

NavPathResult NavMesh::find_path(glm::vec3 from, glm::vec3 to) const {
  NavPathResult r;
  float start[3], end[3];
  const glm::vec3 reach(2, 4, 2);
  const dtPolyRef a = dt_->nearest(from, reach, start);
  // A goal off the mesh goes to the mesh's nearest point, however far.
  dtPolyRef b = dt_->nearest(to, reach, end);
  if (!b) b = dt_->nearest(to, glm::vec3(50, 50, 50), end);
  if (!a || !b) return r;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  // In steps, so that the search has a ceiling; one that reaches it keeps the best it found.
  dtStatus st = dt_->query->initSlicedFindPath(a, b, start, end, &dt_->filter);
  if (dtStatusInProgress(st)) {
    int steps = 0;
    st = dt_->query->updateSlicedFindPath(kMaxSearchSteps, &steps);
  }
  if (dtStatusFailed(st)) return r;
  // Unfinished, it ends at the polygon it got closest to the goal by: a partial path.
  const bool cut_off = dtStatusInProgress(st);
  st = dt_->query->finalizeSlicedFindPath(polys, &npolys, kMaxPathPolys);
  if (cut_off) st |= DT_PARTIAL_RESULT;
  if (dtStatusFailed(st) || npolys == 0) return r;
  float goal[3];
  dtVcopy(goal, end);
  if (polys[npolys - 1] != b) {
    // The goal's polygon is out of reach: stop at the closest point of the last one reached.
    dt_->query->closestPointOnPoly(polys[npolys - 1], end, goal, nullptr);
  }
  float corners[kMaxCorners * 3];
  int ncorners = 0;
  dt_->query->findStraightPath(start, goal, polys, npolys, corners, nullptr, nullptr, &ncorners,
                               kMaxCorners);
  for (int i = 0; i < ncorners; ++i) r.corners.push_back(to_glm(corners + i * 3));
  const bool partial = polys[npolys - 1] != b || dtStatusDetail(st, DT_PARTIAL_RESULT);
  r.status = partial ? NavPathResult::Status::Partial : NavPathResult::Status::Complete;
  return r;
}

const dtNavMeshQuery* NavMesh::detour_query() const { return dt_->query; }
const dtQueryFilter& NavMesh::detour_filter() const { return dt_->filter; }

int NavMesh::polygon_count() const {
  if (!dt_->mesh) return 0;
  const dtNavMesh& m = *dt_->mesh;
  int n = 0;
  // Tile slots that are not in use have no header and are passed over.
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* t = m.getTile(i);
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

std::vector<glm::vec3> NavMesh::debug_triangles() const {
  std::vector<glm::vec3> out;
  if (!dt_->mesh) return out;
  const dtNavMesh& m = *dt_->mesh;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* t = m.getTile(i);
    if (!t || !t->header) continue;
    for (int p = 0; p < t->header->polyCount; ++p) {
      const dtPoly& poly = t->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = t->detailMeshes[p];
      for (int j = 0; j < pd.triCount; ++j) {
        // Each detail triangle takes four bytes: three vertex numbers and one of edge flags, hence
        // the stride of 4.
        const unsigned char* tri = &t->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        for (int k = 0; k < 3; ++k) {
          // Numbers below vertCount are the polygon's own corners; the rest are extra height
          // samples. In a polygon of 5 corners, number 6 is the detail vertex at vertBase + 1.
          const float* v = tri[k] < poly.vertCount
                               ? &t->verts[poly.verts[tri[k]] * 3]
                               : &t->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
          out.push_back(to_glm(v));
        }
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- the crowd

namespace {

// Brings an agent's wishes into the range the crowd accepts. The upper radius of 2 has to match
// the largest radius given to the crowd in reset_crowd.
dtCrowdAgentParams crowd_params(const NavAgentParams& p) {
  dtCrowdAgentParams c{};
  c.radius = std::clamp(p.radius, 0.05f, 2.0f);
  c.height = std::max(p.height, 0.1f);
  c.maxAcceleration = std::max(p.max_acceleration, 0.0f);
  c.maxSpeed = std::max(p.max_speed, 0.0f);
  // Both ranges grow with the agent: a radius of 0.5 looks 6 m around for neighbours and walls,
  // and 15 m ahead for shortcuts.
  c.collisionQueryRange = c.radius * 12.0f;
  c.pathOptimizationRange = c.radius * 30.0f;
  c.separationWeight = 2.0f;
  c.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Without avoid_others the agent still follows its path but does not steer round or push away
  // from others, and separationWeight has no effect.
  if (p.avoid_others) c.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  c.obstacleAvoidanceType = 0;
  c.queryFilterType = 0;
  return c;
}

}  // namespace

// The agent starts at the nearest point on the mesh, which may differ from at. The id is a slot in
// the current crowd and ends with it.
int NavMesh::add_agent(glm::vec3 at, const NavAgentParams& params) {
  if (!dt_->crowd) return -1;
  float on_mesh[3];
  if (!dt_->nearest(at, {2, 4, 2}, on_mesh)) return -1;
  const dtCrowdAgentParams p = crowd_params(params);
  return dt_->crowd->addAgent(on_mesh, &p);
}

void NavMesh::remove_agent(int id) {
  if (dt_->agent(id)) dt_->crowd->removeAgent(id);
}

// The agent keeps its place and its path; only its sizes, limits and flags change.
void NavMesh::set_agent_params(int id, const NavAgentParams& params) {
  if (!dt_->agent(id)) return;
  const dtCrowdAgentParams p = crowd_params(params);
  dt_->crowd->updateAgentParameters(id, &p);
}

// Snaps the goal to the mesh, then tries the cheap ways first: nothing for an unchanged goal, a
// shift of the corridor's end for a near one, and a full search otherwise. True means the request
// was accepted, not that a path exists yet.
bool NavMesh::set_agent_target(int id, glm::vec3 target) {
  dtCrowdAgent* ag = dt_->editable(id);
  if (!ag) return false;
  float on_mesh[3];
  dtPolyRef ref = dt_->nearest(target, {2, 4, 2}, on_mesh);
  // A goal off the mesh goes to the mesh's nearest point, however far.
  if (!ref) ref = dt_->nearest(target, {50, 50, 50}, on_mesh);
  if (!ref) return false;
  // A goal that moved a little is carried along the corridor the agent already has; only a goal
  // the corridor cannot follow asks for a new search.
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0) {
    if (dtVdist(on_mesh, ag->targetPos) < 1e-4f) return true;
    // The corridor's end slides along the mesh and can stop at a wall, so it must also land within
    // 5 cm of the goal to count.
    if (ag->corridor.moveTargetPosition(on_mesh, dt_->query, &dt_->filter) &&
        dtVdist(ag->corridor.getTarget(), on_mesh) < 0.05f) {
      // The crowd compares its own target with the corridor's end, as does the unchanged-goal test
      // above, so both fields must follow the move.
      dtVcopy(ag->targetPos, ag->corridor.getTarget());
      ag->targetRef = ag->corridor.getLastPoly();
      return true;
    }
  }
  ++full_searches_;
  // The search itself runs during later crowd updates; agent_target_pending is true until it is
  // settled.
  return dt_->crowd->requestMoveTarget(id, ref, on_mesh);
}

// Clears the target but leaves the agent in the crowd, where others still avoid it.
void NavMesh::stop_agent(int id) {
  if (!dt_->agent(id)) return;
  dt_->crowd->resetMoveTarget(id);
}

void NavMesh::place_agent(int id, glm::vec3 at) {
  dtCrowdAgent* ag = dt_->editable(id);
  if (!ag) return;
  const float p[3] = {at.x, at.y, at.z};
  // Compares squared distance across the ground only, so a shift under 0.1 mm, or a purely
  // vertical one, changes nothing.
  if (dtVdist2DSqr(p, ag->npos) < 1e-8f) return;
  // Walk the corridor's start to the new place; far jumps start the corridor anew there.
  if (dtVdist2DSqr(p, ag->npos) < 4.0f && ag->corridor.getPathCount() > 0) {
    // For moves under 2 m (4.0 squared). The corridor slides along the mesh and keeps its path;
    // npos takes the corridor's position, which may stop short of at when an edge is in the way.
    ag->corridor.movePosition(p, dt_->query, &dt_->filter);
    dtVcopy(ag->npos, ag->corridor.getPos());
    return;
  }
  float on_mesh[3];
  const dtPolyRef ref = dt_->nearest(at, {2, 4, 2}, on_mesh);
  // With no mesh near the new place, the agent stays where the crowd had it.
  if (!ref) return;
  ag->corridor.reset(ref, on_mesh);
  dtVcopy(ag->npos, on_mesh);
  // The reset left a corridor of one polygon, so an agent that had a path needs a new search to
  // the same target.
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
    ++full_searches_;
    dt_->crowd->requestMoveTarget(id, ag->targetRef, ag->targetPos);
  }
}

// An unknown id gives the origin, which looks like a real position, so callers have to know that
// their id is live.
glm::vec3 NavMesh::agent_position(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a ? to_glm(a->npos) : glm::vec3(0);
}

// The velocity chosen after avoidance; agent_velocity returns the one reached within the
// acceleration limit.
glm::vec3 NavMesh::agent_desired_velocity(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a ? to_glm(a->nvel) : glm::vec3(0);
}

glm::vec3 NavMesh::agent_velocity(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a ? to_glm(a->vel) : glm::vec3(0);
}

// The crowd fills in the corners as it steps, so a new target shows up here only after an update.
std::vector<glm::vec3> NavMesh::agent_corners(int id) const {
  std::vector<glm::vec3> out;
  const dtCrowdAgent* a = dt_->agent(id);
  if (!a) return out;
  for (int i = 0; i < a->ncorners; ++i) out.push_back(to_glm(a->cornerVerts + i * 3));
  return out;
}

// When the target is out of reach, this is the end of the partial path and not the point asked
// for.
glm::vec3 NavMesh::agent_corridor_end(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a ? to_glm(a->corridor.getTarget()) : glm::vec3(0);
}

bool NavMesh::agent_target_pending(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a && (a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
               a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
               a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavMesh::agent_target_failed(int id) const {
  const dtCrowdAgent* a = dt_->agent(id);
  return a && a->targetState == DT_CROWDAGENT_TARGET_FAILED;
}

// Attaching twice keeps one entry. The list does not own the agents, so each must be detached
// before it is destroyed. Joining the crowd is left to update.
void NavMesh::attach(NavMeshAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
}

void NavMesh::detach(NavMeshAgent& agent) {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
}

void NavMesh::update(float dt) {
  // Also stops on a zero or NaN step. Without a crowd, the agents' own step methods are not called
  // either.
  if (!dt_->crowd || !(dt > 0)) return;
  // Index loops: an agent that joins (a new mesh, a re-enabled one) does not change the list.
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent* a = agents_[i];
    // An id of -1 marks an agent that has not joined yet or whose crowd was replaced. before_step
    // runs even if joining failed, so it has to cope with -1.
    if (a->id_ < 0 && a->active_and_enabled()) a->join();
    a->before_step();
  }
  // Has to come between the two loops: before_step supplies what the crowd works from, and
  // after_step uses what it worked out.
  dt_->crowd->update(dt, nullptr);
  for (std::size_t i = 0; i < agents_.size(); ++i) agents_[i]->after_step(dt);
}

}  // namespace ny
