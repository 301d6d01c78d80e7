// HttpClient in the browser: the same forms, bounds and completions as the desktop's libcurl
// client, sent with the browser's fetch (emscripten's fetch API). What the browser decides for
// itself: redirects are followed, and an answer the page may not read (a server that sends no
// CORS headers) is a failure with no status, like a server that cannot be reached. Requests are
// made from the main thread, where the game makes them.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/net/http.h"
#include "platform/net/http_completions.h"

namespace ny {

struct HttpClient::Shared : HttpCompletions {
  HttpOptions options;
  // Under the mutex as well:
  std::unordered_map<HttpRequestId, emscripten_fetch_t*> in_flight;
  std::unordered_map<HttpRequestId, std::string> bodies;  // the fetch reads from these
};

namespace {

// What a fetch carries back to its client: its request and the client's state.
struct FetchTicket {
  std::shared_ptr<void> shared;
  HttpRequestId id = 0;
};

}  // namespace

HttpClient::HttpClient(std::shared_ptr<MainQueue> queue, HttpOptions options)
    : shared_(std::make_shared<Shared>()) {
  shared_->options = options;
  shared_->queue = std::move(queue);
}

HttpClient::~HttpClient() { shutdown(); }

HttpRequestId HttpClient::post_form(std::string url, FormFields fields, Done done) {
  Shared& s = *shared_;
  std::string body = encode_form(fields);
  const std::string problem = post_url_problem(url);
  std::unique_lock lock(s.mutex);
  if (s.closed) {
    lock.unlock();
    log_warning("http: request to " + url + " not sent: the HTTP client is shut down");
    return 0;
  }
  const HttpRequestId id = s.next_id++;
  s.callbacks.emplace(id, std::move(done));
  if (!problem.empty()) {
    lock.unlock();
    HttpResult r;
    r.error_text = problem;
    r.request_body = std::move(body);
    Shared::post_result(shared_, id, std::move(r));
    return id;
  }
  std::string& kept = s.bodies[id] = std::move(body);
  lock.unlock();

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  static const char* const kHeaders[] = {"Content-Type", "application/x-www-form-urlencoded",
                                         nullptr};
  attr.requestHeaders = kHeaders;
  attr.requestData = kept.data();
  attr.requestDataSize = kept.size();
  // The browser has no handshake bound of its own to set: the whole request gets the larger.
  const auto bound = std::max(s.options.total_timeout, s.options.connect_timeout);
  attr.timeoutMSecs = static_cast<unsigned long>(bound.count());
  attr.userData = new FetchTicket{shared_, id};
  static constexpr auto finished = [](emscripten_fetch_t* fetch, bool ok) {
    auto* ticket = static_cast<FetchTicket*>(fetch->userData);
    const auto shared = std::static_pointer_cast<Shared>(ticket->shared);
    HttpResult r;
    r.status = fetch->status;
    // The same bound as the desktop's client: a huge answer is kept to its start (the browser
    // has read it whole by now, within its own limits).
    if (fetch->data && fetch->numBytes > 0) {
      const auto got = static_cast<std::size_t>(fetch->numBytes);
      r.response_cut = got > kMaxResponseBytes;
      r.response_text.assign(fetch->data, std::min(got, kMaxResponseBytes));
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->in_flight.erase(ticket->id);
      if (auto it = shared->bodies.find(ticket->id); it != shared->bodies.end()) {
        r.request_body = std::move(it->second);
        shared->bodies.erase(it);
      }
    }
    if (ok && fetch->status > 0 && fetch->status < 400) {
      r.success = true;
    } else if (fetch->status >= 400) {
      r.error_text = "HTTP " + std::to_string(fetch->status) +
                     (fetch->statusText[0] ? std::string(" ") + fetch->statusText : std::string());
    } else {
      r.status = 0;
      r.error_text =
          "the browser's fetch failed: the server could not be reached, did not answer in time, "
          "or does not let this page read its answer (CORS)";
    }
    Shared::post_result(shared, ticket->id, std::move(r));
    delete ticket;
    emscripten_fetch_close(fetch);
  };
  attr.onsuccess = [](emscripten_fetch_t* fetch) { finished(fetch, true); };
  attr.onerror = [](emscripten_fetch_t* fetch) { finished(fetch, false); };
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  lock.lock();
  if (fetch && s.callbacks.contains(id)) s.in_flight[id] = fetch;
  return id;
}

void HttpClient::shutdown() {
  std::lock_guard guard(shutdown_mutex_);
  Shared& s = *shared_;
  std::unordered_map<HttpRequestId, Done> dropped;
  std::unordered_map<HttpRequestId, emscripten_fetch_t*> aborted;
  {
    std::lock_guard lock(s.mutex);
    if (s.closed) return;
    s.closed = true;
    dropped.swap(s.callbacks);
    aborted.swap(s.in_flight);
  }
  for (auto& [id, fetch] : aborted) {
    delete static_cast<FetchTicket*>(fetch->userData);
    emscripten_fetch_close(fetch);  // aborts it; no handler of it runs afterwards
  }
  if (!aborted.empty())
    log_info("http: shut down with " + std::to_string(aborted.size()) + " transfer(s) aborted");
}

std::size_t HttpClient::pending() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->callbacks.size();
}

}  // namespace ny
