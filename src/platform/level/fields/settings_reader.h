// Reading the small settings objects of the character-control pieces from level data: a JSON
// object whose keys are the setting names. Every key is optional (the piece keeps its current
// value), and a key no setting claims is an error, so a misspelt setting is caught by the data
// check instead of being silently ignored.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/level/field_io.h"

namespace ny {

class SettingsReader {
 public:
  // `what` names the settings in messages ("mouse-look").
  SettingsReader(const nlohmann::json& j, LoadContext& ctx, std::string pointer, std::string what)
      : j_(j), ctx_(ctx), pointer_(std::move(pointer)), what_(std::move(what)) {
    if (!j_.is_object()) {
      ctx_.error(pointer_, "expected an object of " + what_ + " settings, found " + json_kind(j_));
      ok_ = false;
      usable_ = false;
    }
  }

  template <class F>
  SettingsReader& field(const char* name, F& member) {
    known_.insert(name);
    if (!usable_) return *this;
    const auto it = j_.find(name);
    if (it != j_.end()) ok_ = FieldIO<F>::read(member, *it, ctx_, key_pointer(name)) && ok_;
    return *this;
  }

  // A number that must not be negative (durations, ranges of time).
  SettingsReader& non_negative(const char* name, float& member) {
    const float before = member;
    field(name, member);
    if (usable_ && j_.contains(name) && member < 0) {
      ctx_.error(key_pointer(name), "must not be negative, found " + std::to_string(member));
      member = before;
      ok_ = false;
    }
    return *this;
  }

  bool has(const char* name) const { return usable_ && j_.contains(name); }
  void error(const char* name, const std::string& message) {
    ctx_.error(key_pointer(name), message);
    ok_ = false;
  }

  // Reports every key no setting claimed; true when the whole object was read cleanly.
  bool finish() {
    if (!usable_) return false;
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (known_.count(it.key())) continue;
      ctx_.error(key_pointer(it.key()), "unknown " + what_ + " setting \"" + it.key() + "\"");
      ok_ = false;
    }
    return ok_;
  }

 private:
  // JSON pointer escaping, so a stray key with a slash still points at itself.
  std::string key_pointer(const std::string& name) const {
    return pointer_ + "/" + escape_pointer(name);
  }

  const nlohmann::json& j_;
  LoadContext& ctx_;
  std::string pointer_;
  std::string what_;
  std::set<std::string, std::less<>> known_;
  bool ok_ = true;
  bool usable_ = true;
};

}  // namespace ny
