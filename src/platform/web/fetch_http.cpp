// HttpClient in the browser: the same forms, bounds and completions as the desktop's libcurl
// client, sent with the browser's fetch (browser.js). What the browser decides for itself:
// redirects are followed, and an answer the page may not read (a server that sends no CORS
// headers) is a failure with no status, like a server that cannot be reached. The answer is read
// as it arrives and the transfer is ended once it runs past kMaxResponseBytes, so a server that
// sends without end costs a bounded amount of memory and time. Requests are made, and their
// answers arrive, on the main thread.
#include <emscripten.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/net/http.h"
#include "platform/net/http_completions.h"

// The page's side, in browser.js. ny_js_post answers through ny_fetch_done(key, ...) below.
extern "C" {
int ny_js_post(int key, const char* url, const char* body, int length, int timeout_ms,
               int max_bytes);
void ny_js_abort(int key);
}

namespace ny {

struct HttpClient::Shared : HttpCompletions {
  HttpOptions options;
};

namespace {

// A transfer in flight, by the key the page knows it by: every client's transfers share one key
// space, since the page knows nothing of clients.
struct Ticket {
  std::shared_ptr<HttpCompletions> completions;
  const void* owner = nullptr;  // the client's state, for its shutdown to find its own
  HttpRequestId id = 0;
  std::string body;  // the form as it was sent
};

std::mutex g_tickets_mutex;
std::unordered_map<int, Ticket> g_tickets;
int g_next_key = 1;

}  // namespace

}  // namespace ny

// `status` 0: no answer (unreachable, timed out, or not readable by the page); `status_text`
// the answer's status line's text; `data`/`size`: the body's start, at most the bound; `cut`: the
// body ran past it and the transfer was ended there.
extern "C" EMSCRIPTEN_KEEPALIVE void ny_fetch_done(int key, int status, const char* status_text,
                                                   const char* data, int size, int cut,
                                                   int timed_out) {
  using namespace ny;
  Ticket ticket;
  {
    std::lock_guard lock(g_tickets_mutex);
    auto it = g_tickets.find(key);
    if (it == g_tickets.end()) return;  // its client was shut down
    ticket = std::move(it->second);
    g_tickets.erase(it);
  }
  HttpResult r;
  r.status = status;
  if (data && size > 0)
    r.response_text.assign(data, std::min(static_cast<std::size_t>(size), kMaxResponseBytes));
  r.response_cut = cut != 0;
  r.request_body = std::move(ticket.body);
  if (status > 0 && status < 400) {
    r.success = true;
  } else if (status >= 400) {
    r.error_text = "HTTP " + std::to_string(status) +
                   (status_text && status_text[0] ? std::string(" ") + status_text : std::string());
  } else {
    r.status = 0;
    r.error_text =
        timed_out ? "the browser's fetch failed: no answer within the time allowed"
                  : "the browser's fetch failed: the server could not be reached, or does not let "
                    "this page read its answer (CORS)";
  }
  HttpCompletions::post_result(ticket.completions, ticket.id, std::move(r));
}

namespace ny {

HttpClient::HttpClient(std::shared_ptr<MainQueue> queue, HttpOptions options)
    : shared_(std::make_shared<Shared>()) {
  shared_->options = options;
  shared_->queue = std::move(queue);
}

HttpClient::~HttpClient() { shutdown(); }

HttpRequestId HttpClient::post_form(std::string url, const FormFields& fields, Done done) {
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
  lock.unlock();
  int key = 0;
  const char* sent = nullptr;
  int length = 0;
  {
    std::lock_guard tickets(g_tickets_mutex);
    key = g_next_key++;
    Ticket& t = g_tickets[key] = Ticket{shared_, shared_.get(), id, std::move(body)};
    // The page copies the form before this returns; the string's buffer stays put meanwhile.
    sent = t.body.data();
    length = static_cast<int>(t.body.size());
  }
  // The browser has no handshake bound of its own to set: the whole request gets the larger.
  const auto bound = std::max(s.options.total_timeout, s.options.connect_timeout);
  if (!ny_js_post(key, url.c_str(), sent, length, static_cast<int>(bound.count()),
                  static_cast<int>(kMaxResponseBytes)))
    ny_fetch_done(key, 0, "", nullptr, 0, 0, 0);  // a page without fetch: not reachable
  return id;
}

void HttpClient::shutdown() {
  std::lock_guard guard(shutdown_mutex_);
  Shared& s = *shared_;
  // Let go of outside every lock (at the end): what the callbacks captured may be anything.
  std::unordered_map<HttpRequestId, Done> dropped;
  {
    std::lock_guard lock(s.mutex);
    if (s.closed) return;
    s.closed = true;
    dropped.swap(s.callbacks);
  }
  std::vector<int> aborted;
  {
    std::lock_guard tickets(g_tickets_mutex);
    for (auto it = g_tickets.begin(); it != g_tickets.end();) {
      if (it->second.owner != &s) {
        ++it;
        continue;
      }
      aborted.push_back(it->first);
      it = g_tickets.erase(it);
    }
  }
  // An answer that still comes finds no ticket.
  for (const int key : aborted) ny_js_abort(key);
  if (!aborted.empty())
    log_info("http: shut down with " + std::to_string(aborted.size()) + " transfer(s) aborted");
}

std::size_t HttpClient::pending() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->callbacks.size();
}

}  // namespace ny
