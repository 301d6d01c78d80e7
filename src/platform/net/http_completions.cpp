/*
 * Delivers finished requests to their callbacks from the queue, and shortens response text for
 * logging with a note of what was left out.
 */
#include "platform/net/http_completions.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ny {

void HttpCompletions::post_result(const std::shared_ptr<HttpCompletions>& self, HttpRequestId id,
                                  HttpResult result) {
  // The task holds its own share of `self`, so the mutex and the map last until it has run.
  self->queue->post([self, id, result = std::move(result)] {
    HttpClient::Done done;
    {
      std::lock_guard lock(self->mutex);
      if (self->closed) return;
      auto it = self->callbacks.find(id);
      // A second completion for the same id ends here, as the first erased the entry.
      if (it == self->callbacks.end()) return;
      done = std::move(it->second);
      self->callbacks.erase(it);
    }
    // Outside the lock: `done` may well post the next request.
    if (done) done(result);
  });
}

std::string answer_for_log(const HttpResult& r, std::size_t shown) {
  const std::string& text = r.response_text;
  if (text.size() <= shown && !r.response_cut) return text;
  // With "abcdé" (6 bytes) and `shown` 5, byte 5 is inside the é, so the cut steps back to 4.
  std::size_t cut = std::min(shown, text.size());
  // Not inside a UTF-8 character.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  std::string out = text.substr(0, cut);
  if (r.response_cut) {
    out += " [cut: " + std::to_string(cut) + " bytes shown; the answer ran past " +
           std::to_string(kMaxResponseBytes / 1024) + " KiB and the rest was not read]";
  } else {
    out += " [cut: " + std::to_string(cut) + " of " + std::to_string(text.size()) + " bytes shown]";
  }
  return out;
}

}  // namespace ny
