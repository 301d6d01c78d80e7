#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/net/http_completions.h"

namespace ny {

namespace {

// One POST while the worker owns it. The body and URL live here because curl reads them from
// these buffers until the transfer ends.
struct Transfer {
  HttpRequestId id = 0;
  std::string url;
  std::string body;
  std::string response;
  bool response_cut = false;
  std::string status_line;  // the last "HTTP/..." line seen, so a 100 Continue is replaced
  char error[CURL_ERROR_SIZE] = {};
  CURL* easy = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::size_t room = kMaxResponseBytes - t.response.size();
  if (n <= room) {
    t.response.append(data, n);
    return n;
  }
  // Past the limit: keep what fits and end the transfer (a short count makes curl stop).
  t.response.append(data, room);
  t.response_cut = true;
  return 0;
}

// A status line longer than this is cut: it is shown in error texts and logs.
constexpr std::size_t kMaxStatusLine = 200;

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
      line.remove_suffix(1);
    }
    static_cast<Transfer*>(user)->status_line.assign(line.substr(0, kMaxStatusLine));
  }
  return size * count;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      log_error("http: curl_global_init failed");
  });
}

}  // namespace

struct HttpClient::Shared : HttpCompletions {
  HttpOptions options;
  // Under the mutex as well:
  bool started = false;    // worker thread running, `multi` and `headers` made
  CURLM* multi = nullptr;  // used by the worker only, but woken from any thread
  curl_slist* headers = nullptr;
  std::vector<std::unique_ptr<Transfer>> incoming;  // handed to the worker

  static HttpResult failure(std::string error_text, std::string request_body) {
    HttpResult r;
    r.error_text = std::move(error_text);
    r.request_body = std::move(request_body);
    return r;
  }

  bool start_transfer(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl's defaults, stated so that no later edit can turn them off unnoticed: a report
    // goes only to a server whose certificate chain and name check out.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
#if LIBCURL_VERSION_NUM >= 0x075700
    // An aborted transfer still resolving a name must not make shutdown wait for the resolver.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      curl_easy_cleanup(e);
      t.easy = nullptr;
      return false;
    }
    return true;
  }

  static HttpResult finish(Transfer& t, CURLcode code) {
    HttpResult r;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    r.response_text = std::move(t.response);
    r.response_cut = t.response_cut;
    r.request_body = std::move(t.body);
    // Ending a long answer ourselves is not a failed transfer.
    if (code == CURLE_WRITE_ERROR && t.response_cut) code = CURLE_OK;
    if (code != CURLE_OK) {
      r.error_text = t.error[0] != '\0' ? std::string(t.error) : curl_easy_strerror(code);
    } else if (status >= 400) {
      r.error_text =
          t.status_line.empty() ? "HTTP status " + std::to_string(status) : t.status_line;
    } else {
      r.success = true;
    }
    return r;
  }

  static void run(const std::shared_ptr<Shared>& self) {
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> live;
    std::vector<std::unique_ptr<Transfer>> fresh;
    for (;;) {
      {
        std::lock_guard lock(self->mutex);
        if (self->closed) break;
        fresh.swap(self->incoming);
      }
      for (auto& t : fresh) {
        if (self->start_transfer(*t)) {
          CURL* easy = t->easy;
          live.emplace(easy, std::move(t));
        } else {
          post_result(self, t->id,
                      failure("could not start the HTTP transfer", std::move(t->body)));
        }
      }
      fresh.clear();

      int running = 0;
      curl_multi_perform(self->multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(self->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = live.find(easy);
        if (it == live.end()) continue;
        HttpResult result = finish(*it->second, code);
        const HttpRequestId id = it->second->id;
        curl_multi_remove_handle(self->multi, easy);
        curl_easy_cleanup(easy);
        live.erase(it);
        post_result(self, id, std::move(result));
      }
      // Sleeps until a socket is ready, curl's next timeout, or a wakeup from post_form or
      // shutdown.
      curl_multi_poll(self->multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : live) {
      curl_multi_remove_handle(self->multi, easy);
      curl_easy_cleanup(easy);
    }
    if (!live.empty()) {
      log_info("http: shut down with " + std::to_string(live.size()) + " transfer(s) aborted");
    }
  }
};

HttpClient::HttpClient(std::shared_ptr<MainQueue> queue, HttpOptions options)
    : shared_(std::make_shared<Shared>()) {
  shared_->options = options;
  shared_->queue = std::move(queue);
  init_curl_once();  // libcurl's own set-up, once a process, as libcurl asks
}

HttpClient::~HttpClient() { shutdown(); }

HttpRequestId HttpClient::post_form(std::string url, const FormFields& fields, Done done) {
  Shared& s = *shared_;
  auto t = std::make_unique<Transfer>();
  t->body = encode_form(fields);
  std::string problem = post_url_problem(url);
  t->url = std::move(url);

  std::unique_lock lock(s.mutex);
  if (s.closed) {
    lock.unlock();
    log_warning("http: request to " + t->url + " not sent: the HTTP client is shut down");
    return 0;
  }
  const HttpRequestId id = s.next_id++;
  t->id = id;
  s.callbacks.emplace(id, std::move(done));
  if (!problem.empty()) {
    Shared::post_result(shared_, id, Shared::failure(std::move(problem), std::move(t->body)));
    return id;
  }
  if (!s.started) {
    s.multi = curl_multi_init();
    if (!s.multi) {
      Shared::post_result(shared_, id,
                          Shared::failure("could not start the HTTP worker", std::move(t->body)));
      return id;
    }
    // curl adds "Accept: */*" and, for large bodies, "Expect: 100-continue" on its own; an empty
    // value removes them so the server sees only what the form needs.
    s.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    s.headers = curl_slist_append(s.headers, "Accept:");
    s.headers = curl_slist_append(s.headers, "Expect:");
    s.started = true;
    worker_ = std::thread([self = shared_] { Shared::run(self); });
  }
  s.incoming.push_back(std::move(t));
  // Under the lock, so shutdown cannot free the multi handle in between.
  curl_multi_wakeup(s.multi);
  return id;
}

void HttpClient::shutdown() {
  std::lock_guard guard(shutdown_mutex_);
  Shared& s = *shared_;
  std::unordered_map<HttpRequestId, Done> dropped;
  std::vector<std::unique_ptr<Transfer>> unstarted;
  {
    std::lock_guard lock(s.mutex);
    s.closed = true;
    dropped.swap(s.callbacks);
    unstarted.swap(s.incoming);
    if (s.started) curl_multi_wakeup(s.multi);
  }
  if (worker_.joinable()) worker_.join();
  if (s.multi) {
    curl_multi_cleanup(s.multi);
    s.multi = nullptr;
  }
  if (s.headers) {
    curl_slist_free_all(s.headers);
    s.headers = nullptr;
  }
  // `dropped` goes out of scope here, outside every lock: what the callbacks captured may be
  // anything.
}

std::size_t HttpClient::pending() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->callbacks.size();
}

}  // namespace ny
