/*
 * Turns a glTF 2 file, text or binary, into a Model whose parts each hold a mesh, a world
 * transform and a material. load_model reads the bytes, parse_source splits them into JSON and
 * binary chunk, and Reader::read checks the whole document before visit walks the node tree and
 * builds the parts. A fault in the file fills a Refusal and ends the load, while data that cannot
 * be had adds a warning and leaves out the part or picture that wanted it. model_from_data shares
 * loaded models by path, and the FieldIO reader at the end connects that to level data.
 */
#include "platform/render/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/level/library.h"
#include "platform/render/material.h"

// The reader is written on the JSON library the engine already uses: the packaged glTF library
// refuses files the format allows (buffers without a uri, placeholder buffers, unknown types in
// accessors nothing uses), and a model file is outside input, so every offset, count and index
// is checked here before it is used.
namespace ny {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A member read without throwing on a file's wrong type: empty or false unless it is a string or
// a boolean (the checks that matter for drawing then refuse what is missing).
std::string text_member(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}
bool flag_member(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Far more than any model of the game; a file that asks for more is not a model to draw.
constexpr std::size_t kMaxVertices = 4'000'000;
// visit() recurses once per level, so this bounds the stack it uses. Roots have depth 0: a chain
// of 65 nodes passes and a 66th is refused.
constexpr int kMaxNodeDepth = 64;

// Why a file is refused: a JSON pointer to the faulty place and a message, which load_model joins
// as "name: pointer: message". visit() takes an empty pointer to mean that nothing was refused.
struct Refusal {
  std::string pointer;
  std::string message;
};

// Files are read only inside the model's folder: a uri of "../../secret" or "/etc/passwd" is
// refused, as is anything that is not a plain file.
bool inside(const fs::path& root, const fs::path& file) {
  // `root` must already be canonical, as load_model makes it, because the comparison below is
  // purely textual.
  std::error_code ec;
  // Resolves links and ".." in the part of the path that exists, so a link inside the folder that
  // leads out of it is judged by its target.
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (ec) return false;
  // With root /data/models, /data/models/a.bin gives "a.bin" and passes, while /data/b.bin gives
  // "../b.bin" and is refused by the loop below.
  const auto rel = canonical.lexically_relative(root);
  if (rel.empty() || rel.is_absolute()) return false;
  for (const auto& part : rel)
    if (part == "..") return false;
  return true;
}

// Reads the whole file under the size cap for models; on failure the result is empty and the
// reason goes to `why` when the caller passed one.
std::optional<std::vector<std::uint8_t>> read_file(const fs::path& file,
                                                   std::string* why = nullptr) {
  const FileRead read = read_file_capped(file.string(), file_caps::kModel, "a model file");
  if (!read.ok()) {
    if (why) *why = read.why;
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end());
}

// Turns "%20" into a space and so on. A percent sign without two hex digits after it, as in "50%"
// or "%G1", is kept as written.
std::string percent_decoded(const std::string& uri) {
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// Decodes base64 in both the standard and the URL alphabet. Decoding ends at the first '='; any
// other foreign character, a space or line break included, gives no result.
std::optional<std::vector<std::uint8_t>> base64(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  // `acc` collects six bits per character and `bits` counts those not yet written out. Old bits
  // shift out at the top of `acc` unharmed, since the mask below takes just the eight wanted ones.
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (c == '=')
      break;
    else
      return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // For "TWFu", T is 19 and W is 22: twelve bits are held, the upper eight are 77 ('M') and four
    // stay for the next byte. Bits left over at the end are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

// Puts the bytes together one by one, lowest first, so the result depends neither on the machine's
// byte order nor on alignment.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// A whole file: its JSON and, for a .glb, its binary chunk.
// NOLINTNEXTLINE(bugprone-exception-escape): clang-tidy 14 on json's implicit members; none throws
struct Source {
  json doc;
  // Empty for a .gltf and for a .glb without a binary chunk; otherwise the bytes of buffer 0, when
  // that buffer has no uri.
  std::optional<std::vector<std::uint8_t>> bin;
  bool binary = false;  // a .glb
};

// Recognises a .glb by its first four bytes, not by the file's extension, and treats everything
// else as JSON text. On false, `why` is filled and `out` may be half set.
bool parse_source(const std::vector<std::uint8_t>& bytes, Source& out, Refusal& why) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
    out.binary = true;
    if (bytes.size() < 12) {
      why = {"/", "a binary glTF file shorter than its header"};
      return false;
    }
    if (le32(&bytes[4]) != 2) {
      why = {"/", "a binary glTF file of version " + std::to_string(le32(&bytes[4])) + ", not 2"};
      return false;
    }
    // The header's own length ends the walk when it is shorter than the file, so bytes after it
    // are ignored; when it is longer, the real size is the limit and le32 stays inside the bytes.
    const std::size_t total = std::min<std::size_t>(le32(&bytes[8]), bytes.size());
    std::size_t at = 12;
    bool have_json = false;
    std::size_t first_after_json = 0;
    // Each round needs the eight bytes of a chunk header: its length, then its type. A shorter
    // remainder at the end is ignored.
    while (at + 8 <= total) {
      const std::size_t length = le32(&bytes[at]);
      const std::uint32_t type = le32(&bytes[at + 4]);
      at += 8;
      // Compared with what is left after the header, since `at` is at most `total` here and the
      // subtraction cannot wrap.
      if (length > total - at) {
        why = {"/", "a chunk runs past the end of the file"};
        return false;
      }
      if (have_json && type == 0x4E4F534Au) {
        why = {"/", "a second JSON chunk: which one describes the model is not clear"};
        return false;
      }
      // `at` is already past this chunk's header. With a JSON chunk of 100 bytes its data starts
      // at 20 and first_after_json is 120, so a binary chunk directly behind it has `at` at 128,
      // which is 120 + 8.
      if (have_json && type == 0x004E4942u && (out.bin || at != first_after_json + 8)) {
        why = {"/", out.bin ? "a second binary chunk" : "the binary chunk is not the second one"};
        return false;
      }
      if (!have_json) {
        if (type != 0x4E4F534Au) {
          why = {"/", "the first chunk is not the JSON chunk"};
          return false;
        }
        first_after_json = at + length;
        std::string ignored;
        // A parse that yields nothing becomes a discarded value, which the check after both
        // branches refuses with one message for .gltf and .glb alike.
        out.doc = parse_json(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length)),
                             ignored)
                      .value_or(json(json::value_t::discarded));
        have_json = true;
      } else if (type == 0x004E4942u) {
        out.bin.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      }
      // Chunks of other types fall through to here and are skipped.
      at += length;
    }
    if (!have_json) {
      why = {"/", "no JSON chunk"};
      return false;
    }
  } else {
    std::string ignored;
    out.doc = parse_json(std::string(bytes.begin(), bytes.end()), ignored)
                  .value_or(json(json::value_t::discarded));
  }
  // Everything after this point may look up members of `doc`, which needs it to be an object.
  if (out.doc.is_discarded() || !out.doc.is_object()) {
    why = {"/", "not a glTF JSON document"};
    return false;
  }
  const json* asset = out.doc.contains("asset") ? &out.doc["asset"] : nullptr;
  if (!asset || !asset->is_object() || !asset->contains("version") ||
      !(*asset)["version"].is_string()) {
    why = {"/asset", "no asset version"};
    return false;
  }
  const std::string version = (*asset)["version"].get<std::string>();
  // Just the first character counts, so "2.0" and "2.1" both pass and "1.0" is refused.
  if (version.empty() || version[0] != '2') {
    why = {"/asset/version", "glTF " + version + ", not 2.0"};
    return false;
  }
  return true;
}

// The reader of one file, with every lookup checked.
class Reader {
 public:
  // Keeps a reference to `model`, which must outlive the reader; warnings and parts are written
  // straight into it.
  Reader(Source src, fs::path dir, fs::path root, Model& model)
      : src_(std::move(src)), dir_(std::move(dir)), root_(std::move(root)), model_(model) {}

  // Checks the document and then fills model_.parts. On false `why` is set and the model may hold
  // some of its parts, so the caller must drop it. Meant to run once per reader, as parts and
  // counters add up.
  bool read(Refusal& why);

 private:
  // Null when the key is missing or is not a list, so callers treat both alike.
  const json* array(const char* key) const {
    const auto it = src_.doc.find(key);
    return it != src_.doc.end() && it->is_array() ? &*it : nullptr;
  }
  // Null for a negative index, one past the end, or an entry that is not an object. Callers rely
  // on this by passing -1 for a missing reference.
  const json* item(const char* key, std::int64_t index) const {
    const json* a = array(key);
    if (!a || index < 0 || static_cast<std::size_t>(index) >= a->size()) return nullptr;
    const json& e = (*a)[static_cast<std::size_t>(index)];
    return e.is_object() ? &e : nullptr;
  }
  // A whole number, also when written as 2.0.
  static std::optional<std::int64_t> whole(const json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // The bound lies just under 2^53 (about 9.007e15), up to which a double holds each whole
      // number exactly. 2.5 and 1e300 are not whole here.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
  }
  // Gives the fallback for a value of the wrong kind as well as for a missing one. Where that
  // difference matters, the caller has to test contains() itself, as view() does for "bufferView".
  static std::int64_t integer(const json& o, const char* key, std::int64_t fallback) {
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    return whole(*it).value_or(fallback);
  }
  static double number(const json& o, const char* key, double fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : fallback;
  }
  // Empty when the member is missing, is not a list or holds anything but numbers, so a caller's
  // test of the size covers all of these.
  static std::vector<double> numbers(const json& o, const char* key) {
    std::vector<double> out;
    const auto it = o.find(key);
    if (it == o.end() || !it->is_array()) return out;
    for (const auto& v : *it) {
      if (!v.is_number()) return {};
      out.push_back(v.get<double>());
    }
    return out;
  }

  // The bytes of a buffer, loaded on first use; null when they cannot be had, after a warning that
  // names the reason if the buffer exists.
  const std::vector<std::uint8_t>* buffer(std::int64_t index);
  // "struct View" names the type ahead of its definition, which follows the class.
  bool view(std::int64_t accessor, struct View& out, Refusal& why, bool& unavailable);
  // False with `why` filled means the file is refused; false with `why` untouched means that just
  // this primitive is left out. visit() tells the two apart by the pointer.
  bool primitive(const json& prim, const std::string& ptr, MeshData& mesh, Refusal& why);
  RenderMaterial material(std::int64_t index);
  TextureSourcePtr picture(const json& reference);
  bool visit(std::int64_t index, const glm::mat4& parent, int depth, Refusal& why);
  bool check_document(Refusal& why);
  bool check_accessor(std::size_t i, Refusal& why);
  bool check_primitive(const json& prim, const std::string& ptr, Refusal& why);
  bool check_nodes(Refusal& why);

  Source src_;
  // Uris in the file are resolved against dir_, the folder the model lies in, and must stay inside
  // root_, which may be a folder further up. A model in data/models can thus use a picture in
  // data/textures.
  fs::path dir_, root_;
  Model& model_;
  // By buffer index; an entry without a value is a buffer that was tried and could not be loaded.
  // Views point into these bytes, and a map's entries stay in place while others are added.
  std::map<std::int64_t, std::optional<std::vector<std::uint8_t>>> buffers_;
  // By mesh and primitive index, so nodes that place the same mesh share one copy of its vertices.
  std::map<std::pair<std::int64_t, std::size_t>, std::shared_ptr<const MeshData>> built_;
  // The nodes from the root down to the one being visited, not every node seen so far.
  std::set<std::int64_t> on_path_;
  // Counts each primitive once when it is built, however many nodes place it.
  std::size_t vertices_ = 0;
  std::set<std::string> warned_;

  // Each fault once, however many parts share it.
  void warn(const std::string& w) {
    if (warned_.insert(w).second) model_.warnings.push_back(w);
  }
};

// An accessor resolved to memory: where its elements are and how to read them. It borrows the
// bytes from Reader::buffers_ and must not outlive the reader.
struct View {
  const std::uint8_t* data = nullptr;  // null: every element reads as zero
  // Bytes from the start of one element to the start of the next; larger than an element when
  // several attributes are interleaved.
  std::size_t stride = 0;
  std::size_t count = 0;
  int components = 0;
  int component_type = 0;
  bool normalized = false;
};

// Takes glTF's component type codes. The 0 for an unknown code doubles as the test for "known", so
// callers must check it before they multiply or divide by the size.
int component_size(std::int64_t type) {
  switch (type) {
    case 5120:
    case 5121:
      return 1;  // byte, unsigned byte
    case 5122:
    case 5123:
      return 2;  // short, unsigned short
    case 5125:
    case 5126:
      return 4;  // unsigned int, float
    default:
      return 0;
  }
}

// 0 for an unknown type, which callers test in the same way as a size of 0.
int component_count(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  if (type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 0;
}

// Reads one component as a float. The wider types are copied with memcpy because an element may
// start at an address that is not aligned for them.
float read_component(const std::uint8_t* p, int type, bool normalized) {
  switch (type) {
    case 5126: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case 5121:
      return normalized ? float(*p) / 255.f : float(*p);
    case 5120: {
      const auto v = static_cast<std::int8_t>(*p);
      // Signed types have one more negative value than positive ones: -128 / 127 is about -1.008
      // and is clamped to -1.
      return normalized ? std::max(float(v) / 127.f, -1.f) : float(v);
    }
    case 5123: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? float(v) / 65535.f : float(v);
    }
    case 5122: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(float(v) / 32767.f, -1.f) : float(v);
    }
    case 5125: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      // A float holds whole numbers exactly up to 2^24 (16,777,216), which is above kMaxVertices,
      // so a valid vertex index survives the conversion.
      return float(v);
    }
    default:
      return 0.f;
  }
}

// Component `c` of element `i`; the caller keeps `i` below the count. For three floats at a stride
// of 16, component 1 of element 2 lies at 2 * 16 + 4 = 36 bytes.
float view_at(const View& v, std::size_t i, int c) {
  if (!v.data || c >= v.components) return 0.f;
  return read_component(
      v.data + i * v.stride + static_cast<std::size_t>(c * component_size(v.component_type)),
      v.component_type, v.normalized);
}

const std::vector<std::uint8_t>* Reader::buffer(std::int64_t index) {
  // The entry is made before loading, so a failure is remembered too: later calls return null at
  // once and do not read the file or decode the uri again.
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
      const auto comma = u.find(',');
      if (comma != std::string::npos && u.substr(0, comma).find(";base64") != std::string::npos)
        it->second = base64(u.substr(comma + 1));
      // base64() gives no result for a foreign character, and a uri without ";base64" ahead of its
      // comma never reaches it; both end in this warning.
      if (!it->second) warn(ptr + "/uri: not a base64 data uri");
    } else if (u.find("://") != std::string::npos || u.rfind('/', 0) == 0) {
      warn(ptr + "/uri: only files beside the model are read");
    } else {
      // Decoded before inside() looks at it, so a ".." written with percent signs counts as "..".
      const fs::path file = dir_ / percent_decoded(u);
      if (inside(root_, file)) it->second = read_file(file);
      if (!it->second) warn(ptr + "/uri: cannot read \"" + u + "\" beside the model");
    }
  }
  if (it->second) {
    // The data may be longer than the buffer says, as a padded binary chunk is, but not shorter. A
    // missing length reads as -1 and fails too.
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
  // check_accessor has been over the same accessor before this runs. It measures by division, so
  // the sums and products below work on numbers already known to fit.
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
  // Three times the vertex limit, 12,000,000, because an accessor may also hold indices. The limit
  // for positions themselves is tested in primitive().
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
  // An accessor without a buffer view is allowed and stands for zeros; view_at returns 0 when
  // `data` is null.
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
  // Must come before the casts below: a negative number cast to size_t would become a huge one.
  if (offset < 0 || length < 0 || stride_in < 0 || a_offset < 0) {
    why = {bv_ptr, "a negative or missing offset or length"};
    return false;
  }
  const std::vector<std::uint8_t>* data = buffer(integer(*bv, "buffer", -1));
  if (!data) {
    unavailable = true;
    return false;
  }
  // Written as a subtraction so that offset plus length cannot overflow; the first half makes sure
  // that the subtraction does not wrap.
  if (static_cast<std::size_t>(offset) > data->size() ||
      static_cast<std::size_t>(length) > data->size() - static_cast<std::size_t>(offset)) {
    why = {bv_ptr, "runs past the end of its buffer"};
    return false;
  }
  // A stride of 0 or none means tightly packed elements.
  const std::size_t stride = stride_in ? static_cast<std::size_t>(stride_in) : element;
  if (stride < element) {
    why = {bv_ptr + "/byteStride", "smaller than one element"};
    return false;
  }
  // The last element needs its own bytes but not the gap after it: three elements of 12 bytes at a
  // stride of 16 need 2 * 16 + 12 = 44 bytes, not 48.
  if (out.count > 0) {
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

// Fills `mesh` with one primitive's vertices and triangle list. Elements are read through view_at,
// so the file's component types and strides do not matter past this point.
bool Reader::primitive(const json& prim, const std::string& ptr, MeshData& mesh, Refusal& why) {
  const auto attrs = prim.find("attributes");
  if (attrs == prim.end() || !attrs->is_object() || !attrs->contains("POSITION")) {
    warn(ptr + ": no positions; left out");
    return false;
  }
  bool unavailable = false;
  const auto index_of = [&](const char* name) { return integer(*attrs, name, -1); };
  View pos;
  // When the data is not there, view() returns false and leaves `why` alone, which passes on as
  // "leave this part out".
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
    // Normals that do not match the positions one to one are not used; the mesh then gets computed
    // ones, as if it had none.
    has_normals = nor.components == 3 && nor.count == pos.count;
  }
  if (attrs->contains("TEXCOORD_0")) {
    if (!view(index_of("TEXCOORD_0"), uv, why, unavailable)) return false;
    has_uv = uv.components == 2 && uv.count == pos.count;
  }
  std::vector<std::uint32_t> indices;
  if (prim.contains("indices")) {
    View ix;
    const std::int64_t ii = integer(prim, "indices", -1);
    if (!view(ii, ix, why, unavailable)) return false;
    if (ix.components != 1) {
      why = {"/accessors/" + std::to_string(ii), "indices are not single numbers"};
      return false;
    }
    indices.reserve(ix.count);
    for (std::size_t i = 0; i < ix.count; ++i) {
      const float f = view_at(ix, i, 0);
      // Written as !(f >= 0) so that NaN is refused as well. The triangle loop below uses the
      // indices without a further test.
      if (!(f >= 0.f) || f >= float(pos.count)) {
        why = {"/accessors/" + std::to_string(ii), "an index points past the vertices"};
        return false;
      }
      indices.push_back(static_cast<std::uint32_t>(f));
    }
  } else {
    // Without indices the vertices are taken in file order, three to a triangle.
    for (std::size_t i = 0; i < pos.count; ++i) indices.push_back(static_cast<std::uint32_t>(i));
  }
  // Drops one or two indices at the end that make no whole triangle: 8 become 6.
  indices.resize(indices.size() - indices.size() % 3);
  mesh.vertices.resize(pos.count);
  for (std::size_t i = 0; i < pos.count; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.position = {view_at(pos, i, 0), view_at(pos, i, 1), view_at(pos, i, 2)};
    // One infinite or NaN position would spoil the part's bounding box and the normals computed
    // from it.
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) ||
        !std::isfinite(v.position.z)) {
      why = {"/accessors/" + std::to_string(index_of("POSITION")),
             "a position is not a finite number"};
      return false;
    }
    // Zero is the starting value for the sums below when the file has no normals.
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
  if (!has_normals) {
    // Face normals summed at each corner.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      MeshVertex& a = mesh.vertices[indices[t]];
      MeshVertex& b = mesh.vertices[indices[t + 1]];
      MeshVertex& c = mesh.vertices[indices[t + 2]];
      // The cross product is as long as twice the triangle's area, so large triangles weigh more
      // in a shared corner's normal. It points to the side from which the corners run
      // counter-clockwise.
      const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
  }
  for (MeshVertex& v : mesh.vertices) {
    const float len = glm::length(v.normal);
    // Normals from the file are brought to unit length here too. One that is near zero, such as
    // that of a vertex no triangle uses, has no direction and becomes straight up instead of
    // dividing by zero.
    v.normal = len > 1e-8f && std::isfinite(len) ? v.normal / len : glm::vec3(0, 1, 0);
  }
  mesh.indices = std::move(indices);
  return true;
}

// Converts a linear colour component to a display value with a gamma of 2.2 and limits it to 0..1:
// 0.5 becomes about 0.73, and 3 becomes 1.
float display(double linear) { return std::pow(std::clamp(float(linear), 0.f, 1.f), 1.f / 2.2f); }

// The picture a texture reference names: a PNG beside the model (inside its folder); null,
// with a warning, for anything else.
TextureSourcePtr Reader::picture(const json& reference) {
  // Goes from the reference to a texture and on to its image. A missing link gives -1, for which
  // item() returns null, so the chain ends in a plain null without a warning.
  const json* tex = item("textures", integer(reference, "index", -1));
  const std::int64_t src = tex ? integer(*tex, "source", -1) : -1;
  const json* img = item("images", src);
  if (!img) return nullptr;
  const std::string where = "/images/" + std::to_string(src);
  const auto uri = img->find("uri");
  std::string why;
  // An image kept in a buffer view has no uri and ends here, as does one embedded as a data uri.
  if (uri == img->end() || !uri->is_string() || uri->get<std::string>().rfind("data:", 0) == 0) {
    warn(where + ": only pictures in PNG files beside the model are shown");
    return nullptr;
  }
  const std::string u = percent_decoded(uri->get<std::string>());
  std::error_code ec;
  // texture_source takes names relative to the data folder, not to the model: "wheel.png" beside a
  // model in root_/models becomes "models/wheel.png".
  const fs::path rel = fs::weakly_canonical(dir_ / u, ec).lexically_relative(root_);
  if (ec || !inside(root_, dir_ / u)) {
    warn(where + "/uri: only pictures inside the model's folder are shown");
    return nullptr;
  }
  if (auto source = texture_source(root_.string(), rel.generic_string(), why)) return source;
  warn(where + ": " + why);
  return nullptr;
}

// Maps glTF's roughness model to the engine's colour, specular and shininess. A primitive without
// a material gets the default one; metalness is not read.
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
    // A missing roughness counts as 1, fully rough, which gives the weakest highlight below.
    roughness = std::clamp(float(number(*pbr, "roughnessFactor", 1.0)), 0.f, 1.f);
    if (const auto t = pbr->find("baseColorTexture"); t != pbr->end() && t->is_object())
      out.texture = picture(*t);
  }
  if (const auto t = mat->find("normalTexture"); t != mat->end() && t->is_object()) {
    out.normal_map = picture(*t);
    const double scale = number(*t, "scale", 1.0);
    // Limits the relief's strength to 0..8; a scale that is not finite counts as 1.
    out.normal_scale = std::isfinite(scale) ? std::clamp(float(scale), 0.f, 8.f) : 1.f;
  }
  // Has to follow the reading of the base colour, whose alpha it overrides: alpha below 1 makes a
  // mesh blend, and glTF wants that just for the mode "BLEND".
  if (mat->value("alphaMode", std::string("OPAQUE")) != "BLEND") out.color.w = 1.f;
  const auto e = numbers(*mat, "emissiveFactor");
  if (e.size() == 3) out.emission = {display(e[0]), display(e[1]), display(e[2])};
  out.double_sided = mat->value("doubleSided", false);
  // Smoother surfaces get a stronger and tighter highlight. Roughness 1 gives specular 0.05 and
  // shininess 8, 0.5 gives 0.2 and 36, and 0 gives 0.35 and 64.
  out.specular = 0.05f + 0.3f * (1.f - roughness);
  out.shininess = 8.f + 56.f * (1.f - roughness);
  return out;
}

// A node's placement relative to its parent, from its matrix or from translation, rotation and
// scale. Missing members leave the identity; check_nodes has refused a node that has both forms.
glm::mat4 node_matrix(const json& n) {
  const auto m = n.find("matrix");
  if (m != n.end() && m->is_array() && m->size() == 16) {
    // glTF lists a matrix column by column, as glm stores it, so the numbers are copied in order.
    glm::mat4 out;
    for (std::size_t i = 0; i < 16; ++i)
      glm::value_ptr(out)[i] = (*m)[i].is_number() ? (*m)[i].get<float>() : 0.f;
    return out;
  }
  glm::vec3 t(0.f), s(1.f);
  glm::quat r(1, 0, 0, 0);
  // Returns an empty list for a missing member or one of the wrong length, and the default then
  // stays.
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
    // glTF writes a rotation as x, y, z, w, while this constructor takes w first.
    const glm::quat q(v[3], v[0], v[1], v[2]);
    const float len = glm::length(q);
    // Divided by its length because a quaternion that is not of unit length would also scale the
    // mesh. One near zero is no rotation and leaves the identity.
    if (len > 1e-6f && std::isfinite(len)) r = q / len;
  }
  // Applied from right to left: scale, then rotation, then translation. With scale 2, a quarter
  // turn about +Y and translation (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 0, -2) and
  // finally (5, 0, -2).
  return glm::translate(glm::mat4(1.f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.f), s);
}

// check_nodes tests each node's own numbers, but products down a chain of large scales can still
// overflow, so visit() tests each world matrix as well.
bool finite(const glm::mat4& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(glm::value_ptr(m)[i])) return false;
  return true;
}

// Adds one part per drawable primitive of this node and then recurses into its children. Returns
// false just for a refusal, which ends the whole walk.
bool Reader::visit(std::int64_t index, const glm::mat4& parent, int depth, Refusal& why) {
  const std::string ptr = "/nodes/" + std::to_string(index);
  const json* node = item("nodes", index);
  if (!node) {
    why = {ptr, "no such node"};
    return false;
  }
  // Meeting a node that is still on the path from the root means that the hierarchy loops.
  if (depth > kMaxNodeDepth || on_path_.count(index)) {
    why = {ptr, "the node hierarchy loops or is too deep"};
    return false;
  }
  on_path_.insert(index);
  // The parent's matrix stands on the left, so a child's placement is taken in its parent's space.
  const glm::mat4 world = parent * node_matrix(*node);
  if (!finite(world)) {
    why = {ptr, "its placement is not a finite number"};
    return false;
  }
  if (node->contains("mesh")) {
    const std::int64_t mi = integer(*node, "mesh", -1);
    const json* mesh = item("meshes", mi);
    // The empty iterator is a placeholder; the test below looks at `mesh` first and does not touch
    // the iterator when it is null.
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
      // A primitive without a mode is a triangle list, which is mode 4.
      if (integer(prim, "mode", 4) != 4) {
        warn(pptr + "/mode: only triangles are drawn; left out");
        continue;
      }
      if (const auto ext = prim.find("extensions");
          ext != prim.end() && ext->is_object() && ext->contains("KHR_draco_mesh_compression")) {
        warn(pptr + ": compressed meshes are not read; left out");
        continue;
      }
      // Empty on first use. It also stays empty when the data is not there, so another node with
      // this mesh tries again; warn() keeps the message from being repeated.
      auto& slot = built_[{mi, p}];
      if (!slot) {
        MeshData data;
        Refusal prim_why;
        if (!primitive(prim, pptr, data, prim_why)) {
          // A filled pointer is a fault in the file and ends the load, whereas an empty one skips
          // just this primitive.
          if (!prim_why.pointer.empty()) {
            why = prim_why;
            return false;
          }
          continue;  // its data is not there: left out, with a warning already
        }
        vertices_ += data.vertices.size();
        if (vertices_ > kMaxVertices) {
          why = {pptr, "the model has too many vertices"};
          return false;
        }
        slot = std::make_shared<const MeshData>(std::move(data));
      }
      // Fewer than three indices leave no triangle, and such a primitive makes no part.
      if (slot->indices.empty()) continue;
      ModelPart part;
      part.name = text_member(*node, "name");
      part.transform = world;
      part.mesh = slot;
      part.material = material(integer(prim, "material", -1));
      // Starts inside out, so the first vertex sets both corners of the box.
      glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
      for (const MeshVertex& v : slot->vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
      }
      // The bounding sphere is in the mesh's own space, before part.transform. It surrounds the
      // box of all vertices: a box of 2 x 2 x 1 has a diagonal of 3 and gives a radius of 1.5.
      part.centre = (lo + hi) * 0.5f;
      part.radius = glm::length(hi - lo) * 0.5f;
      model_.parts.push_back(std::move(part));
    }
  }
  if (const auto children = node->find("children"); children != node->end() && children->is_array())
    for (const auto& c : *children) {
      const auto child = whole(c);
      if (!child) {
        why = {ptr + "/children", "not a node index"};
        return false;
      }
      if (!visit(*child, world, depth + 1, why)) return false;
    }
  // Taken off again once its subtree is done, so that on_path_ keeps holding just the ancestors of
  // the node being visited.
  on_path_.erase(index);
  return true;
}

// ---- the whole document, before anything is drawn from it ----
// A fault the drawing code would trip over (an index past the vertices, an accessor past its
// buffer view, a reference to nothing, a value of the wrong kind for its use, a placement that is
// not a number) refuses the file wherever it is, drawn or not: a broken file is broken, and a
// part that is not drawn today may be tomorrow. What only other engines read (skins, morph
// targets, animations, cameras) is left to them.

bool finite_numbers(const json& a, std::size_t size) {
  // Besides the count, this bounds each value by the largest float: 1e39 is a finite double but
  // would not fit the float it is later stored in.
  if (!a.is_array() || a.size() != size) return false;
  for (const auto& v : a) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
  }
  return true;
}

// The order matters. Entries are first known to be objects, then buffers, views and accessors are
// checked, because check_primitive reads index data through them. `why` names the first fault
// found.
bool Reader::check_document(Refusal& why) {
  static const char* const kCollections[] = {"accessors", "bufferViews", "buffers",   "meshes",
                                             "nodes",     "scenes",      "materials", "textures",
                                             "images",    "samplers"};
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
  // A missing reference is fine; one that is present must be a whole number that leads to an
  // existing entry.
  const auto ref = [&](const json& o, const char* key, const char* collection,
                       const std::string& ptr) -> bool {
    const auto it = o.find(key);
    if (it == o.end()) return true;
    const auto i = whole(*it);
    if (!i || !item(collection, *i)) {
      std::string one = collection;
      one.pop_back();  // "textures" -> "texture"
      why = {ptr + "/" + key, "no such " + one};
      return false;
    }
    return true;
  };

  if (const json* buffers = array("buffers"))
    for (std::size_t i = 0; i < buffers->size(); ++i) {
      const json& b = (*buffers)[i];
      const std::string ptr = "/buffers/" + std::to_string(i);
      if (integer(b, "byteLength", 0) < 1) {
        why = {ptr + "/byteLength", "a buffer needs a length of at least one byte"};
        return false;
      }
      // In a .glb, buffer 0 may leave out its uri because the binary chunk holds its data. Other
      // buffers without a uri are not refused here; buffer() warns when a part needs them.
      if (!b.contains("uri") && src_.binary && i == 0 && !src_.bin) {
        why = {ptr, "no uri and no binary chunk to hold its data"};
        return false;
      }
      const auto uri = b.find("uri");
      if (uri != b.end() && uri->is_string() && uri->get<std::string>().rfind("data:", 0) == 0) {
        const std::string u = uri->get<std::string>();
        const auto comma = u.find(',');
        std::optional<std::vector<std::uint8_t>> bytes;
        // Looks at the seven characters before the comma, or fewer when there are not as many, so
        // ";base64" has to be the last thing ahead of the data.
        if (comma != std::string::npos &&
            u.compare(comma - std::min<std::size_t>(comma, 7), std::min<std::size_t>(comma, 7),
                      ";base64") == 0)
          bytes = base64(u.substr(comma + 1));
        // base64() stops at the first '=', so text that goes on after it shows up as too few
        // bytes. Of 100 characters with '=' after 40, 30 bytes come out, and 30 * 4 / 3 + 4 = 44
        // is less than 100.
        if (!bytes || bytes->size() * 4 / 3 + 4 < u.size() - comma - 1) {
          why = {ptr + "/uri", "not a base64 data uri"};
          return false;
        }
        if (bytes->size() < static_cast<std::size_t>(integer(b, "byteLength", 0))) {
          why = {ptr + "/byteLength", "more than its data holds"};
          return false;
        }
      }
    }
  if (const json* views = array("bufferViews"))
    for (std::size_t i = 0; i < views->size(); ++i) {
      const json& v = (*views)[i];
      const std::string ptr = "/bufferViews/" + std::to_string(i);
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
      // The length is subtracted instead of added so that large numbers cannot overflow. In a
      // buffer of 100 bytes, a view of 40 may start at 60 but not at 61.
      if (offset > integer(*b, "byteLength", 0) - length) {
        why = {ptr, "runs past the end of its buffer"};
        return false;
      }
    }
  if (const json* accessors = array("accessors"))
    for (std::size_t i = 0; i < accessors->size(); ++i)
      if (!check_accessor(i, why)) return false;
  if (const json* meshes = array("meshes"))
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
  if (const json* materials = array("materials"))
    for (std::size_t m = 0; m < materials->size(); ++m) {
      const json& mat = (*materials)[m];
      const std::string ptr = "/materials/" + std::to_string(m);
      const auto pbr = mat.find("pbrMetallicRoughness");
      // A texture reference that is missing or is not an object passes, since material() ignores
      // it as well; an object's index must lead to a texture.
      const auto texture_ref = [&](const json& owner, const char* key, const std::string& at) {
        const auto t = owner.find(key);
        return t == owner.end() || !t->is_object() || ref(*t, "index", "textures", at + "/" + key);
      };
      if (pbr != mat.end() && pbr->is_object()) {
        // material() would silently ignore a colour of the wrong length, so it is refused here,
        // where the file's author gets to see it.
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
  if (const json* textures = array("textures"))
    for (std::size_t t = 0; t < textures->size(); ++t) {
      const std::string ptr = "/textures/" + std::to_string(t);
      if (!ref((*textures)[t], "source", "images", ptr) ||
          !ref((*textures)[t], "sampler", "samplers", ptr))
        return false;
    }
  if (!check_nodes(why)) return false;
  // The empty prefix makes the pointer "/scene", at the top of the document.
  if (src_.doc.contains("scene") && !ref(src_.doc, "scene", "scenes", "")) return false;
  return true;
}

// Checks one accessor against its buffer view by the numbers in the file alone, without loading
// data. `i` must be a valid index into the list.
bool Reader::check_accessor(std::size_t i, Refusal& why) {
  const json& a = (*array("accessors"))[i];
  const std::string ptr = "/accessors/" + std::to_string(i);
  const std::int64_t ctype = integer(a, "componentType", 0);
  const auto type = a.find("type");
  const int components =
      type != a.end() && type->is_string() ? component_count(type->get<std::string>()) : 0;
  for (const char* key : {"componentType", "type", "count"})
    if (!a.contains(key)) {
      why = {ptr, std::string("an accessor needs its ") + key};
      return false;
    }
  // A type of a later glTF is not a fault until something draws from it.
  if (component_size(ctype) == 0 || components == 0) return true;
  // A count that is missing or not a whole number reads as 0 and is refused here too.
  const std::int64_t count = integer(a, "count", 0);
  if (count < 1) {
    why = {ptr + "/count", "an accessor needs at least one element"};
    return false;
  }
  if (flag_member(a, "normalized") && (ctype == 5126 || ctype == 5125)) {
    why = {ptr + "/normalized", "only byte and short components are normalized"};
    return false;
  }
  // Sparse data is not read for drawing, but its count still has to make sense against the
  // accessor's own.
  if (const auto sparse = a.find("sparse"); sparse != a.end() && sparse->is_object()) {
    const std::int64_t n = integer(*sparse, "count", 0);
    if (n < 1 || n > count) {
      why = {ptr + "/sparse/count", "more replaced elements than the accessor has, or none"};
      return false;
    }
  }
  // Without a view all elements are zeros, and there is nothing to measure.
  if (!a.contains("bufferView")) return true;
  const json* bv = item("bufferViews", integer(a, "bufferView", -1));
  if (!bv) {
    why = {ptr + "/bufferView", "no such buffer view"};
    return false;
  }
  const std::int64_t element = components * component_size(ctype);
  // No stride (or 0, as some exporters write it) means the elements lie side by side.
  std::int64_t stride = integer(*bv, "byteStride", 0);
  if (stride == 0) stride = element;
  if (stride < element) {
    why = {ptr, "its buffer view's stride is smaller than one element"};
    return false;
  }
  // Measured by division: the file's numbers may be large enough to overflow a product.
  const std::int64_t offset = integer(a, "byteOffset", 0), limit = integer(*bv, "byteLength", 0);
  // The three tests on the left make the dividend zero or more. With 100 bytes, offset 4, element
  // 12 and stride 16, (100 - 4 - 12) / 16 is 5, so six elements fit and end at byte 96; a seventh
  // would end at 112.
  if (offset < 0 || offset > limit || limit - offset < element ||
      (count - 1) > (limit - offset - element) / stride) {
    why = {ptr, "runs past the end of its buffer view"};
    return false;
  }
  return true;
}

// Checks a primitive's attributes, references and indices, including each index value. The
// accessors must have passed check_accessor first, because view() is used on them here.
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
  const auto accessor = [&](const json& v) -> const json* {
    const auto i = whole(v);
    return i ? item("accessors", *i) : nullptr;
  };
  // Every attribute is measured against the positions, which the others describe.
  std::int64_t count = -1;
  if (const json* pos = attrs->contains("POSITION") ? accessor((*attrs)["POSITION"]) : nullptr)
    count = integer(*pos, "count", 0);
  for (auto it = attrs->begin(); it != attrs->end(); ++it) {
    const std::string aptr = ptr + "/attributes/" + escape_pointer(it.key());
    const json* a = accessor(*it);
    if (!a) {
      why = {aptr, "no such accessor"};
      return false;
    }
    const std::int64_t n = integer(*a, "count", 0);
    // Without positions `count` is still -1, so the first attribute passes and sets the number
    // that the rest must match.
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
    // Attributes the engine does not read, such as tangents or joints, keep `true` and are held to
    // the count alone.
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
  for (const char* key : {"indices", "material"})
    if (prim.contains(key) &&
        !(key[0] == 'i' ? accessor(prim[key]) : item("materials", integer(prim, key, -1)))) {
      why = {ptr + "/" + key, key[0] == 'i' ? "no such accessor" : "no such material"};
      return false;
    }
  if (!prim.contains("indices")) return true;
  const std::int64_t ii = integer(prim, "indices", -1);
  // The loop above has already found this accessor, so the pointer is not null.
  const json& ia = *accessor(prim["indices"]);
  const std::int64_t ctype = integer(ia, "componentType", 0);
  if (text_member(ia, "type") != "SCALAR" || (ctype != 5121 && ctype != 5123 && ctype != 5125)) {
    why = {ptr + "/indices", "indices are single unsigned integers"};
    return false;
  }
  // Without positions there is no vertex count to hold the indices to, and primitive() leaves such
  // a part out.
  if (!attrs->contains("POSITION")) return true;
  View ix;
  bool unavailable = false;
  Refusal inner;
  if (!view(ii, ix, inner, unavailable)) {
    if (unavailable) return true;  // not there to be read: the part is left out with a warning
    why = inner;
    return false;
  }
  // The largest value of each index type. With byte indices, 255 is refused even when the mesh has
  // 256 vertices; such a mesh needs a wider type.
  const double restart = ctype == 5121 ? 255.0 : ctype == 5123 ? 65535.0 : 4294967295.0;
  for (std::size_t i = 0; i < ix.count; ++i) {
    const double v = view_at(ix, i, 0);
    if (v == restart) {
      why = {ptr + "/indices", "index " + std::to_string(i) + " is " +
                                   std::to_string(std::int64_t(v)) +
                                   ", the value that restarts a strip, which glTF does not allow"};
      return false;
    }
    if (v >= double(count)) {
      why = {ptr + "/indices", "index " + std::to_string(i) + " (" +
                                   std::to_string(std::int64_t(v)) + ") points past the " +
                                   std::to_string(count) + " vertices"};
      return false;
    }
  }
  return true;
}

// Makes sure that the nodes form trees: each has at most one parent, no walk upwards loops, and
// scenes name roots alone. visit() still guards against depth by itself.
bool Reader::check_nodes(Refusal& why) {
  const json* nodes = array("nodes");
  const std::size_t n = nodes ? nodes->size() : 0;
  // -1 marks a node that no other node names as its child, which is a root.
  std::vector<std::int64_t> parent(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const json& node = (*nodes)[i];
    const std::string ptr = "/nodes/" + std::to_string(i);
    if (node.contains("mesh") && !item("meshes", integer(node, "mesh", -1))) {
      why = {ptr + "/mesh", "no such mesh"};
      return false;
    }
    const bool trs =
        node.contains("translation") || node.contains("rotation") || node.contains("scale");
    // node_matrix() would take the matrix and ignore the rest, so a node with both has no clear
    // placement.
    if (node.contains("matrix") && trs) {
      why = {ptr + "/matrix", "both a matrix and a translation, rotation or scale"};
      return false;
    }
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
      if (!child || *child < 0 || static_cast<std::size_t>(*child) >= n) {
        why = {cptr, "no such node"};
        return false;
      }
      auto& p = parent[static_cast<std::size_t>(*child)];
      // Also catches a child listed twice under the same parent, and a node that lists itself.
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
    for (std::size_t steps = 0; at >= 0; ++steps) {
      // A walk from any of n nodes reaches a root within n steps. If nodes 0 and 1 are each
      // other's children, the walk goes back and forth and is stopped at step 3.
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
        // Naming a child as a root would draw it twice in a scene that also has its parent, once
        // without the parent's placement.
        if (parent[static_cast<std::size_t>(*node)] >= 0) {
          why = {ptr + "/" + std::to_string(k), "not a root: another node has it as a child"};
          return false;
        }
      }
    }
  return true;
}

// Nothing is built until the whole document has passed, so the walk below can count on valid
// references and on a tree without loops.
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
    // A document without "scene" uses the first one. A scene without a list of nodes gives a model
    // with no parts, not an error.
    std::int64_t s = integer(src_.doc, "scene", 0);
    if (!item("scenes", s)) s = 0;
    if (const json* scene = item("scenes", s))
      if (const auto nodes = scene->find("nodes"); nodes != scene->end() && nodes->is_array())
        for (const auto& n : *nodes)
          if (auto i = whole(n)) roots.push_back(*i);
  } else if (const json* nodes = array("nodes")) {
    // Marks each node that another one lists as its child; those left unmarked are the roots.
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
  // Roots start at depth 0 with the identity as their parent's placement.
  for (std::int64_t r : roots)
    if (!visit(r, glm::mat4(1.f), 0, why)) return false;
  return true;
}

}  // namespace

// Reads one file afresh on each call, with no sharing. Returns null and sets `error` on a refusal;
// faults that just cost a part end up in the model's warnings. An empty root_dir confines the
// model's references to its own folder.
ModelPtr load_model(const std::string& path, const std::string& name, std::string& error,
                    const std::string& root_dir) {
  const fs::path file(path);
  std::string unread;
  const auto bytes = read_file(file, &unread);
  if (!bytes) {
    error = name + ": /: the model file " + unread;
    return nullptr;
  }
  Source src;
  Refusal why;
  if (!parse_source(*bytes, src, why)) {
    error = name + ": " + why.pointer + ": " + why.message;
    return nullptr;
  }
  std::error_code ec;
  // A bare file name has no parent path; "." makes the later joins and comparisons work on the
  // current folder.
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // Made canonical here because inside() and picture() compare canonical paths with it.
  const fs::path root = fs::weakly_canonical(root_dir.empty() ? dir : fs::path(root_dir), ec);
  auto model = std::make_shared<Model>();
  model->name = name;
  Reader reader(std::move(src), dir, root, *model);
  if (!reader.read(why)) {
    // The parts read so far go away with `model`, so a caller never sees half a model.
    error = name + ": " + why.pointer + ": " + why.message;
    return nullptr;
  }
  return model;
}

// Gives everyone who names the same file one shared model. `name` is relative to the data folder,
// and an empty data_dir means the current one.
ModelPtr model_from_data(const std::string& data_dir, const std::string& name, std::string& error) {
  const fs::path rel(name);
  if (std::string fault = data_path_fault(name, "model"); !fault.empty()) {
    error = fault + " (such as \"models/locomotive.glb\")";
    return nullptr;
  }
  // The comparison is exact, so "engine.GLB" is refused.
  if (rel.extension() != ".glb" && rel.extension() != ".gltf") {
    error = "a model is a glTF file (.glb or .gltf): \"" + name + "\"";
    return nullptr;
  }
  // Normalised so that two spellings of one path lead to the same entry below.
  const std::string path =
      (fs::path(data_dir.empty() ? "." : data_dir) / rel).lexically_normal().string();
  static std::mutex mutex;
  // Weak pointers: the table does not keep a model alive. When its last user lets go, the next
  // request reads the file again.
  static std::map<std::string, std::weak_ptr<const Model>> known;
  // Held while the file loads, so two threads that ask for the same model read it once; requests
  // for other models wait meanwhile.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto kept = known[path].lock()) return kept;
  ModelPtr made = load_model(path, name, error, data_dir.empty() ? "." : data_dir);
  // A failure is not stored, so the next request tries the file again and reports its error anew.
  if (made) known[path] = made;
  return made;
}

// Level data may give null for no model or a path as a string. On an error `v` keeps its old value
// and the fault is reported at `p`.
bool FieldIO<ModelPtr>::read(ModelPtr& v, const nlohmann::json& j, LoadContext& ctx,
                             const std::string& p) {
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected the path of a model file, found " + json_kind(j));
    return false;
  }
  // The library's data folder takes precedence; without a library the folder is worked out from
  // the level file's own path.
  const std::string dir = ctx.library ? ctx.library->data_dir() : data_folder_of(ctx.file);
  std::string why;
  ModelPtr model = model_from_data(dir, j.get<std::string>(), why);
  if (!model) {
    ctx.error(p, why);
    return false;
  }
  // Shared by the whole program, so a model's warnings are logged once per name, however many
  // objects use it. The mutex covers loads on several threads.
  static std::mutex told_mutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> lock(told_mutex);
    if (told.insert(model->name).second)
      for (const std::string& w : model->warnings) log_warning("model " + model->name + ": " + w);
  }
  v = std::move(model);
  return true;
}

}  // namespace ny
