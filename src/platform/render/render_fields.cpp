/*
 * Translates kinds between level data words and enum values, with one table per enum serving both
 * directions. Each FieldIO hands its table to the shared templates, so a word that was read is
 * written back the same. A new enum value needs a row here and the array's count raised with it;
 * without the row it cannot be read by word.
 */
#include <array>
#include <string_view>
#include <utility>

#include "platform/level/fields/render.h"

namespace ny {

namespace {

template <class E, std::size_t N>
bool read_word(E& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p,
               const std::array<std::pair<E, std::string_view>, N>& words) {
  // Built before any check because both failures list the choices, quoted and in table order:
  // "directional", "point", "spot" for lights.
  std::string choices;
  for (const auto& [value, word] : words)
    choices += (choices.empty() ? "\"" : ", \"") + std::string(word) + "\"";
  if (!j.is_string()) {
    ctx.error(p, "expected one of " + choices + ", found " + json_kind(j));
    return false;
  }
  // The match is exact, so "Box" is refused where "box" is accepted. On either failure `v` is left
  // untouched and keeps the value the caller had in it.
  const std::string text = j.get<std::string>();
  for (const auto& [value, word] : words) {
    if (text == word) {
      v = value;
      return true;
    }
  }
  ctx.error(p, "expected one of " + choices + ", found \"" + text + "\"");
  return false;
}

// The first row with the value wins. The numeric fallback does not read back, since read_word
// refuses whatever is not a string.
template <class E, std::size_t N>
nlohmann::json write_word(E v, const std::array<std::pair<E, std::string_view>, N>& words) {
  for (const auto& [value, word] : words)
    if (value == v) return std::string(word);
  return static_cast<int>(v);  // not a kind level data can name; the dump shows the number
}

constexpr std::array<std::pair<MeshKind, std::string_view>, 6> kMeshWords{{
    {MeshKind::Box, "box"},
    {MeshKind::Cylinder, "cylinder"},
    {MeshKind::Sphere, "sphere"},
    {MeshKind::Capsule, "capsule"},
    {MeshKind::Plane, "plane"},
    {MeshKind::Quad, "quad"},
}};

constexpr std::array<std::pair<LightKind, std::string_view>, 3> kLightWords{{
    {LightKind::Directional, "directional"},
    {LightKind::Point, "point"},
    {LightKind::Spot, "spot"},
}};

constexpr std::array<std::pair<FogMode, std::string_view>, 4> kFogWords{{
    {FogMode::Off, "off"},
    {FogMode::Linear, "linear"},
    {FogMode::Exponential, "exponential"},
    {FogMode::ExponentialSquared, "exponential_squared"},
}};

}  // namespace

bool FieldIO<MeshKind>::read(MeshKind& v, const nlohmann::json& j, LoadContext& ctx,
                             const std::string& p) {
  return read_word(v, j, ctx, p, kMeshWords);
}
nlohmann::json FieldIO<MeshKind>::write(MeshKind v) { return write_word(v, kMeshWords); }

bool FieldIO<LightKind>::read(LightKind& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  return read_word(v, j, ctx, p, kLightWords);
}
nlohmann::json FieldIO<LightKind>::write(LightKind v) { return write_word(v, kLightWords); }

bool FieldIO<FogMode>::read(FogMode& v, const nlohmann::json& j, LoadContext& ctx,
                            const std::string& p) {
  return read_word(v, j, ctx, p, kFogWords);
}
nlohmann::json FieldIO<FogMode>::write(FogMode v) { return write_word(v, kFogWords); }

}  // namespace ny
