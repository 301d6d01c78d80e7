#include "platform/core/services.h"

namespace ny {

void Services::put(Key k, void* ptr, std::shared_ptr<void> owned) {
  for (Entry& e : entries_)
    if (e.key == k) {
      std::shared_ptr<void> old = std::move(e.owned);
      e = {k, ptr, std::move(owned)};
      return;  // `old` goes here, after the table no longer names it
    }
  entries_.push_back({k, ptr, std::move(owned)});
}

void Services::remove(Key k) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->key == k) {
      std::shared_ptr<void> old = std::move(it->owned);
      entries_.erase(it);
      return;
    }
}

void Services::clear() {
  // Newest first: a service made later may lean on one made before it.
  while (!entries_.empty()) {
    std::shared_ptr<void> old = std::move(entries_.back().owned);
    entries_.pop_back();
  }
}

void Services::missing(const char* name) {
  const std::string what = std::string("no ") + name + " service in this world";
  raise_missing(what.c_str());
}

}  // namespace ny
