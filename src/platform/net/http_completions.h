// What an HttpClient keeps of its requests' callbacks, the same whatever carries the requests
// (libcurl on the desktop, the browser's fetch): a completion reaches the main thread through its
// queue and finds its callback there.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/main_queue.h"
#include "platform/net/http.h"

namespace ny {

struct HttpCompletions {
  std::shared_ptr<MainQueue> queue;  // where completions go; outlives the world if need be
  mutable std::mutex mutex;          // guards what follows, and what a transport adds
  bool closed = false;
  HttpRequestId next_id = 1;
  std::unordered_map<HttpRequestId, HttpClient::Done> callbacks;  // touched on the main side only

  // Queues the completion for the main thread. It finds its callback there, so `done` and what
  // it captures are never touched by a transport's thread, and a client shut down meanwhile runs
  // nothing.
  static void post_result(const std::shared_ptr<HttpCompletions>& self, HttpRequestId id,
                          HttpResult result);
};

}  // namespace ny
