// Servers on 127.0.0.1 for the HTTP client's tests: a real HTTP server that records what it
// receives, and a socket that accepts connections and never says a word.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ny::test {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string target;  // path plus any query string, as the request line had it
  std::string body;
  httplib::Headers headers;  // as sent: the server's own REMOTE_/LOCAL_ entries removed
  httplib::Params form;      // the body as the server's form decoder reads it
};

struct Reply {
  int status = 200;
  std::string body = "ok";
  httplib::Headers headers;
  // Sends `body` over and over in chunks, as a server that never stops would, until the
  // client goes away (or, bounded, 64 MiB have gone out).
  bool endless = false;
};

// The packaged server's stop() does nothing until its listening loop has begun, so a server
// stopped straight after it was made (a test that sends nothing) would never end its thread.
inline void wait_until_running(const httplib::Server& server) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class RecordingServer {
 public:
  RecordingServer() {
    // Enough handler threads for every request of a burst to be held open at once.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.set_keep_alive_timeout(1);
    server_.set_tcp_nodelay(true);  // headers and body go out apart; no delayed-ACK stall
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      on_request(req, res);
    };
    server_.Post(".*", handle);
    server_.Get(".*", handle);
    // The packaged server listens with a backlog of 5, so a burst of connections would wait a
    // second for the SYN to be sent again; its listening socket is caught here and widened.
    server_.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      listen_fd_ = sock;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (listen_fd_ >= 0) ::listen(listen_fd_, 128);
    // The socket listens from here on, so requests made before the thread runs just queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    wait_until_running(server_);
  }
  ~RecordingServer() {
    {
      std::lock_guard lock(mutex_);
      hold_until_ = 0;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  void set_reply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  // Handlers wait until this many requests have arrived in all, so that many are in flight at
  // once (bounded: after 10 s they answer anyway and the test sees the shortfall).
  void hold_until(int count) {
    std::lock_guard lock(mutex_);
    hold_until_ = count;
  }

  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  int max_waiting() const {
    std::lock_guard lock(mutex_);
    return max_waiting_;
  }

 private:
  void on_request(const httplib::Request& req, httplib::Response& res) {
    SeenRequest s{req.method, req.path, req.target, req.body, {}, req.params};
    for (const auto& [name, value] : req.headers) {
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
          name != "LOCAL_PORT") {
        s.headers.emplace(name, value);
      }
    }
    Reply reply;
    {
      std::unique_lock lock(mutex_);
      seen_.push_back(std::move(s));
      ++waiting_;
      if (waiting_ > max_waiting_) max_waiting_ = waiting_;
      cv_.notify_all();
      cv_.wait_for(lock, std::chrono::seconds(10),
                   [&] { return static_cast<int>(seen_.size()) >= hold_until_; });
      --waiting_;
      if (auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.endless) {
      res.set_content(reply.body, "text/plain");
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ++endless_started_;
    }
    auto sent = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider(
        "text/plain",
        [sent, chunk = reply.body](std::size_t, httplib::DataSink& sink) {
          if (*sent >= (std::size_t{64} << 20)) {
            sink.done();
            return true;
          }
          if (!sink.write(chunk.data(), chunk.size())) return false;  // the client ended it
          *sent += chunk.size();
          return true;
        },
        // Called once the answer is over, however it ended (a failed write, or the server
        // seeing the connection gone before it asked for more): whole only at the bound.
        [this](bool whole) { end_endless(!whole); });
  }

 public:
  // Whether an endless answer's client ended its transfer before the bound. The server learns
  // it only when its next write fails, after the client has returned: so this waits (for a
  // minute at most, far past any loopback transfer) until the answer has ended either way.
  bool client_left_early() const {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::minutes(1),
                 [&] { return endless_started_ > 0 && endless_ended_ == endless_started_; });
    return left_early_;
  }

 private:
  void end_endless(bool left_early) {
    std::lock_guard lock(mutex_);
    left_early_ = left_early_ || left_early;
    ++endless_ended_;
    cv_.notify_all();
  }

 private:
  httplib::Server server_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::map<std::string, Reply> replies_;
  std::vector<SeenRequest> seen_;
  int hold_until_ = 0;
  int waiting_ = 0;
  int max_waiting_ = 0;
  bool left_early_ = false;  // guarded by mutex_
  int endless_started_ = 0;  // guarded by mutex_
  int endless_ended_ = 0;    // guarded by mutex_
};

// Accepts every connection and keeps it open without reading or answering: a server that hangs.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          const int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) {
            accepted_.fetch_add(1);
            held_.push_back(c);
          }
        }
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int accepted() const { return accepted_.load(); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> held_;  // touched by the accept thread only, then by the destructor
  std::thread thread_;
};

// Reads each request as raw bytes (head and Content-Length body), answers "200 ok" and closes.
// For what the HTTP server above cannot show: it refuses form bodies over 8 KiB and folds the
// head into a map.
class RawServer {
 public:
  RawServer() : listener_(open_listener(port_)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        serve(c);
        ::close(c);
      }
    });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  struct Seen {
    std::vector<std::string> head;  // request line first, then each header line, no CRLF
    std::string body;
  };
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static int open_listener(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
  }

  // Reads more bytes into `data`; false on end, error, or 10 s of silence.
  static bool read_more(int fd, std::string& data) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  void serve(int fd) {
    std::string data;
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      if (!read_more(fd, data)) return;
    }
    Seen s;
    std::size_t length = 0;
    for (std::size_t at = 0; at < end;) {
      std::size_t eol = data.find("\r\n", at);
      s.head.push_back(data.substr(at, eol - at));
      at = eol + 2;
      const std::string& line = s.head.back();
      if (line.rfind("Content-Length: ", 0) == 0) length = std::stoul(line.substr(16));
    }
    while (data.size() < end + 4 + length) {
      if (!read_more(fd, data)) break;
    }
    s.body = data.substr(end + 4);
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(s));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    [[maybe_unused]] const ssize_t sent = ::write(fd, reply.data(), reply.size());
  }

  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

// A TCP port bound on 127.0.0.1 but not listening: a connection to it is refused, and nobody
// else can take the port while the test runs.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace ny::test
