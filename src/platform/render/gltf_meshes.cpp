/*
 * Turns the meshes, materials and node tree of a glTF document into placed model parts. Control
 * runs from the document check to the root nodes, then depth first down the tree with each
 * parent's matrix multiplied in, and each triangle primitive met on the way becomes a part. Vertex
 * data is pulled through accessor views into buffers that are loaded on first use and cached, and
 * built meshes are cached and shared between nodes. Two kinds of failure are kept apart
 * throughout: a filled-in refusal stops the whole read, while a warning drops just the piece
 * concerned.
 */
#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "platform/core/log.h"
#include "platform/level/gltf_reader.h"
#include "platform/render/material.h"

namespace ny::gltf {

// Loads a buffer on first request and hands back a pointer into the cache entry, so the caller
// borrows the bytes and must not keep them longer than the reader's cache. Null means the data
// could not be had, which callers treat as a missing part and not as a refusal.
const std::vector<std::uint8_t>* Reader::buffer(std::int64_t index) {
  // The empty entry goes in before any loading is tried, so a failed buffer is remembered as well:
  // later requests return null at once, without reading the file or warning again.
  auto [it, fresh] = buffers_.try_emplace(index);
  if (!fresh) return it->second ? &*it->second : nullptr;
  const json* b = item("buffers", index);
  if (!b) return nullptr;
  const std::string ptr = "/buffers/" + std::to_string(index);
  const auto uri = b->find("uri");
  if (uri == b->end()) {
    // The binary chunk of a .glb is the first buffer's, when it has no uri.
    if (index == 0 && src_.bin)
      it->second = *src_.bin;
    else
      warn(ptr + ": no data; the parts that use it are left out");
  } else if (!uri->is_string()) {
    warn(ptr + "/uri: not a string");
  } else {
    const std::string u = uri->get<std::string>();
    if (u.rfind("data:", 0) == 0) {
      // The header before the comma has to name base64, and what follows is the payload:
      // "data:application/octet-stream;base64,AAAA" passes "AAAA" to the decoder. Without a comma
      // or the marker the entry stays empty and falls to the warning below.
      const auto comma = u.find(',');
      if (comma != std::string::npos && u.substr(0, comma).find(";base64") != std::string::npos)
        it->second = base64(u.substr(comma + 1));
      if (!it->second) warn(ptr + "/uri: not a base64 data uri");
    } else if (u.find("://") != std::string::npos || u.rfind('/', 0) == 0) {
      warn(ptr + "/uri: only files beside the model are read");
    } else {
      // Decoding comes before the containment test so that the test sees the same path that would
      // be opened, including any separators or dots written as percent escapes.
      const fs::path file = dir_ / percent_decoded(u);
      if (inside(root_, file)) it->second = read_file(file);
      if (!it->second) warn(ptr + "/uri: cannot read \"" + u + "\" beside the model");
    }
  }
  if (it->second) {
    // A missing byteLength reads as -1 and drops the buffer. Data longer than the declared length
    // is kept whole, and views are later checked against the real size, not the declared one.
    const auto length = integer(*b, "byteLength", -1);
    if (length < 0 || static_cast<std::size_t>(length) > it->second->size()) {
      warn(ptr + "/byteLength: more than the data holds");
      it->second.reset();
    }
  }
  return it->second ? &*it->second : nullptr;
}

// Where an accessor's elements are, checked against its buffer. A fault in the file is a
// refusal at its pointer; data that is simply not there (a placeholder buffer, a link to the
// web) leaves the part out (`unavailable`).
bool Reader::view(std::int64_t index, View& out, Refusal& why, bool& unavailable) {
  // Returning false has two meanings here. With `why` filled in the file is refused; with `why`
  // untouched and `unavailable` set the data is just absent. Callers further up tell the two apart
  // by whether the refusal's pointer is empty, so every new failure path must pick one of them.
  const std::string ptr = "/accessors/" + std::to_string(index);
  const json* a = item("accessors", index);
  if (!a) {
    why = {ptr, "no such accessor"};
    return false;
  }
  const auto type = a->find("type");
  out.components =
      type != a->end() && type->is_string() ? component_count(type->get<std::string>()) : 0;
  out.component_type = static_cast<int>(integer(*a, "componentType", 0));
  out.normalized = a->value("normalized", false);
  const std::int64_t count = integer(*a, "count", -1);
  const int csize = component_size(out.component_type);
  if (out.components == 0 || csize == 0) {
    why = {ptr, "unknown element type"};
    return false;
  }
  // The limit is three indices per permitted vertex, because index accessors pass through here
  // too; the tighter limit on positions is applied by the caller. Testing for a negative count
  // first keeps the cast to unsigned from turning -1 into a huge number.
  if (count < 0 || static_cast<std::size_t>(count) > kMaxVertices * 3) {
    why = {ptr + "/count", "not a count the engine can draw"};
    return false;
  }
  out.count = static_cast<std::size_t>(count);
  if (a->contains("sparse")) {
    warn(ptr + "/sparse: sparse data is not read; the part is left out");
    unavailable = true;
    return false;
  }
  const std::size_t element = static_cast<std::size_t>(out.components * csize);
  const std::int64_t bv_index = integer(*a, "bufferView", -1);
  // An accessor without a buffer view is accepted: the null data pointer marks it, while count and
  // stride are still set. Nothing is loaded and no range needs checking.
  if (!a->contains("bufferView")) {
    out.data = nullptr;
    out.stride = element;
    return true;
  }
  const json* bv = item("bufferViews", bv_index);
  const std::string bv_ptr = "/bufferViews/" + std::to_string(bv_index);
  if (!bv) {
    why = {ptr + "/bufferView", "no such buffer view"};
    return false;
  }
  const std::int64_t offset = integer(*bv, "byteOffset", 0),
                     length = integer(*bv, "byteLength", -1);
  const std::int64_t stride_in = integer(*bv, "byteStride", 0),
                     a_offset = integer(*a, "byteOffset", 0);
  // Signs are tested while the values are still signed; the casts below would turn a negative
  // offset into an enormous one.
  if (offset < 0 || length < 0 || stride_in < 0 || a_offset < 0) {
    why = {bv_ptr, "a negative or missing offset or length"};
    return false;
  }
  const std::vector<std::uint8_t>* data = buffer(integer(*bv, "buffer", -1));
  if (!data) {
    unavailable = true;
    return false;
  }
  // Subtracting from the size, once the offset is known to fit, avoids the wraparound that adding
  // offset and length could cause. With 100 bytes, offset 80 and length 30, only 20 remain, so the
  // view is refused.
  if (static_cast<std::size_t>(offset) > data->size() ||
      static_cast<std::size_t>(length) > data->size() - static_cast<std::size_t>(offset)) {
    why = {bv_ptr, "runs past the end of its buffer"};
    return false;
  }
  // A stride of zero or none means the elements are tightly packed. Interleaved data gives a
  // larger stride, and a stride below the element size would make neighbours overlap.
  const std::size_t stride = stride_in ? static_cast<std::size_t>(stride_in) : element;
  if (stride < element) {
    why = {bv_ptr + "/byteStride", "smaller than one element"};
    return false;
  }
  if (out.count > 0) {
    // The last element needs just its own bytes, not a full stride. Three 12-byte positions at
    // stride 16 from offset 4 need 4 + 16 * 2 + 12 = 48 bytes, not 52.
    const std::size_t need =
        static_cast<std::size_t>(a_offset) + stride * (out.count - 1) + element;
    if (static_cast<std::size_t>(a_offset) > static_cast<std::size_t>(length) ||
        need > static_cast<std::size_t>(length)) {
      why = {ptr, "runs past the end of its buffer view"};
      return false;
    }
  }
  out.data = data->data() + offset + a_offset;
  out.stride = stride;
  return true;
}

// Builds one primitive's mesh: views first, then indices, then vertices, then normals. A false
// result with `why` left empty means the primitive is to be skipped, so `why` must be set only for
// faults that should refuse the file.
bool Reader::primitive(const json& prim, const std::string& ptr, MeshData& mesh, Refusal& why) {
  const auto attrs = prim.find("attributes");
  if (attrs == prim.end() || !attrs->is_object() || !attrs->contains("POSITION")) {
    warn(ptr + ": no positions; left out");
    return false;
  }
  bool unavailable = false;
  const auto index_of = [&](const char* name) { return integer(*attrs, name, -1); };
  View pos;
  if (!view(index_of("POSITION"), pos, why, unavailable)) return false;
  if (pos.components != 3 || pos.count > kMaxVertices) {
    why = {"/accessors/" + std::to_string(index_of("POSITION")),
           "positions are not three numbers each"};
    return false;
  }
  View nor, uv;
  bool has_normals = false, has_uv = false;
  if (attrs->contains("NORMAL")) {
    if (!view(index_of("NORMAL"), nor, why, unavailable)) return false;
    // Normals that are not three numbers each, or do not match the positions in count, are ignored
    // and computed from the faces instead. Mismatched texture coordinates are likewise ignored,
    // leaving the vertex's default.
    has_normals = nor.components == 3 && nor.count == pos.count;
  }
  if (attrs->contains("TEXCOORD_0")) {
    if (!view(index_of("TEXCOORD_0"), uv, why, unavailable)) return false;
    has_uv = uv.components == 2 && uv.count == pos.count;
  }
  std::vector<std::uint32_t> indices;
  if (!read_indices(prim, pos.count, indices, why)) return false;
  mesh.vertices.resize(pos.count);
  for (std::size_t i = 0; i < pos.count; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.position = {view_at(pos, i, 0), view_at(pos, i, 1), view_at(pos, i, 2)};
    // A single infinite or NaN position would spread into the face normals and the bounds computed
    // later, so it refuses the file here.
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) ||
        !std::isfinite(v.position.z)) {
      why = {"/accessors/" + std::to_string(index_of("POSITION")),
             "a position is not a finite number"};
      return false;
    }
    // The zero is needed when the file has no usable normals, since finish_normals adds face
    // normals onto whatever is stored here.
    v.normal = has_normals ? glm::vec3(view_at(nor, i, 0), view_at(nor, i, 1), view_at(nor, i, 2))
                           : glm::vec3(0.f);
    if (has_uv) v.uv = {view_at(uv, i, 0), view_at(uv, i, 1)};
    const auto all_finite = [](auto vec) {
      for (int k = 0; k < vec.length(); ++k)
        if (!std::isfinite(vec[k])) return false;
      return true;
    };
    const char* bad = !all_finite(v.normal) ? "NORMAL" : !all_finite(v.uv) ? "TEXCOORD_0" : nullptr;
    if (bad) {
      why = {"/accessors/" + std::to_string(index_of(bad)),
             std::string("a ") + (bad[0] == 'N' ? "normal" : "texture coordinate") +
                 " is not a finite number"};
      return false;
    }
  }
  mesh.indices = std::move(indices);
  // Has to come after the indices are moved in, because face normals are gathered through them.
  finish_normals(mesh, has_normals);
  return true;
}

// The primitive's triangles: its indices, or its vertices in order; a last partial triangle is
// dropped.
bool Reader::read_indices(const json& prim, std::size_t vertices,
                          std::vector<std::uint32_t>& indices, Refusal& why) {
  // The unavailable flag stays local: when the index data is absent, `why` is still empty, and
  // that is enough for the caller to skip the primitive.
  if (prim.contains("indices")) {
    View ix;
    bool unavailable = false;
    const std::int64_t ii = integer(prim, "indices", -1);
    if (!view(ii, ix, why, unavailable)) return false;
    if (ix.components != 1) {
      why = {"/accessors/" + std::to_string(ii), "indices are not single numbers"};
      return false;
    }
    indices.reserve(ix.count);
    for (std::size_t i = 0; i < ix.count; ++i) {
      const float f = view_at(ix, i, 0);
      // Written as a negation so that NaN fails as well. With 4 vertices, 3 passes and 4 is
      // refused. This check is what lets finish_normals use the indices on the vertex array
      // without testing them again.
      if (!(f >= 0.f) || f >= float(vertices)) {
        why = {"/accessors/" + std::to_string(ii), "an index points past the vertices"};
        return false;
      }
      indices.push_back(static_cast<std::uint32_t>(f));
    }
  } else {
    for (std::size_t i = 0; i < vertices; ++i) indices.push_back(static_cast<std::uint32_t>(i));
  }
  // Eight indices become six, that is two triangles. Fewer than three leave the list empty, and
  // such a mesh gets no part.
  indices.resize(indices.size() - indices.size() % 3);
  return true;
}

// Unit normals: the file's, or the face normals summed at each corner where it gives none.
void finish_normals(MeshData& mesh, bool has_normals) {
  const std::vector<std::uint32_t>& indices = mesh.indices;
  if (!has_normals) {
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      MeshVertex& a = mesh.vertices[indices[t]];
      MeshVertex& b = mesh.vertices[indices[t + 1]];
      MeshVertex& c = mesh.vertices[indices[t + 2]];
      // The cross product is left unnormalised, so its length is twice the triangle's area and
      // larger faces pull harder on a shared corner. Corners at (0,0,0), (1,0,0) and (0,0,-1) give
      // (0,1,0): the normal faces the side from which they run counter-clockwise. A triangle with
      // no area adds nothing.
      const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
  }
  for (MeshVertex& v : mesh.vertices) {
    const float len = glm::length(v.normal);
    // Vertices used by no triangle, normals that cancel out and lengths that overflow have no
    // usable direction. They get straight up instead of a division by zero or infinity.
    v.normal = len > 1e-8f && std::isfinite(len) ? v.normal / len : glm::vec3(0, 1, 0);
  }
}

float display(double linear) { return std::pow(std::clamp(float(linear), 0.f, 1.f), 1.f / 2.2f); }

// The picture a texture reference names: a PNG beside the model (inside its folder); null,
// with a warning, for anything else.
TextureSourcePtr Reader::picture(const json& reference) {
  // A reference reaches its file in two hops, from texture to image. A missing link at either hop
  // ends in the null return below.
  const json* tex = item("textures", integer(reference, "index", -1));
  const std::int64_t src = tex ? integer(*tex, "source", -1) : -1;
  const json* img = item("images", src);
  if (!img) return nullptr;
  const std::string where = "/images/" + std::to_string(src);
  const auto uri = img->find("uri");
  std::string why;
  if (uri == img->end() || !uri->is_string() || uri->get<std::string>().rfind("data:", 0) == 0) {
    warn(where + ": only pictures in PNG files beside the model are shown");
    return nullptr;
  }
  const std::string u = percent_decoded(uri->get<std::string>());
  std::error_code ec;
  // The path is resolved first and then made relative to the root, since the loader takes a root
  // and a path under it. lexically_relative works on the text alone, so both sides must be in the
  // same resolved form.
  const fs::path rel = fs::weakly_canonical(dir_ / u, ec).lexically_relative(root_);
  if (ec || !inside(root_, dir_ / u)) {
    warn(where + "/uri: only pictures inside the model's folder are shown");
    return nullptr;
  }
  if (auto source = texture_source(root_.string(), rel.generic_string(), why)) return source;
  warn(where + ": " + why);
  return nullptr;
}

// An index with no material behind it, such as the -1 used when a primitive names none, yields the
// default material.
RenderMaterial Reader::material(std::int64_t index) {
  RenderMaterial out;
  const json* mat = item("materials", index);
  if (!mat) return out;
  float roughness = 1.f;
  if (const auto pbr = mat->find("pbrMetallicRoughness"); pbr != mat->end() && pbr->is_object()) {
    const auto f = numbers(*pbr, "baseColorFactor");
    // glTF colours are linear; level data's are display values.
    if (f.size() == 4)
      out.color = {display(f[0]), display(f[1]), display(f[2]), std::clamp(float(f[3]), 0.f, 1.f)};
    roughness = std::clamp(float(number(*pbr, "roughnessFactor", 1.0)), 0.f, 1.f);
    if (const auto t = pbr->find("baseColorTexture"); t != pbr->end() && t->is_object())
      out.texture = picture(*t);
  }
  if (const auto t = mat->find("normalTexture"); t != mat->end() && t->is_object()) {
    out.normal_map = picture(*t);
    const double scale = number(*t, "scale", 1.0);
    out.normal_scale = std::isfinite(scale) ? std::clamp(float(scale), 0.f, 8.f) : 1.f;
  }
  // Alpha counts only in BLEND mode. In the other modes, MASK included, the factor's alpha is
  // overridden and the part is opaque.
  if (mat->value("alphaMode", std::string("OPAQUE")) != "BLEND") out.color.w = 1.f;
  const auto e = numbers(*mat, "emissiveFactor");
  if (e.size() == 3) out.emission = {display(e[0]), display(e[1]), display(e[2])};
  out.double_sided = mat->value("doubleSided", false);
  // Roughness is mapped onto a highlight's strength and tightness. Roughness 1, the default, gives
  // 0.05 and 8; 0.5 gives 0.2 and 36; 0 gives 0.35 and 64.
  out.specular = 0.05f + 0.3f * (1.f - roughness);
  out.shininess = 8.f + 56.f * (1.f - roughness);
  return out;
}

// A full 16-number matrix wins over separate translation, rotation and scale. Its numbers are
// copied straight across because glTF and glm both store columns first. Entries that are not
// numbers count as 0.
glm::mat4 node_matrix(const json& n) {
  const auto m = n.find("matrix");
  if (m != n.end() && m->is_array() && m->size() == 16) {
    glm::mat4 out;
    for (std::size_t i = 0; i < 16; ++i)
      glm::value_ptr(out)[i] = (*m)[i].is_number() ? (*m)[i].get<float>() : 0.f;
    return out;
  }
  glm::vec3 t(0.f), s(1.f);
  glm::quat r(1, 0, 0, 0);
  // An empty result stands for a member that is absent or of the wrong size, and the caller then
  // keeps the identity value for it.
  const auto vec = [&](const char* key, std::size_t size) {
    std::vector<float> out;
    const auto it = n.find(key);
    if (it == n.end() || !it->is_array() || it->size() != size) return out;
    for (const auto& v : *it) out.push_back(v.is_number() ? v.get<float>() : 0.f);
    return out;
  };
  if (auto v = vec("translation", 3); !v.empty()) t = {v[0], v[1], v[2]};
  if (auto v = vec("scale", 3); !v.empty()) s = {v[0], v[1], v[2]};
  if (auto v = vec("rotation", 4); !v.empty()) {
    // The file stores x, y, z, w, while this glm constructor takes w first. The result is scaled
    // to unit length below, as mat4_cast expects, and one too short to normalise leaves the
    // identity rotation.
    const glm::quat q(v[3], v[0], v[1], v[2]);
    const float len = glm::length(q);
    if (len > 1e-6f && std::isfinite(len)) r = q / len;
  }
  // Reads right to left: scale, then rotate, then move. With scale 2, a quarter turn about z and a
  // translation of (5,0,0), the point (1,0,0) goes to (2,0,0), then (0,2,0), then (5,2,0).
  return glm::translate(glm::mat4(1.f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.f), s);
}

bool finite(const glm::mat4& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(glm::value_ptr(m)[i])) return false;
  return true;
}

// Walks one node and its subtree depth first. Any false result passes straight up and ends the
// whole read.
bool Reader::visit(std::int64_t index, const glm::mat4& parent, int depth, Refusal& why) {
  const std::string ptr = "/nodes/" + std::to_string(index);
  const json* node = item("nodes", index);
  if (!node) {
    why = {ptr, "no such node"};
    return false;
  }
  // on_path_ holds just the nodes between the root and this one, so meeting one again proves a
  // loop. A node reached through two separate branches is no loop and is placed once for each.
  if (depth > kMaxNodeDepth || on_path_.count(index)) {
    why = {ptr, "the node hierarchy loops or is too deep"};
    return false;
  }
  on_path_.insert(index);
  const glm::mat4 world = parent * node_matrix(*node);
  // Finite local matrices can still overflow when multiplied down a deep chain, so the combined
  // matrix is tested and not the node's own.
  if (!finite(world)) {
    why = {ptr, "its placement is not a finite number"};
    return false;
  }
  if (node->contains("mesh") && !place_mesh(*node, ptr, world, why)) return false;
  if (const auto children = node->find("children"); children != node->end() && children->is_array())
    for (const auto& c : *children) {
      const auto child = whole(c);
      if (!child) {
        why = {ptr + "/children", "not a node index"};
        return false;
      }
      if (!visit(*child, world, depth + 1, why)) return false;
    }
  // Leaving the node takes it off the path, so a sibling branch or a second root can reach it
  // again.
  on_path_.erase(index);
  return true;
}

// The parts of the node's mesh, placed by `world`; each primitive's mesh built once however
// many nodes show it.
bool Reader::place_mesh(const json& node, const std::string& ptr, const glm::mat4& world,
                        Refusal& why) {
  const std::int64_t mi = integer(node, "mesh", -1);
  const json* mesh = item("meshes", mi);
  // The empty iterator is a placeholder for a missing mesh; the test below checks the mesh pointer
  // first, so it is never compared.
  const auto prims = mesh ? mesh->find("primitives") : json::const_iterator{};
  if (!mesh || prims == mesh->end() || !prims->is_array()) {
    why = {ptr + "/mesh", "no such mesh"};
    return false;
  }
  for (std::size_t p = 0; p < prims->size(); ++p) {
    const json& prim = (*prims)[p];
    const std::string pptr = "/meshes/" + std::to_string(mi) + "/primitives/" + std::to_string(p);
    if (!prim.is_object()) {
      why = {pptr, "not a primitive"};
      return false;
    }
    if (integer(prim, "mode", 4) != 4) {
      warn(pptr + "/mode: only triangles are drawn; left out");
      continue;
    }
    if (const auto ext = prim.find("extensions");
        ext != prim.end() && ext->is_object() && ext->contains("KHR_draco_mesh_compression")) {
      warn(pptr + ": compressed meshes are not read; left out");
      continue;
    }
    // The key is mesh and primitive, not node, so nodes showing the same mesh share one slot. A
    // slot stays null when its primitive is skipped, and the next node that shows it tries again.
    auto& slot = built_[{mi, p}];
    if (!slot) {
      MeshData data;
      // A fresh refusal for each primitive lets the empty pointer be trusted as the sign of a
      // skip.
      Refusal prim_why;
      if (!primitive(prim, pptr, data, prim_why)) {
        if (!prim_why.pointer.empty()) {
          why = prim_why;
          return false;
        }
        continue;  // its data is not there: left out, with a warning already
      }
      // Vertices are added once per built mesh, so the limit covers distinct geometry across the
      // model and repeated nodes cost nothing against it.
      vertices_ += data.vertices.size();
      if (vertices_ > kMaxVertices) {
        why = {pptr, "the model has too many vertices"};
        return false;
      }
      slot = std::make_shared<const MeshData>(std::move(data));
    }
    if (!slot->indices.empty()) add_part(node, prim, world, slot);
  }
  return true;
}

// Expects a mesh with at least one index. As indices are checked against the vertex count, there
// is then at least one vertex to replace the extreme starting bounds.
void Reader::add_part(const json& node, const json& prim, const glm::mat4& world,
                      const std::shared_ptr<const MeshData>& mesh) {
  ModelPart part;
  part.name = text_member(node, "name");
  part.transform = world;
  part.mesh = mesh;
  part.material = material(integer(prim, "material", -1));
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const MeshVertex& v : mesh->vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  // Centre and radius are in the mesh's own space, before `transform` is applied. The sphere
  // encloses the bounding box: a box from (0,0,0) to (2,2,1) has a diagonal of 3, giving centre
  // (1,1,0.5) and radius 1.5.
  part.centre = (lo + hi) * 0.5f;
  part.radius = glm::length(hi - lo) * 0.5f;
  model_.parts.push_back(std::move(part));
}

// Fills the model's parts, or returns false with the first refusal. Parts placed before a refusal
// remain in the model, so the result counts only when this returns true.
bool Reader::read(Refusal& why) {
  if (!check_document(why)) return false;
  if (const auto req = src_.doc.find("extensionsRequired");
      req != src_.doc.end() && req->is_array())
    for (const auto& r : *req)
      if (r.is_string())
        warn("/extensionsRequired: \"" + r.get<std::string>() +
             "\" is not supported; parts may be missing");
  // The nodes of the default scene, or of the first; without scenes, every node no other
  // node names as a child.
  std::vector<std::int64_t> roots;
  const json* scenes = array("scenes");
  if (scenes && !scenes->empty()) {
    std::int64_t s = integer(src_.doc, "scene", 0);
    // A scene index that leads nowhere falls back to the first scene. A chosen scene that lists no
    // nodes gives no roots, and the read then succeeds with no parts.
    if (!item("scenes", s)) s = 0;
    if (const json* scene = item("scenes", s))
      if (const auto nodes = scene->find("nodes"); nodes != scene->end() && nodes->is_array())
        for (const auto& n : *nodes)
          if (auto i = whole(n)) roots.push_back(*i);
  } else if (const json* nodes = array("nodes")) {
    // Nodes named as a child are marked, and the rest become roots: if node 0 has children 1 and
    // 2, only 0 is a root. Child indices out of range are passed over here and are refused when
    // the walk reaches them. Nodes that form a closed loop are all marked, so none of them is a
    // root.
    std::vector<bool> child(nodes->size(), false);
    for (const auto& n : *nodes)
      if (n.is_object())
        if (const auto c = n.find("children"); c != n.end() && c->is_array())
          for (const auto& i : *c)
            if (auto k = whole(i); k && *k >= 0 && static_cast<std::size_t>(*k) < child.size())
              child[static_cast<std::size_t>(*k)] = true;
    for (std::size_t i = 0; i < child.size(); ++i)
      if (!child[i]) roots.push_back(static_cast<std::int64_t>(i));
  }
  for (std::int64_t r : roots)
    if (!visit(r, glm::mat4(1.f), 0, why)) return false;
  return true;
}

}  // namespace ny::gltf
