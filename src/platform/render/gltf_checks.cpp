/*
 * Goes through a parsed glTF document and refuses it at the first fault, with a JSON pointer to
 * the place and a reason in `why`. The checks run from the bottom up: collections, buffers, buffer
 * views, accessors, then the meshes, materials, textures and nodes that refer to them. Each step
 * leans on the ones before it, so an accessor is measured against a view already known to lie in
 * its buffer, and indices are read only once the accessors have passed. A check returns true when
 * it finds nothing to refuse, which includes optional parts that are absent.
 */
#include <algorithm>
#include <limits>

#include "platform/level/field_io.h"
#include "platform/level/gltf_reader.h"

namespace ny::gltf {

// ---- the whole document, before anything is drawn from it ----
// A fault the drawing code would trip over (an index past the vertices, an accessor past its
// buffer view, a reference to nothing, a value of the wrong kind for its use, a placement that is
// not a number) refuses the file wherever it is, drawn or not: a broken file is broken, and a
// part that is not drawn today may be tomorrow. What only other engines read (skins, morph
// targets, animations, cameras) is left to them.

bool finite_numbers(const json& a, std::size_t size) {
  // A list of the wrong length is refused before its values are looked at.
  if (!a.is_array() || a.size() != size) return false;
  for (const auto& v : a) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The limit is that of a float, not of a double: 1e39 is finite as a double but would become
    // infinite once narrowed.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
  }
  return true;
}

// The order matters. check_collections comes first because the later checks treat every entry as
// an object, and accessors come before meshes because check_primitive reads index data through
// them.
bool Reader::check_document(Refusal& why) {
  if (!check_collections(why) || !check_buffers(why) || !check_buffer_views(why)) return false;
  if (const json* accessors = array("accessors"))
    for (std::size_t i = 0; i < accessors->size(); ++i)
      if (!check_accessor(i, why)) return false;
  if (!check_meshes(why) || !check_materials(why)) return false;
  if (const json* textures = array("textures"))
    for (std::size_t t = 0; t < textures->size(); ++t) {
      const std::string ptr = "/textures/" + std::to_string(t);
      // Both members are optional, and reference accepts one that is absent.
      if (!reference((*textures)[t], "source", "images", ptr, why) ||
          !reference((*textures)[t], "sampler", "samplers", ptr, why))
        return false;
    }
  if (!check_nodes(why)) return false;
  // The empty pointer prefix makes a fault here read "/scene".
  if (src_.doc.contains("scene") && !reference(src_.doc, "scene", "scenes", "", why)) return false;
  return true;
}

// Each collection the reader walks is a list of objects.
bool Reader::check_collections(Refusal& why) const {
  static const char* const kCollections[] = {"accessors", "bufferViews", "buffers",   "meshes",
                                             "nodes",     "scenes",      "materials", "textures",
                                             "images",    "samplers"};
  // A missing collection is no fault here; a reference into it is caught where the reference is
  // made.
  for (const char* key : kCollections) {
    const auto it = src_.doc.find(key);
    if (it == src_.doc.end()) continue;
    if (!it->is_array()) {
      why = {std::string("/") + key, "expected a list"};
      return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i)
      if (!(*it)[i].is_object()) {
        why = {std::string("/") + key + "/" + std::to_string(i), "expected an object"};
        return false;
      }
  }
  return true;
}

// `key` of `o`, where there is one, names an item of `collection`.
bool Reader::reference(const json& o, const char* key, const char* collection,
                       const std::string& ptr, Refusal& why) const {
  // An absent key passes. A key that is present must hold a whole number that finds an item, so a
  // string or a fraction is refused just like an index past the end.
  const auto it = o.find(key);
  if (it == o.end()) return true;
  const auto i = whole(*it);
  if (!i || !item(collection, *i)) {
    std::string one = collection;
    // Drops one letter, so it suits only names whose plural is a plain "s", as with the images,
    // samplers, scenes and textures passed in here.
    one.pop_back();  // "textures" -> "texture"
    why = {ptr + "/" + key, "no such " + one};
    return false;
  }
  return true;
}

// Buffers have a length, and data uris hold as much as the length says.
bool Reader::check_buffers(Refusal& why) const {
  const json* buffers = array("buffers");
  if (!buffers) return true;
  for (std::size_t i = 0; i < buffers->size(); ++i) {
    const json& b = (*buffers)[i];
    const std::string ptr = "/buffers/" + std::to_string(i);
    // A missing length reads as 0 and is refused with the rest. Later code may count on a length
    // of at least 1.
    if (integer(b, "byteLength", 0) < 1) {
      why = {ptr + "/byteLength", "a buffer needs a length of at least one byte"};
      return false;
    }
    // In a binary file the first buffer may leave out its uri and take its data from the binary
    // chunk, so that chunk has to exist.
    if (!b.contains("uri") && src_.binary && i == 0 && !src_.bin) {
      why = {ptr, "no uri and no binary chunk to hold its data"};
      return false;
    }
    const auto uri = b.find("uri");
    // Only embedded data can be measured here. For a buffer with any other uri, or none, the
    // stated length is what the views are checked against.
    if (uri == b.end() || !uri->is_string() || uri->get<std::string>().rfind("data:", 0) != 0)
      continue;
    const std::string u = uri->get<std::string>();
    const auto comma = u.find(',');
    std::optional<std::vector<std::uint8_t>> bytes;
    // The seven characters just before the comma must be ";base64". The min keeps the start from
    // going below zero: in "data:,abc" the comma is at 5, so only "data:" is compared, and it does
    // not match.
    if (comma != std::string::npos && u.compare(comma - std::min<std::size_t>(comma, 7),
                                                std::min<std::size_t>(comma, 7), ";base64") == 0)
      bytes = base64(u.substr(comma + 1));
    // Base64 turns 3 bytes into 4 characters, so a result much shorter than its text was not
    // decoded to the end: 400 characters that give 30 bytes fail, as 30 * 4 / 3 + 4 is 44. The 4
    // leaves room for padding and rounding. When there is no comma, `bytes` is empty and the
    // subtraction is not reached.
    if (!bytes || bytes->size() * 4 / 3 + 4 < u.size() - comma - 1) {
      why = {ptr + "/uri", "not a base64 data uri"};
      return false;
    }
    // More data than the stated length is accepted; less is not.
    if (bytes->size() < static_cast<std::size_t>(integer(b, "byteLength", 0))) {
      why = {ptr + "/byteLength", "more than its data holds"};
      return false;
    }
  }
  return true;
}

// Buffer views lie inside their buffers.
bool Reader::check_buffer_views(Refusal& why) const {
  const json* views = array("bufferViews");
  if (!views) return true;
  for (std::size_t i = 0; i < views->size(); ++i) {
    const json& v = (*views)[i];
    const std::string ptr = "/bufferViews/" + std::to_string(i);
    // A missing "buffer" reads as -1, which names no item, so it is refused like a wrong index.
    const json* b = item("buffers", integer(v, "buffer", -1));
    if (!b) {
      why = {ptr + "/buffer", "no such buffer"};
      return false;
    }
    const std::int64_t offset = integer(v, "byteOffset", 0), length = integer(v, "byteLength", 0);
    if (offset < 0 || length < 1) {
      why = {ptr + "/byteLength", "a buffer view needs a length of at least one byte"};
      return false;
    }
    // Subtracts instead of adding offset and length, since that sum could overflow with large
    // numbers from the file. In a buffer of 100 bytes, a view of 10 may start at 90 but not at 91.
    if (offset > integer(*b, "byteLength", 0) - length) {
      why = {ptr, "runs past the end of its buffer"};
      return false;
    }
  }
  return true;
}

// An empty list of primitives is refused as well as a missing one. The pointer handed on names
// mesh and primitive, as in "/meshes/0/primitives/2".
bool Reader::check_meshes(Refusal& why) {
  const json* meshes = array("meshes");
  if (!meshes) return true;
  for (std::size_t m = 0; m < meshes->size(); ++m) {
    const std::string ptr = "/meshes/" + std::to_string(m);
    const auto prims = (*meshes)[m].find("primitives");
    if (prims == (*meshes)[m].end() || !prims->is_array() || prims->empty()) {
      why = {ptr + "/primitives", "a mesh needs a list of primitives"};
      return false;
    }
    for (std::size_t p = 0; p < prims->size(); ++p)
      if (!check_primitive((*prims)[p], ptr + "/primitives/" + std::to_string(p), why))
        return false;
  }
  return true;
}

// Material factors are numbers, and their textures exist.
bool Reader::check_materials(Refusal& why) const {
  const json* materials = array("materials");
  if (!materials) return true;
  for (std::size_t m = 0; m < materials->size(); ++m) {
    const json& mat = (*materials)[m];
    const std::string ptr = "/materials/" + std::to_string(m);
    const auto pbr = mat.find("pbrMetallicRoughness");
    // Passes when the texture entry is absent or not an object; otherwise its "index", if given,
    // must name a texture. `at` is the pointer of the owner, since the entry may sit in the
    // material or in its pbrMetallicRoughness.
    const auto texture_ref = [&](const json& owner, const char* key, const std::string& at) {
      const auto t = owner.find(key);
      return t == owner.end() || !t->is_object() ||
             reference(*t, "index", "textures", at + "/" + key, why);
    };
    // The metallic-roughness block is optional, and one that is not an object is passed over.
    if (pbr != mat.end() && pbr->is_object()) {
      if (pbr->contains("baseColorFactor") && !finite_numbers((*pbr)["baseColorFactor"], 4)) {
        why = {ptr + "/pbrMetallicRoughness/baseColorFactor", "expected four numbers"};
        return false;
      }
      for (const char* key : {"baseColorTexture", "metallicRoughnessTexture"})
        if (!texture_ref(*pbr, key, ptr + "/pbrMetallicRoughness")) return false;
    }
    if (mat.contains("emissiveFactor") && !finite_numbers(mat["emissiveFactor"], 3)) {
      why = {ptr + "/emissiveFactor", "expected three numbers"};
      return false;
    }
    for (const char* key : {"normalTexture", "occlusionTexture", "emissiveTexture"})
      if (!texture_ref(mat, key, ptr)) return false;
  }
  return true;
}

// Runs once per accessor. It settles that the elements lie within the buffer view, so readers of
// the data need not test each access.
bool Reader::check_accessor(std::size_t i, Refusal& why) {
  const json& a = (*array("accessors"))[i];
  const std::string ptr = "/accessors/" + std::to_string(i);
  // glTF uses the GL type numbers here: 5121 is an unsigned byte, 5123 an unsigned short, 5125 an
  // unsigned int and 5126 a float.
  const std::int64_t ctype = integer(a, "componentType", 0);
  const auto type = a.find("type");
  // An absent, non-text or unknown type gives 0 components, which is sorted out below, once the
  // required members are known to be there.
  const int components =
      type != a.end() && type->is_string() ? component_count(type->get<std::string>()) : 0;
  for (const char* key : {"componentType", "type", "count"})
    if (!a.contains(key)) {
      why = {ptr, std::string("an accessor needs its ") + key};
      return false;
    }
  // A type of a later glTF is not a fault until something draws from it.
  if (component_size(ctype) == 0 || components == 0) return true;
  const std::int64_t count = integer(a, "count", 0);
  if (count < 1) {
    why = {ptr + "/count", "an accessor needs at least one element"};
    return false;
  }
  // Normalizing maps an integer range to 0..1 or -1..1. Floats need no such mapping, and glTF does
  // not allow it for 32-bit integers.
  if (flag_member(a, "normalized") && (ctype == 5126 || ctype == 5125)) {
    why = {ptr + "/normalized", "only byte and short components are normalized"};
    return false;
  }
  // Sparse data replaces some of the accessor's elements, so it can list at most `count` of them.
  if (const auto sparse = a.find("sparse"); sparse != a.end() && sparse->is_object()) {
    const std::int64_t n = integer(*sparse, "count", 0);
    if (n < 1 || n > count) {
      why = {ptr + "/sparse/count", "more replaced elements than the accessor has, or none"};
      return false;
    }
  }
  // Without a view there is no range to measure: glTF takes such elements as zeros, apart from
  // those a sparse part replaces.
  if (!a.contains("bufferView")) return true;
  const json* bv = item("bufferViews", integer(a, "bufferView", -1));
  if (!bv) {
    why = {ptr + "/bufferView", "no such buffer view"};
    return false;
  }
  // The size of one element in bytes: a VEC3 of floats is 3 * 4 = 12.
  const std::int64_t element = components * component_size(ctype);
  // No stride (or 0, as some exporters write it) means the elements lie side by side.
  std::int64_t stride = integer(*bv, "byteStride", 0);
  if (stride == 0) stride = element;
  // Elements would overlap with a smaller stride. This also refuses a negative one, so the
  // division below has a positive divisor.
  if (stride < element) {
    why = {ptr, "its buffer view's stride is smaller than one element"};
    return false;
  }
  // Measured by division: the file's numbers may be large enough to overflow a product.
  const std::int64_t offset = integer(a, "byteOffset", 0), limit = integer(*bv, "byteLength", 0);
  // The last element needs only its own size, not a whole stride. With a view of 100 bytes, offset
  // 4, element 12 and stride 16, (100 - 4 - 12) / 16 is 5, so six elements fit and the last ends
  // at byte 96. The tests go from left to right, so the subtractions are made with an offset
  // already known to lie in 0..limit.
  if (offset < 0 || offset > limit || limit - offset < element ||
      (count - 1) > (limit - offset - element) / stride) {
    why = {ptr, "runs past the end of its buffer view"};
    return false;
  }
  return true;
}

// Checks the attributes first, because they give the vertex count that the indices are then held
// against.
bool Reader::check_primitive(const json& prim, const std::string& ptr, Refusal& why) {
  if (!prim.is_object()) {
    why = {ptr, "not a primitive"};
    return false;
  }
  const auto attrs = prim.find("attributes");
  if (attrs == prim.end() || !attrs->is_object() || attrs->empty()) {
    why = {ptr + "/attributes", "a primitive needs its attributes"};
    return false;
  }
  // -1 stands for a count not known yet; check_attributes fills it in.
  std::int64_t count = -1;
  if (!check_attributes(*attrs, ptr, count, why)) return false;
  for (const char* key : {"indices", "material"})
    if (prim.contains(key) &&
        !(key[0] == 'i' ? accessor_at(prim[key]) : item("materials", integer(prim, key, -1)))) {
      // The first letter tells the two keys apart: "indices" refers to an accessor, "material" to
      // an item of the materials.
      why = {ptr + "/" + key, key[0] == 'i' ? "no such accessor" : "no such material"};
      return false;
    }
  // A primitive without indices draws its vertices in order, so nothing more can point past them.
  if (!prim.contains("indices")) return true;
  return check_indices(prim, attrs->contains("POSITION"), count, ptr, why);
}

// Null when the value is not a whole number or names no accessor, so callers test one result for
// both faults.
const json* Reader::accessor_at(const json& v) const {
  const auto i = whole(v);
  return i ? item("accessors", *i) : nullptr;
}

// Every attribute is measured against the positions, which the others describe; `count` comes
// back as the primitive's number of vertices.
bool Reader::check_attributes(const json& attrs, const std::string& ptr, std::int64_t& count,
                              Refusal& why) const {
  // Taking the count from POSITION up front puts the blame on the right attribute: with 24
  // positions and 20 normals it is NORMAL that is refused, whichever comes first in the file.
  // Without positions, the first attribute sets the count.
  if (const json* pos = attrs.contains("POSITION") ? accessor_at(attrs["POSITION"]) : nullptr)
    count = integer(*pos, "count", 0);
  for (auto it = attrs.begin(); it != attrs.end(); ++it) {
    const std::string aptr = ptr + "/attributes/" + escape_pointer(it.key());
    const json* a = accessor_at(*it);
    if (!a) {
      why = {aptr, "no such accessor"};
      return false;
    }
    const std::int64_t n = integer(*a, "count", 0);
    // A negative count means nothing has set it yet, so the first attribute passes and the rest
    // must match it.
    if (count >= 0 && n != count) {
      why = {aptr, "its count differs from the primitive's other attributes"};
      return false;
    }
    count = n;
    // What the drawing code reads, in the forms glTF allows for it.
    const std::string type = a->value("type", std::string());
    const std::int64_t ctype = integer(*a, "componentType", 0);
    const bool normalized = a->value("normalized", false);
    const std::string& k = it.key();
    // Attributes not named below, such as tangents or colours, pass whatever their type, as long
    // as their count agrees. Texture coordinates may be floats, or unsigned bytes or shorts that
    // are normalized.
    bool fits = true;
    if (k == "POSITION" || k == "NORMAL")
      fits = type == "VEC3" && ctype == 5126;
    else if (k.rfind("TEXCOORD_", 0) == 0)
      fits = type == "VEC2" && (ctype == 5126 || (normalized && (ctype == 5121 || ctype == 5123)));
    if (!fits) {
      why = {aptr, "an accessor of the wrong kind for " + k};
      return false;
    }
  }
  return true;
}

// Indices are unsigned integers below the vertex count, and none restarts a strip.
bool Reader::check_indices(const json& prim, bool has_positions, std::int64_t count,
                           const std::string& ptr, Refusal& why) {
  // check_primitive has already found the accessor behind "indices", so the pointer can be
  // followed without a test.
  const std::int64_t ii = integer(prim, "indices", -1);
  const json& ia = *accessor_at(prim["indices"]);
  const std::int64_t ctype = integer(ia, "componentType", 0);
  if (text_member(ia, "type") != "SCALAR" || (ctype != 5121 && ctype != 5123 && ctype != 5125)) {
    why = {ptr + "/indices", "indices are single unsigned integers"};
    return false;
  }
  // Without positions there are no vertices to hold the indices against, so their values are not
  // read.
  if (!has_positions) return true;
  View ix;
  // Tells two failures of view apart: data that cannot be had, which is no fault of the document,
  // and a real fault, whose reason is passed on.
  bool unavailable = false;
  Refusal inner;
  if (!view(ii, ix, inner, unavailable)) {
    if (unavailable) return true;  // not there to be read: the part is left out with a warning
    why = inner;
    return false;
  }
  // The restart value is the largest the index type can hold. A double holds all 32-bit integers
  // exactly, so comparing with == is reliable here.
  const double restart = ctype == 5121 ? 255.0 : ctype == 5123 ? 65535.0 : 4294967295.0;
  for (std::size_t i = 0; i < ix.count; ++i) {
    const double v = view_at(ix, i, 0);
    // Tested before the range, so that 255 in byte indices is refused even when the primitive has
    // 300 vertices, and is reported for what it is.
    if (v == restart) {
      why = {ptr + "/indices", "index " + std::to_string(i) + " is " +
                                   std::to_string(std::int64_t(v)) +
                                   ", the value that restarts a strip, which glTF does not allow"};
      return false;
    }
    // Indices count from 0, so with 24 vertices 23 is the last one allowed.
    if (v >= double(count)) {
      why = {ptr + "/indices", "index " + std::to_string(i) + " (" +
                                   std::to_string(std::int64_t(v)) + ") points past the " +
                                   std::to_string(count) + " vertices"};
      return false;
    }
  }
  return true;
}

// Works in three steps: check each node and note its parent, walk up from each node to find loops,
// then check that the scenes list only roots. The later steps need the complete parent table.
bool Reader::check_nodes(Refusal& why) {
  const json* nodes = array("nodes");
  const std::size_t n = nodes ? nodes->size() : 0;
  // One entry per node: the index of its parent, or -1 for a root. With no nodes the table is
  // empty, and any node a scene lists is refused.
  std::vector<std::int64_t> parent(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const json& node = (*nodes)[i];
    const std::string ptr = "/nodes/" + std::to_string(i);
    if (node.contains("mesh") && !item("meshes", integer(node, "mesh", -1))) {
      why = {ptr + "/mesh", "no such mesh"};
      return false;
    }
    // glTF lets a node give its placement as a matrix or as separate parts, not both, so there is
    // no question of which one wins.
    const bool trs =
        node.contains("translation") || node.contains("rotation") || node.contains("scale");
    if (node.contains("matrix") && trs) {
      why = {ptr + "/matrix", "both a matrix and a translation, rotation or scale"};
      return false;
    }
    // Each placement member is optional, but one that is present needs exactly this many numbers:
    // 16 for a matrix, 4 for a rotation quaternion, 3 for the others.
    for (const auto& [key, size] : {std::pair<const char*, std::size_t>{"matrix", 16},
                                    {"translation", 3},
                                    {"rotation", 4},
                                    {"scale", 3}})
      if (node.contains(key) && !finite_numbers(node[key], size)) {
        why = {ptr + "/" + key, "expected " + std::to_string(size) + " finite numbers"};
        return false;
      }
    const auto children = node.find("children");
    if (children == node.end()) continue;
    if (!children->is_array()) {
      why = {ptr + "/children", "expected a list of node indices"};
      return false;
    }
    for (std::size_t c = 0; c < children->size(); ++c) {
      const std::string cptr = ptr + "/children/" + std::to_string(c);
      const auto child = whole((*children)[c]);
      // The range is checked before the value is used as an index into the parent table.
      if (!child || *child < 0 || static_cast<std::size_t>(*child) >= n) {
        why = {cptr, "no such node"};
        return false;
      }
      auto& p = parent[static_cast<std::size_t>(*child)];
      // Refuses a second parent, the same child listed twice, and a node that lists itself. The
      // last has to be tested apart, as its entry may still be -1.
      if (p >= 0 || static_cast<std::size_t>(*child) == i) {
        why = {cptr, "the node already has a parent"};
        return false;
      }
      p = static_cast<std::int64_t>(i);
    }
  }
  // With one parent each, a loop is a walk up that never reaches a root.
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t at = static_cast<std::int64_t>(i);
    // A walk without a loop meets each node at most once, so it ends within n steps. If nodes 0
    // and 1 are each other's child, the walk goes 0, 1, 0 and is stopped at step 3, which is more
    // than n = 2. Each node needs its own walk, because a loop has no root from which it could be
    // found.
    for (std::size_t steps = 0; at >= 0; ++steps) {
      if (steps > n) {
        why = {"/nodes/" + std::to_string(i), "the node hierarchy loops"};
        return false;
      }
      at = parent[static_cast<std::size_t>(at)];
    }
  }
  if (const json* scenes = array("scenes"))
    for (std::size_t s = 0; s < scenes->size(); ++s) {
      const auto list = (*scenes)[s].find("nodes");
      // A scene may leave out its nodes and is then empty.
      if (list == (*scenes)[s].end()) continue;
      const std::string ptr = "/scenes/" + std::to_string(s) + "/nodes";
      if (!list->is_array()) {
        why = {ptr, "expected a list of node indices"};
        return false;
      }
      for (std::size_t k = 0; k < list->size(); ++k) {
        const auto node = whole((*list)[k]);
        if (!node || *node < 0 || static_cast<std::size_t>(*node) >= n) {
          why = {ptr + "/" + std::to_string(k), "no such node"};
          return false;
        }
        // A node with a parent is already reached through that parent, so listing it as a root as
        // well could place it twice, once without its parent's transform.
        if (parent[static_cast<std::size_t>(*node)] >= 0) {
          why = {ptr + "/" + std::to_string(k), "not a root: another node has it as a child"};
          return false;
        }
      }
    }
  return true;
}

}  // namespace ny::gltf
