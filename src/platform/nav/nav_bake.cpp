/*
 * Turns a triangle soup into the bytes of a single Detour tile, in stages that each consume the
 * result of the one before. The triangles are flattened and measured for a grid, drawn into
 * voxels, reduced to walkable regions, outlined as polygons and finally packed for Detour. One
 * rcConfig, filled first, carries the agent's limits in cells to the later stages. A stage that
 * fails writes its reason to the shared error string and ends the bake.
 */
#include "platform/nav/nav_bake.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/nav/nav_mesh.h"

namespace ny {

namespace {

// Recast's objects, freed by their own functions.
template <class T, void (*Free)(T*)>
struct RcPtr {
  T* p = nullptr;
  RcPtr() = default;
  explicit RcPtr(T* q) : p(q) {}
  ~RcPtr() {
    if (p) Free(p);
  }
  // One holder per object: a copy would free the same pointer a second time.
  RcPtr(const RcPtr&) = delete;
  RcPtr& operator=(const RcPtr&) = delete;
  void reset(T* q) {
    if (p) Free(p);
    p = q;
  }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  explicit operator bool() const { return p != nullptr; }
};

using Heightfield = RcPtr<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = RcPtr<rcContourSet, rcFreeContourSet>;
using PolyMesh = RcPtr<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail>;

// Recast wants flat arrays: each triangle its own three vertices.
struct FlatTriangles {
  std::vector<float> verts;
  std::vector<int> tris;
  int nverts = 0;
  int ntris = 0;
};

// Vertices are not shared, so the indices simply count 0, 1, 2 and so on. With 7 vertices there
// are 2 triangles; the seventh belongs to none but still widens the bounds.
FlatTriangles flatten(const std::vector<glm::vec3>& triangles) {
  FlatTriangles f;
  f.nverts = static_cast<int>(triangles.size());
  f.ntris = f.nverts / 3;
  f.verts.resize(static_cast<std::size_t>(f.nverts) * 3);
  f.tris.resize(static_cast<std::size_t>(f.ntris) * 3);
  for (int i = 0; i < f.nverts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    f.verts[k * 3] = triangles[k].x;
    f.verts[k * 3 + 1] = triangles[k].y;
    f.verts[k * 3 + 2] = triangles[k].z;
  }
  for (int i = 0; i < f.ntris * 3; ++i) f.tris[static_cast<std::size_t>(i)] = i;
  return f;
}

// The voxel sizes and limits of the agent, and the grid over the geometry's bounds; false when
// the level is too large for one tile.
bool grid_config(const FlatTriangles& f, const NavBuildSettings& s, rcConfig& cfg,
                 std::string& error) {
  // Fields not set below stay zero.
  cfg = rcConfig{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  // Kept under 90 because the cosine there is about zero, and walkable_areas would then accept
  // vertical walls.
  cfg.walkableSlopeAngle = std::clamp(s.max_slope, 0.0f, 89.0f);
  // Each rounding goes against the agent: height and radius up, climb down. A radius of 0.4 on
  // 0.25 cells is 1.6, so 2 cells, or 0.5 m, are kept clear of walls.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  // In cells, not metres: 12 m is 48 cells of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas count cells: at 0.25 across, 64 cells are 4 square metres and 400 are 25. Smaller
  // islands than the first are dropped; regions under the second are merged into a neighbour where
  // possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour's own limit on vertices per polygon; it refuses tiles made with more.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;
  // Reads the first vertex unconditionally, so the list must not be empty; NavMesh::build turns
  // away fewer than three vertices beforehand.
  rcCalcBounds(f.verts.data(), f.nverts, cfg.bmin, cfg.bmax);
  cfg.bmax[1] += s.agent_height;  // headroom above the highest surface
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4096 || cfg.height > 4096) {
    error = "level geometry too large for one navigation tile (" + std::to_string(cfg.width) +
            " x " + std::to_string(cfg.height) + " cells)";
    return false;
  }
  return true;
}

// Walkable where the surface is flat enough, from above or below: level meshes are hit from
// both sides, so their winding says nothing.
std::vector<unsigned char> walkable_areas(const std::vector<glm::vec3>& triangles, int ntris,
                                          float slope_degrees) {
  // Triangles left at RC_NULL_AREA are still rasterised, so walls block the agent though nobody
  // walks on them.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
  // Compares cosines instead of angles: a 45 degree limit gives about 0.707, and a 30 degree
  // slope, at about 0.866, passes.
  const float min_up = std::cos(glm::radians(slope_degrees));
  for (int t = 0; t < ntris; ++t) {
    const auto k = static_cast<std::size_t>(t) * 3;
    const glm::vec3 n =
        glm::cross(triangles[k + 1] - triangles[k], triangles[k + 2] - triangles[k]);
    const float len = glm::length(n);
    // A triangle with almost no area has no usable normal; the length test also prevents a
    // division by zero.
    if (len > 1e-9f && std::abs(n.y) / len >= min_up)
      areas[static_cast<std::size_t>(t)] = RC_WALKABLE_AREA;
  }
  return areas;
}

// The triangles as voxels, with the spans an agent cannot stand on filtered out.
bool voxelise(rcContext& ctx, const rcConfig& cfg, const std::vector<glm::vec3>& triangles,
              const FlatTriangles& f, Heightfield& hf, std::string& error) {
  hf.reset(rcAllocHeightfield());
  if (!hf ||
      !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "cannot make the voxel grid";
    return false;
  }
  const std::vector<unsigned char> areas =
      walkable_areas(triangles, f.ntris, cfg.walkableSlopeAngle);
  if (!rcRasterizeTriangles(&ctx, f.verts.data(), f.nverts, f.tris.data(), areas.data(), f.ntris,
                            *hf, cfg.walkableClimb)) {
    error = "cannot rasterise the level geometry";
    return false;
  }
  // This filter can make spans walkable again, such as kerbs within climbing height, so it runs
  // before the two that only take walkable spans away.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  return true;
}

// From voxels to walkable polygons fitted to the ground, each polygon flagged walkable or not.
bool polygonise(rcContext& ctx, const rcConfig& cfg, rcHeightfield& hf, PolyMesh& pmesh,
                PolyMeshDetail& dmesh, std::string& error) {
  // The compact field and the contours are working data, freed on every return; the two meshes
  // belong to the caller.
  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "cannot find the walkable regions";
    return false;
  }
  ContourSet cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "cannot trace the walkable regions";
    return false;
  }
  pmesh.reset(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "cannot make the walkable polygons";
    return false;
  }
  dmesh.reset(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    error = "cannot fit the polygons to the ground";
    return false;
  }
  // Ground too steep, low or narrow for the agent need not fail an earlier step, so the empty
  // result is caught here.
  if (pmesh->npolys == 0) {
    error = "no walkable ground";
    return false;
  }
  // Detour refers to vertices by 16-bit index.
  if (pmesh->nverts >= 0xffff) {
    error = "too many navigation polygons for one tile";
    return false;
  }
  // Recast leaves the flags for the caller to fill. The filter in NavMesh includes only
  // kNavWalkableFlag, so an unflagged polygon is invisible to searches.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavWalkableFlag : 0;
  return true;
}

// Detour's tile bytes for the polygons.
bool tile_data(const rcConfig& cfg, const NavBuildSettings& s, const rcPolyMesh& pmesh,
               const rcPolyMeshDetail& dmesh, std::vector<unsigned char>& out, std::string& error) {
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // Detour takes these in metres, hence the settings rather than the cell counts in cfg.
  params.walkableHeight = s.agent_height;
  params.walkableRadius = s.agent_radius;
  params.walkableClimb = s.max_climb;
  // Polygon vertices are stored as cell coordinates; Detour needs this origin with cs and ch to
  // place them in the world.
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "cannot make the navigation data";
    return false;
  }
  // The buffer comes from Detour's allocator, so it is copied out and returned with dtFree.
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

}  // namespace

// The output is assigned only after the last step succeeds, so a failed bake leaves the caller's
// bytes as they were.
bool bake_nav_tile(const std::vector<glm::vec3>& triangles, const NavBuildSettings& s,
                   std::vector<unsigned char>& data, std::string& error) {
  const FlatTriangles flat = flatten(triangles);
  rcConfig cfg;
  if (!grid_config(flat, s, cfg, error)) return false;
  // False turns off Recast's logging and timers.
  rcContext ctx(false);
  Heightfield hf;
  if (!voxelise(ctx, cfg, triangles, flat, hf, error)) return false;
  PolyMesh pmesh;
  PolyMeshDetail dmesh;
  if (!polygonise(ctx, cfg, *hf, pmesh, dmesh, error)) return false;
  return tile_data(cfg, s, *pmesh, *dmesh, data, error);
}

}  // namespace ny
