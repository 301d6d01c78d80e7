/*
 * Vets a serialized Detour tile in stages, each relying on the one before. The header is copied
 * out and its counts bounded first, so that array offsets can be computed from them; the resulting
 * total must equal the block's size before any array is read. Vertices, polygons with their detail
 * meshes, bounding tree nodes and off-mesh connections then follow in turn. The first failure ends
 * the work and leaves its reason in the caller's string, which stays untouched on success.
 */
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

// NaN and both infinities fail here; the limit itself passes, on either side of zero.
bool sane(float v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }

// One element of an array in the tile, copied out: the tile's bytes need not be aligned.
template <class T>
T element(const unsigned char* array, std::uint64_t i) {
  T v;
  std::memcpy(&v, array + i * sizeof(T), sizeof(T));
  return v;
}

// Widens before the size arithmetic, so products are formed in 64 bits. A negative count would
// turn into a huge one, which is why check_header has to refuse those first.
std::uint64_t n(int count) { return static_cast<std::uint64_t>(count); }

// The tile's format, counts and bounds, from its header alone.
bool check_header(const dtMeshHeader& h, std::string& why) {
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
  // Equal bounds pass, so a perfectly flat tile is accepted.
  for (int k = 0; k < 3; ++k)
    if (!(h.bmin[k] <= h.bmax[k])) {
      why = "tile bounds inside out";
      return false;
    }
  if (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0)) {
    why = "tile bounding tree scale out of range";
    return false;
  }
  return true;
}

// Where each of the tile's arrays starts, and where the last one ends.
struct TileLayout {
  std::uint64_t verts_at, polys_at, dmeshes_at, dverts_at, dtris_at, bv_at, cons_at, size;
};

// Must follow Detour's own array order exactly, since each start is the sum of all sizes before
// it. The links take up space between polygons and detail meshes, but their start is not kept
// because no check reads them.
TileLayout layout_of(const dtMeshHeader& h) {
  TileLayout l{};
  std::uint64_t at = align4(sizeof(dtMeshHeader));
  l.verts_at = at;
  at += align4(sizeof(float) * 3 * n(h.vertCount));
  l.polys_at = at;
  at += align4(sizeof(dtPoly) * n(h.polyCount));
  at += align4(sizeof(dtLink) * n(h.maxLinkCount));
  l.dmeshes_at = at;
  at += align4(sizeof(dtPolyDetail) * n(h.detailMeshCount));
  l.dverts_at = at;
  at += align4(sizeof(float) * 3 * n(h.detailVertCount));
  l.dtris_at = at;
  at += align4(4 * n(h.detailTriCount));
  l.bv_at = at;
  at += align4(sizeof(dtBVNode) * n(h.bvNodeCount));
  l.cons_at = at;
  at += align4(sizeof(dtOffMeshConnection) * n(h.offMeshConCount));
  l.size = at;
  return l;
}

bool check_vertices(const unsigned char* data, const dtMeshHeader& h, const TileLayout& l,
                    std::string& why) {
  // The two starts can't coincide, as at least one polygon lies between them, so comparing the
  // offset is enough to pick the right count.
  for (std::uint64_t at_vert : {l.verts_at, l.dverts_at}) {
    const std::uint64_t count = (at_vert == l.verts_at ? n(h.vertCount) : n(h.detailVertCount)) * 3;
    for (std::uint64_t i = 0; i < count; ++i)
      if (!sane(element<float>(data + at_vert, i))) {
        why = "vertex out of range";
        return false;
      }
  }
  return true;
}

// Ground polygons find their detail mesh by their own index.
bool check_detail_mesh(const unsigned char* data, const dtMeshHeader& h, const TileLayout& l, int p,
                       const dtPoly& poly, std::string& why) {
  if (p >= h.detailMeshCount) {
    why = "polygon " + std::to_string(p) + " has no detail mesh";
    return false;
  }
  // Both sums are made in 64 bits: a vertBase of 0xFFFFFFFF plus 2 vertices would wrap to 1 in 32
  // bits and seem to fit.
  const auto d = element<dtPolyDetail>(data + l.dmeshes_at, n(p));
  if (std::uint64_t{d.vertBase} + d.vertCount > n(h.detailVertCount) ||
      std::uint64_t{d.triBase} + d.triCount > n(h.detailTriCount)) {
    why = "detail mesh " + std::to_string(p) + " points outside the tile";
    return false;
  }
  const auto* dtris = data + l.dtris_at;
  // Each triangle takes four bytes, of which the first three are corners. Corners number the
  // polygon's own vertices first and its detail vertices after them: with 4 and 2 of these, 0 to 5
  // are valid and 6 is refused.
  for (unsigned t = 0; t < d.triCount; ++t)
    for (int k = 0; k < 3; ++k)
      if (dtris[(std::uint64_t{d.triBase} + t) * 4 + static_cast<unsigned>(k)] >=
          poly.vertCount + d.vertCount) {
        why = "detail triangle of polygon " + std::to_string(p) + " points outside it";
        return false;
      }
  return true;
}

bool check_polygons(const unsigned char* data, const dtMeshHeader& h, const TileLayout& l,
                    std::string& why) {
  for (int p = 0; p < h.polyCount; ++p) {
    const auto poly = element<dtPoly>(data + l.polys_at, n(p));
    const bool off_mesh = poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
    // An off-mesh connection has exactly its two end points, a ground polygon at least three
    // corners. The upper limit has to hold before the loop below, which indexes the polygon's
    // fixed-size arrays by vertCount.
    if (poly.getType() > DT_POLYTYPE_OFFMESH_CONNECTION ||
        (off_mesh ? poly.vertCount != 2 : poly.vertCount < 3) ||
        poly.vertCount > DT_VERTS_PER_POLYGON) {
      why = "polygon " + std::to_string(p) + " has a wrong shape";
      return false;
    }
    for (int v = 0; v < poly.vertCount; ++v) {
      // Zero means no neighbour and DT_EXT_LINK marks an edge towards another tile; anything else
      // is a polygon index plus one. With 10 polygons, 10 names the last one and 11 is refused.
      const unsigned nei = poly.neis[v];
      if (poly.verts[v] >= h.vertCount ||
          (!(nei & DT_EXT_LINK) && nei != 0 && static_cast<int>(nei) - 1 >= h.polyCount)) {
        why = "polygon " + std::to_string(p) + " points outside the tile";
        return false;
      }
    }
    if (!off_mesh && !check_detail_mesh(data, h, l, p, poly, why)) return false;
  }
  return true;
}

bool check_bounding_tree(const unsigned char* data, const dtMeshHeader& h, const TileLayout& l,
                         std::string& why) {
  for (int i = 0; i < h.bvNodeCount; ++i) {
    // A negative value is the distance to jump, so a walk always advances. In a tree of 7 nodes,
    // node 4 may hold -3, which lands just past the end and finishes the walk, but not -4.
    // INT32_MIN is refused separately because its negation doesn't fit an int.
    const int idx = element<dtBVNode>(data + l.bv_at, n(i)).i;
    // A leaf names a polygon; an inner node skips its subtree, forward and within the tree.
    if (idx >= 0 ? idx >= h.polyCount
                 : (idx == INT32_MIN || -static_cast<std::int64_t>(idx) > h.bvNodeCount - i)) {
      why = "bounding tree node " + std::to_string(i) + " points outside the tile";
      return false;
    }
  }
  return true;
}

bool check_off_mesh_connections(const unsigned char* data, const dtMeshHeader& h,
                                const TileLayout& l, std::string& why) {
  for (int i = 0; i < h.offMeshConCount; ++i) {
    const auto c = element<dtOffMeshConnection>(data + l.cons_at, n(i));
    // A radius of zero is accepted. The position holds both end points, three coordinates each.
    bool ok = c.poly < h.polyCount && sane(c.rad) && c.rad >= 0;
    for (float v : c.pos) ok = ok && sane(v);
    if (!ok) {
      why = "off-mesh connection out of range";
      return false;
    }
  }
  return true;
}

}  // namespace

bool check_nav_tile(const unsigned char* data, std::size_t size, std::string& why) {
  if (size < sizeof(dtMeshHeader)) {
    why = "tile shorter than its header";
    return false;
  }
  // Copied rather than cast, because the block may start at an unaligned address.
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (!check_header(h, why)) return false;
  const TileLayout layout = layout_of(h);
  // An exact match is required, so trailing bytes are refused as well as missing ones. The checks
  // below read at these offsets without testing the size again.
  if (layout.size != size) {
    why = "tile size does not match its counts";
    return false;
  }
  return check_vertices(data, h, layout, why) && check_polygons(data, h, layout, why) &&
         check_bounding_tree(data, h, layout, why) &&
         check_off_mesh_connections(data, h, layout, why);
}

}  // namespace ny
