// HTTP form POSTs for the game (telemetry reports). Transfers run on one worker thread; every
// completion comes back through the main-thread queue, so a request's `done` runs on the main
// thread while the frame loop drains that queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/main_queue.h"
#include "platform/net/form.h"

namespace ny {

// The most of an answer's body a transfer keeps: a report's answer is a word or two, and a
// server that sends more (without end, even) must not fill the memory. The transfer is ended
// there.
inline constexpr std::size_t kMaxResponseBytes = 64 * 1024;

struct HttpResult {
  bool success = false;       // the answer arrived and its status is below 400
  long status = 0;            // HTTP status of the answer; 0 when no answer arrived
  std::string response_text;  // the answer's body, kept on an error status too
  // The body ran past kMaxResponseBytes: response_text holds its start and the transfer was
  // ended there (it still counts as answered, by its status).
  bool response_cut = false;
  // Empty on success. A transfer error gives curl's own text ("Failed to connect to ... :
  // Couldn't connect to server"); a status of 400 or more gives the status line as received
  // ("HTTP/1.1 500 Internal Server Error").
  std::string error_text;
  std::string request_body;  // the encoded form exactly as it was (or would have been) sent
};

// An answer's body as a log line may show it: a short one whole, a longer one as its first
// `shown` bytes, marked as cut.
std::string answer_for_log(const HttpResult& r, std::size_t shown = 256);

using HttpRequestId = std::uint64_t;  // 0 never names a request

// Limits a caller may put on its transfers; 0 sets none of our own (libcurl still gives up on a
// connection handshake after its built-in 300 s). The program's client sets 10 s and 30 s.
struct HttpOptions {
  std::chrono::milliseconds connect_timeout{0};  // a host that never answers the handshake
  std::chrono::milliseconds total_timeout{0};    // a server that accepts and never replies
};

class HttpClient {
 public:
  using Done = std::function<void(const HttpResult&)>;

  static constexpr const char* kServiceName = "HTTP client";

  // Completions are posted to `queue` (the world's main-thread queue).
  explicit HttpClient(std::shared_ptr<MainQueue> queue, HttpOptions options = {});
  ~HttpClient();  // shuts down
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `fields` form-encoded (see encode_form) as the body of a POST to `url`. The request
  // carries Host, Content-Length and "Content-Type: application/x-www-form-urlencoded" and no
  // other header, no cookie and nothing added to the URL. Redirects are not followed (a 3xx is
  // handed back as it came), https certificates are verified. Only http:// and https:// URLs
  // are accepted; any other fails without touching the network, reported through `done` like
  // every other failure. `done` runs once, on the main thread, never inside this call.
  // Safe from any thread. After shutdown() nothing is sent, `done` is never run and 0 is
  // returned.
  HttpRequestId post_form(std::string url, const FormFields& fields, Done done);

  // Aborts every transfer in flight and joins the worker without waiting on any server. No
  // `done` of this client runs afterwards, not even for a completion already waiting in the
  // main-thread queue. Idempotent.
  void shutdown();

  // Requests whose `done` has not run yet (in flight or waiting in the main-thread queue).
  std::size_t pending() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by completions waiting in the main-thread queue
  std::thread worker_;
  std::mutex shutdown_mutex_;
};

}  // namespace ny
