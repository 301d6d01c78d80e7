// telemetry_sink: stands in for the game's telemetry server on a developer's machine. Point the
// game's telemetry base address at it (http://127.0.0.1:8080) and it prints one line per report:
// the time, the path and the decoded form fields in the order they were sent.
//
//   telemetry_sink [--port 8080] [--bind 127.0.0.1] [--once N]

#include <httplib.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/form.h"

namespace {

// UTC with milliseconds, e.g. 2025-03-01T18:04:05.123Z.
std::string now_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[40];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[64];
  std::snprintf(out, sizeof out, "%.*s.%03dZ", static_cast<int>(n), buf,
                static_cast<int>(ms.count()));
  return out;
}

// Length of the well-formed UTF-8 sequence starting at `i` that is safe to show on a terminal,
// or 0. C1 controls (U+0080..U+009F) count as unsafe: some terminals act on them.
std::size_t printable_utf8_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t len = 0;
  unsigned long code = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    code = c & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (b(i + k) & 0x3Fu);
  }
  const unsigned long min_code[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < min_code[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code <= 0x9F) return 0;
  return len;
}

// A name or value as one safe piece of a line: control bytes and broken UTF-8 become \xNN, and
// the text is quoted when it is empty or holds a space, a quote, a backslash or an escape.
std::string shown(std::string_view s) {
  std::string out;
  bool quote = s.empty();
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (const std::size_t len = printable_utf8_length(s, i)) {
        out.append(s.substr(i, len));
        i += len;
        continue;
      }
    }
    if (c < 0x20 || c >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      quote = true;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      quote = true;
    } else {
      if (c == ' ') quote = true;
      out += static_cast<char>(c);
    }
    ++i;
  }
  return quote ? '"' + out + '"' : out;
}

bool is_form(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Receives the game's telemetry reports on this machine and prints one line each."};
  int port = 8080;
  std::string bind = "127.0.0.1";
  int once = 0;
  app.add_option("--port", port, "TCP port to listen on (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--bind", bind, "Address to listen on")->capture_default_str();
  app.add_option("--once", once, "Exit after this many reports (0: run until stopped)")
      ->check(CLI::NonNegativeNumber);
  CLI11_PARSE(app, argc, argv);

  httplib::Server server;
  // With --once the sink waits for open connections to go idle; a game keeps its own open.
  server.set_keep_alive_timeout(1);
  // The library's default also sets SO_REUSEPORT, which would let a second sink share the port
  // and take half the reports unnoticed; reuse of a just-closed port is all that is wanted.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  std::mutex mutex;  // one line at a time on stdout, and the report count
  std::condition_variable counted;
  int reports = 0;

  server.Post("/user-brambleton/.*", [&](const httplib::Request& req, httplib::Response& res) {
    std::string line = now_text() + " " + shown(req.path);
    for (const auto& [name, value] : ny::decode_form(req.body)) {
      line += ' ' + shown(name) + '=' + shown(value);
    }
    if (!is_form(req)) {
      line += "  [not a form: Content-Type " + shown(req.get_header_value("Content-Type")) + "]";
    }
    line += '\n';
    {
      std::lock_guard lock(mutex);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
      ++reports;
    }
    counted.notify_all();
    res.set_content("ok", "text/plain");
  });
  // Anything else is answered 404 and noted, so a wrong base address shows at once.
  auto elsewhere = [](const httplib::Request& req, httplib::Response& res) {
    std::fprintf(stderr, "telemetry_sink: %s %s is not a report path (under /user-brambleton/)\n",
                 req.method.c_str(), shown(req.path).c_str());
    res.status = 404;
    res.set_content("not a report path", "text/plain");
  };
  server.Post(".*", elsewhere);
  server.Get(".*", elsewhere);

  const int bound =
      port == 0 ? server.bind_to_any_port(bind) : (server.bind_to_port(bind, port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr,
                 "telemetry_sink: cannot listen on %s port %d (in use, or no such address)\n",
                 bind.c_str(), port);
    return 1;
  }
  if (bind != "127.0.0.1" && bind != "localhost" && bind != "::1") {
    std::fprintf(stderr, "telemetry_sink: note: %s can be reached from other machines\n",
                 bind.c_str());
  }
  std::printf("telemetry_sink: listening on http://%s:%d/user-brambleton/\n", bind.c_str(), bound);
  std::fflush(stdout);

  if (once == 0) return server.listen_after_bind() ? 0 : 1;

  std::thread listener([&] { server.listen_after_bind(); });
  {
    std::unique_lock lock(mutex);
    counted.wait(lock, [&] { return reports >= once; });
  }
  // The last report's answer is already on its way; stop lets running handlers finish.
  server.stop();
  listener.join();
  return 0;
}
