/*
 * Turns the bytes of a glTF 2 model, plain JSON or the binary container, into a parsed document
 * and its optional binary chunk, and offers the small readers needed to follow that document. URIs
 * are unescaped or decoded from base64, paths are held against a root folder, and files are read
 * under a size cap. The accessor helpers then turn raw buffer bytes into floats, one component at
 * a time. Apart from the Source that parse_source fills, the functions share no state.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/files.h"
#include "platform/level/gltf_reader.h"
#include "platform/level/library.h"

namespace ny::gltf {

// A missing member and one of another type both read as an empty string, so a caller cannot tell
// them apart.
std::string text_member(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}
bool flag_member(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Only `file` is resolved here, so `root` must come in canonical already, or a link in it makes
// files under it look foreign. The comparison goes by whole path parts: against /data, the file
// /data-old/a.bin becomes ../data-old/a.bin and is refused, which a plain prefix test would let
// through.
bool inside(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (ec) return false;
  const auto rel = canonical.lexically_relative(root);
  if (rel.empty() || rel.is_absolute()) return false;
  for (const auto& part : rel)
    if (part == "..") return false;
  return true;
}

std::optional<std::vector<std::uint8_t>> read_file(const fs::path& file, std::string* why) {
  const FileRead read = read_file_capped(file.string(), file_caps::kModel, "a model file");
  if (!read.ok()) {
    if (why) *why = read.why;
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end());
}

// Decodes once, from left to right: "a%20b" gives "a b", and "%2541" gives "%41", not "A". A
// percent sign without two hex digits after it stays as it is. The result may hold slashes or
// "..", so a path has to be checked after this step.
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

// Takes the standard and the URL alphabet alike and stops at the first "="; any other character, a
// line break included, refuses the whole text. Each character adds 6 bits and a byte leaves once 8
// are there: "TWFu" holds 12 bits after "TW", gives 77 ("M") and keeps 4 for the next.
std::optional<std::vector<std::uint8_t>> base64(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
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
    // Bits already given out drift off the top of the unsigned value; at most 12 of the lowest are
    // still wanted.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

// Built byte by byte, so neither the alignment of `p` nor the machine's byte order matters; four
// bytes must be readable.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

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
    // The smaller of the declared and the real size: bytes after the declared end are ignored, and
    // a declared size that is too large cannot lead past the buffer.
    const std::size_t total = std::min<std::size_t>(le32(&bytes[8]), bytes.size());
    std::size_t at = 12;
    bool have_json = false;
    std::size_t first_after_json = 0;
    while (at + 8 <= total) {
      const std::size_t length = le32(&bytes[at]);
      const std::uint32_t type = le32(&bytes[at + 4]);
      at += 8;
      // `at` is at most `total` here, so the subtraction cannot wrap.
      if (length > total - at) {
        why = {"/", "a chunk runs past the end of the file"};
        return false;
      }
      if (have_json && type == 0x4E4F534Au) {
        why = {"/", "a second JSON chunk: which one describes the model is not clear"};
        return false;
      }
      // `at` is already past this chunk's own 8-byte header, hence the + 8. With a JSON chunk of
      // 20 bytes its content runs from 20 to 40, and a binary chunk right after it has its content
      // at 48.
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
        out.doc = parse_json(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length)),
                             ignored)
                      .value_or(json(json::value_t::discarded));
        have_json = true;
      } else if (type == 0x004E4942u) {
        out.bin.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      }
      // Chunks of other types after the JSON are passed over.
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
  // Only the first character counts, so "2.1" is read like "2.0".
  if (version.empty() || version[0] != '2') {
    why = {"/asset/version", "glTF " + version + ", not 2.0"};
    return false;
  }
  return true;
}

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

// The caller vouches for component_size(type) readable bytes at `p`. memcpy is used because they
// need not be aligned. Signed normalized values have one step more below zero than above: -128 /
// 127 is about -1.008 and is clamped to -1.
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
      return float(v);
    }
    default:
      return 0.f;
  }
}

// Reads 0 for a component the view lacks. With packed VEC3 floats (stride 12), element 2,
// component 1 lies at 2 * 12 + 1 * 4 = byte 28. `i` is not checked and must be an element of the
// view.
float view_at(const View& v, std::size_t i, int c) {
  if (!v.data || c >= v.components) return 0.f;
  return read_component(
      v.data + i * v.stride + static_cast<std::size_t>(c * component_size(v.component_type)),
      v.component_type, v.normalized);
}

}  // namespace ny::gltf
