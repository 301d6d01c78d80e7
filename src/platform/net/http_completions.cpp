#include "platform/net/http_completions.h"

#include <utility>

namespace ny {

void HttpCompletions::post_result(const std::shared_ptr<HttpCompletions>& self, HttpRequestId id,
                                  HttpResult result) {
  self->queue->post([self, id, result = std::move(result)] {
    HttpClient::Done done;
    {
      std::lock_guard lock(self->mutex);
      if (self->closed) return;
      auto it = self->callbacks.find(id);
      if (it == self->callbacks.end()) return;
      done = std::move(it->second);
      self->callbacks.erase(it);
    }
    // Outside the lock: `done` may well post the next request.
    if (done) done(result);
  });
}

}  // namespace ny
