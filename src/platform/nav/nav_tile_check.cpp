#include "platform/nav/nav_tile_check.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ny {

namespace {

// Detour lays a tile out as its header and then one array after another, each padded to 4 bytes.
std::uint64_t align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Far beyond any level, and small enough that distances between such points stay finite.
constexpr float kMaxCoordinate = 1e6f;

bool sane(float v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }

// One element of an array in the tile, copied out: the tile's bytes need not be aligned.
template <class T>
T element(const unsigned char* array, std::uint64_t i) {
  T v;
  std::memcpy(&v, array + i * sizeof(T), sizeof(T));
  return v;
}

}  // namespace

bool check_nav_tile(const unsigned char* data, std::size_t size, std::string& why) {
  if (size < sizeof(dtMeshHeader)) {
    why = "tile shorter than its header";
    return false;
  }
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    why = "tile of another format";
    return false;
  }
  // Far more than one tile of ours holds, and small enough that no size computed below overflows.
  constexpr int kMaxCount = 1 << 20;
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                h.detailTriCount, h.bvNodeCount, h.offMeshConCount}) {
    if (c < 0 || c > kMaxCount) {
      why = "tile count out of range";
      return false;
    }
  }
  if (h.polyCount == 0 || h.maxLinkCount == 0) {
    why = "tile without polygons or links";
    return false;
  }
  if (h.offMeshConCount > 0 &&
      (h.offMeshBase < 0 || h.offMeshBase + h.offMeshConCount > h.polyCount)) {
    why = "off-mesh connections outside the polygons";
    return false;
  }
  const float header_numbers[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb,
                                  h.bmin[0],        h.bmin[1],        h.bmin[2],
                                  h.bmax[0],        h.bmax[1],        h.bmax[2]};
  for (float v : header_numbers)
    if (!sane(v)) {
      why = "tile header holds a number out of range";
      return false;
    }
  for (int k = 0; k < 3; ++k)
    if (!(h.bmin[k] <= h.bmax[k])) {
      why = "tile bounds inside out";
      return false;
    }
  if (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0)) {
    why = "tile bounding tree scale out of range";
    return false;
  }

  const auto n = [](int c) { return static_cast<std::uint64_t>(c); };
  std::uint64_t at = align4(sizeof(dtMeshHeader));
  const std::uint64_t verts_at = at;
  at += align4(sizeof(float) * 3 * n(h.vertCount));
  const std::uint64_t polys_at = at;
  at += align4(sizeof(dtPoly) * n(h.polyCount));
  at += align4(sizeof(dtLink) * n(h.maxLinkCount));
  const std::uint64_t dmeshes_at = at;
  at += align4(sizeof(dtPolyDetail) * n(h.detailMeshCount));
  const std::uint64_t dverts_at = at;
  at += align4(sizeof(float) * 3 * n(h.detailVertCount));
  const std::uint64_t dtris_at = at;
  at += align4(4 * n(h.detailTriCount));
  const std::uint64_t bv_at = at;
  at += align4(sizeof(dtBVNode) * n(h.bvNodeCount));
  const std::uint64_t cons_at = at;
  at += align4(sizeof(dtOffMeshConnection) * n(h.offMeshConCount));
  if (at != size) {
    why = "tile size does not match its counts";
    return false;
  }

  for (std::uint64_t at_vert : {verts_at, dverts_at}) {
    const std::uint64_t count = (at_vert == verts_at ? n(h.vertCount) : n(h.detailVertCount)) * 3;
    for (std::uint64_t i = 0; i < count; ++i)
      if (!sane(element<float>(data + at_vert, i))) {
        why = "vertex out of range";
        return false;
      }
  }

  const auto* dtris = data + dtris_at;
  for (int p = 0; p < h.polyCount; ++p) {
    const auto poly = element<dtPoly>(data + polys_at, n(p));
    const bool off_mesh = poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
    if (poly.getType() > DT_POLYTYPE_OFFMESH_CONNECTION ||
        (off_mesh ? poly.vertCount != 2 : poly.vertCount < 3) ||
        poly.vertCount > DT_VERTS_PER_POLYGON) {
      why = "polygon " + std::to_string(p) + " has a wrong shape";
      return false;
    }
    for (int v = 0; v < poly.vertCount; ++v) {
      const unsigned nei = poly.neis[v];
      if (poly.verts[v] >= h.vertCount ||
          (!(nei & DT_EXT_LINK) && nei != 0 && static_cast<int>(nei) - 1 >= h.polyCount)) {
        why = "polygon " + std::to_string(p) + " points outside the tile";
        return false;
      }
    }
    if (off_mesh) continue;
    // Ground polygons find their detail mesh by their own index.
    if (p >= h.detailMeshCount) {
      why = "polygon " + std::to_string(p) + " has no detail mesh";
      return false;
    }
    const auto d = element<dtPolyDetail>(data + dmeshes_at, n(p));
    if (std::uint64_t{d.vertBase} + d.vertCount > n(h.detailVertCount) ||
        std::uint64_t{d.triBase} + d.triCount > n(h.detailTriCount)) {
      why = "detail mesh " + std::to_string(p) + " points outside the tile";
      return false;
    }
    for (unsigned t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (dtris[(std::uint64_t{d.triBase} + t) * 4 + static_cast<unsigned>(k)] >=
            poly.vertCount + d.vertCount) {
          why = "detail triangle of polygon " + std::to_string(p) + " points outside it";
          return false;
        }
  }

  for (int i = 0; i < h.bvNodeCount; ++i) {
    const int idx = element<dtBVNode>(data + bv_at, n(i)).i;
    // A leaf names a polygon; an inner node skips its subtree, forward and within the tree.
    if (idx >= 0 ? idx >= h.polyCount
                 : (idx == INT32_MIN || -static_cast<std::int64_t>(idx) > h.bvNodeCount - i)) {
      why = "bounding tree node " + std::to_string(i) + " points outside the tile";
      return false;
    }
  }

  for (int i = 0; i < h.offMeshConCount; ++i) {
    const auto c = element<dtOffMeshConnection>(data + cons_at, n(i));
    bool ok = c.poly < h.polyCount && sane(c.rad) && c.rad >= 0;
    for (float v : c.pos) ok = ok && sane(v);
    if (!ok) {
      why = "off-mesh connection out of range";
      return false;
    }
  }
  return true;
}

}  // namespace ny
