#include "platform/net/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/main_queue.h"
#include "platform/net/local_servers.h"
#include "platform/net/tls_server.h"

#if defined(__SANITIZE_THREAD__)
// The packaged HTTP server library is not built for ThreadSanitizer: the inline fast path of its
// function-local statics is invisible to it and reads as a race between two server threads.
// Only the test servers use that library; the client under test is fully instrumented.
extern "C" const char* __tsan_default_suppressions() {
  // The sanitizer runtime finds this hook by its unmangled name, hence the C linkage. The entry
  // has to match the file name of the shared library as it is loaded.
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace ny {
namespace {

using namespace std::chrono_literals;
using test::RawServer;
using test::RecordingServer;
using test::RefusingPort;
using test::Reply;
using test::SeenRequest;
using test::SilentServer;
using testing::HasSubstr;

// One run of a done callback. The result is held by value because the callback is handed a
// reference.
struct Call {
  HttpResult result;
  std::thread::id thread;
};

// The test body plays the main thread: it drains the main-thread queue the way the frame loop
// does, and every callback records the thread it ran on.
class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override { queue->set_main_thread(std::this_thread::get_id()); }
  // By now the test body's client is gone. Callbacks made by record() hold a raw pointer to this
  // fixture, so nothing still queued may outlive the test.
  void TearDown() override { queue->clear(); }
  std::shared_ptr<MainQueue> queue = std::make_shared<MainQueue>();

  // Makes a callback that files its result under `tag`. The entry in calls_ appears when the
  // callback first runs, which is what lets drain_until_calls count the answered requests.
  HttpClient::Done record(int tag) {
    return [this, tag](const HttpResult& r) {
      calls_[tag].push_back({r, std::this_thread::get_id()});
    };
  }

  // Drains until `done` holds; false after 10 s (a guard against hanging, not a timing check).
  bool drain_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    // The condition is tested before the clock and before draining, so one that already holds
    // returns true without running anything from the queue.
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      queue->drain();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Counts distinct tags, not runs: a callback that ran twice for one tag still counts once here,
  // and result_of reports the repeat.
  bool drain_until_calls(std::size_t count) {
    return drain_until([&] { return calls_.size() >= count; });
  }

  // The single result delivered for `tag`, which must have arrived on the main thread.
  HttpResult result_of(int tag) {
    // operator[] adds an empty entry for a tag that has not reported, and that entry would count
    // in a later drain_until_calls. Read results after the last wait that goes by count.
    const auto& calls = calls_[tag];
    EXPECT_EQ(calls.size(), 1u) << "done of request " << tag << " ran " << calls.size() << " times";
    // gtest's ASSERT macros need a void function, so a missing result is noted as a failure above
    // and an empty one is returned, instead of reading front() of an empty vector.
    if (calls.empty()) return {};
    for (const Call& c : calls) EXPECT_EQ(c.thread, main_thread_) << "request " << tag;
    return calls.front().result;
  }

  std::map<int, std::vector<Call>> calls_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
};

// Header names are case-insensitive in HTTP, so they are lowered before being compared as a set;
// order plays no part.
std::set<std::string> header_names(const SeenRequest& seen) {
  std::set<std::string> names;
  for (const auto& [name, value] : seen.headers) {
    std::string lower = name;
    // std::tolower is undefined for negative values, which a plain char can hold; the lambda
    // therefore takes an unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    names.insert(lower);
  }
  return names;
}

// Each body must differ from the others in form_cases(), because the test below finds a request on
// the server by its body.
struct FormCase {
  std::string what;
  FormFields fields;
  std::string body;  // the exact bytes a browser would send for this form
};

// The bodies follow the browser form rules rather than plain URL escaping: a space becomes +, a
// real plus becomes %2B, and * - . _ stay as they are while ~ becomes %7E. Other text is escaped
// byte by byte from its UTF-8, so ü, bytes C3 BC, gives %C3%BC.
std::vector<FormCase> form_cases() {
  return {
      {"launch report",
       {{"store_id", "2"},
        {"app_version", "0.1.0"},
        {"device_unique_identifier", "a1b2-c3"},
        {"device_model", "Pixel 7 Pro ü"},
        {"language", "English"}},
       "store_id=2&app_version=0.1.0&device_unique_identifier=a1b2-c3&device_model=Pixel+7+Pro+%C3%"
       "BC&language=English"},
      {"order is kept, not sorted", {{"z", "1"}, {"a", "2"}, {"m", "3"}}, "z=1&a=2&m=3"},
      {"separators and plus in a value", {{"q", "a&b=c+d"}}, "q=a%26b%3Dc%2Bd"},
      {"empty values", {{"level_number", ""}, {"x", "5"}, {"y", ""}}, "level_number=&x=5&y="},
      {"names are encoded too", {{"na me&=", "v"}}, "na+me%26%3D=v"},
      {"unreserved and reserved ASCII",
       {{"s", "AZaz09*-._~!'()%/?#"}},
       "s=AZaz09*-._%7E%21%27%28%29%25%2F%3F%23"},
      {"control bytes and multi-byte UTF-8",
       {{"t", "a\tb\nc\r"}, {"u", "Привет 日本"}},
       "t=a%09b%0Ac%0D&u=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82+%E6%97%A5%E6%9C%AC"},
      {"no fields at all", {}, ""},
  };
}

TEST_F(HttpClientTest, PostsEachFormAsItsExactBytesWithOnlyTheFormHeaders) {
  RecordingServer server;
  HttpClient client(queue);
  const std::vector<FormCase> cases = form_cases();
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    // The loop index is both the case number and the callback's tag. Zero is the id of a refused
    // post, as the shutdown test shows.
    EXPECT_NE(client.post_form(server.url("/user-brambleton/launch"), cases[i].fields, record(i)),
              0u);
  }
  ASSERT_TRUE(drain_until_calls(cases.size()));
  const std::vector<SeenRequest> seen = server.seen();
  ASSERT_EQ(seen.size(), cases.size());

  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    const FormCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const HttpResult r = result_of(i);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.response_text, "ok");
    EXPECT_EQ(r.error_text, "");
    EXPECT_TRUE(r.request_body == c.body) << "request_body differs";

    // Requests arrive in any order; each body is unique, so it names its request.
    auto it = std::find_if(seen.begin(), seen.end(),
                           [&](const SeenRequest& s) { return s.body == c.body; });
    ASSERT_NE(it, seen.end()) << "the server never got this exact body";
    EXPECT_EQ(it->method, "POST");
    EXPECT_EQ(it->path, "/user-brambleton/launch");
    EXPECT_EQ(it->target, "/user-brambleton/launch") << "no query string is added";
    // The whole set is compared, so an added header such as the User-Agent or Accept that curl
    // sends by default would fail here.
    EXPECT_EQ(header_names(*it), (std::set<std::string>{"content-length", "content-type", "host"}));
    auto type = it->headers.find("Content-Type");
    ASSERT_NE(type, it->headers.end());
    EXPECT_EQ(type->second, "application/x-www-form-urlencoded");

    // A form server decodes every field back to what the game meant.
    std::multimap<std::string, std::string> expected(c.fields.begin(), c.fields.end());
    // Multimaps sort by name, so this compares the decoded pairs without regard to the order of
    // different names; the exact body match above already covers that order.
    std::multimap<std::string, std::string> decoded(it->form.begin(), it->form.end());
    EXPECT_TRUE(decoded == expected) << "the server's form decoder read other fields";
  }
}

TEST_F(HttpClientTest, ALargeBodyGoesOutWithTheSameThreeHeadersAndNoExpect) {
  // Over curl's own threshold for "Expect: 100-continue", which would also stall the post.
  const std::string big(2 * 1024 * 1024, 'x');
  RawServer raw;
  HttpClient client(queue);
  client.post_form(raw.url("/user-brambleton/got-weapon"), {{"big", big}}, record(0));
  ASSERT_TRUE(drain_until_calls(1));
  const HttpResult r = result_of(0);
  EXPECT_TRUE(r.success) << r.error_text;
  EXPECT_EQ(r.response_text, "ok");

  const auto seen = raw.seen();
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_FALSE(seen[0].head.empty());
  EXPECT_EQ(seen[0].head[0], "POST /user-brambleton/got-weapon HTTP/1.1");
  std::set<std::string> headers(seen[0].head.begin() + 1, seen[0].head.end());
  // The length adds 4 for "big=": 2097152 + 4 = 2097156. An Expect line would be a fourth entry
  // and break the match.
  EXPECT_EQ(headers, (std::set<std::string>{
                         "Content-Length: " + std::to_string(big.size() + 4),
                         "Content-Type: application/x-www-form-urlencoded",
                         "Host: 127.0.0.1:" + std::to_string(raw.port()),
                     }));
  // Compared inside EXPECT_TRUE so that a failure prints the short note instead of two strings of
  // 2 MiB.
  EXPECT_TRUE(seen[0].body == "big=" + big) << "body differs";
}

TEST_F(HttpClientTest, ACookieTheServerSetsIsNeverSentBack) {
  RecordingServer server;
  server.set_reply("/user-brambleton/launch",
                   Reply{200, "ok", {{"Set-Cookie", "session=abc123; Path=/"}}});
  HttpClient client(queue);
  client.post_form(server.url("/user-brambleton/launch"), {{"a", "1"}}, record(0));
  ASSERT_TRUE(drain_until_calls(1));
  // Posted after the first answer has been delivered. Sent together, the second request could
  // leave before the cookie arrived, and its absence would prove nothing. The cookie's Path=/
  // covers this path too.
  client.post_form(server.url("/user-brambleton/launch-level"), {{"a", "2"}}, record(1));
  ASSERT_TRUE(drain_until_calls(2));

  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path, "/user-brambleton/launch-level");
  EXPECT_EQ(seen[1].headers.count("Cookie"), 0u);
  EXPECT_TRUE(result_of(1).success);
}

TEST_F(HttpClientTest, StatusFromFourHundredUpIsAFailureThatKeepsTheBody) {
  // For a failure by status, error_text is the status line the server sent; for a success it is
  // empty. The cases include 400 itself, the lowest failing status, and 302, which counts as a
  // success.
  struct StatusCase {
    std::string path;
    Reply reply;
    bool success;
    std::string error_text;
  };
  const std::vector<StatusCase> cases = {
      {"/server-error", {500, "boom", {}}, false, "HTTP/1.1 500 Internal Server Error"},
      {"/not-found", {404, "no such report", {}}, false, "HTTP/1.1 404 Not Found"},
      {"/bad-request", {400, "", {}}, false, "HTTP/1.1 400 Bad Request"},
      {"/created", {201, "made", {}}, true, ""},
      // Not followed: a form post must not turn into a request somewhere else.
      {"/moved", {302, "moved", {{"Location", "/elsewhere"}}}, true, ""},
  };
  RecordingServer server;
  for (const auto& c : cases) server.set_reply(c.path, c.reply);
  HttpClient client(queue);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    client.post_form(server.url(cases[i].path), {{"device_unique_identifier", "id"}}, record(i));
  }
  ASSERT_TRUE(drain_until_calls(cases.size()));

  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    const StatusCase& c = cases[i];
    SCOPED_TRACE(c.path);
    const HttpResult r = result_of(i);
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.status, c.reply.status);
    EXPECT_EQ(r.response_text, c.reply.body);
    EXPECT_EQ(r.error_text, c.error_text);
    EXPECT_EQ(r.request_body, "device_unique_identifier=id");
  }
  // The server records GET as well as POST, so a followed redirect would show up here even if it
  // had changed method. The count below also catches a request sent twice.
  for (const auto& s : server.seen()) EXPECT_NE(s.path, "/elsewhere") << "a redirect was followed";
  EXPECT_EQ(server.seen().size(), cases.size());
}

// A server's answer can be of any length, or have none: the client keeps its start, ends the
// transfer there, and the answer still counts by its status.
TEST_F(HttpClientTest, ALongOrEndlessAnswerIsCutAtTheLimitAndItsTransferEnded) {
  const std::string mib(1 << 20, 'x');
  // A body of exactly kMaxResponseBytes is not marked as cut, so reaching the limit is not enough:
  // more must follow. Each body repeats a letter of its own, which would expose answers mixed up
  // between requests.
  const struct {
    std::string path;
    Reply reply;
    bool cut;
    bool success;
  } cases[] = {
      {"/exactly-the-limit", {200, std::string(kMaxResponseBytes, 'y'), {}}, false, true},
      {"/a-mebibyte", {200, mib, {}}, true, true},
      {"/endless", {200, std::string(4096, 'z'), {}, true}, true, true},
      {"/endless-error", {500, std::string(4096, 'e'), {}, true}, true, false},
  };
  RecordingServer server;
  for (const auto& c : cases) server.set_reply(c.path, c.reply);
  HttpClient client(queue);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    client.post_form(server.url(cases[i].path), {{"a", "1"}}, record(i));
  ASSERT_TRUE(drain_until_calls(std::size(cases)));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.path);
    const HttpResult r = result_of(i);
    EXPECT_EQ(r.success, c.success) << r.error_text;
    EXPECT_EQ(r.status, c.reply.status);
    EXPECT_EQ(r.response_cut, c.cut);
    ASSERT_EQ(r.response_text.size(), kMaxResponseBytes);
    EXPECT_TRUE(r.response_text == std::string(kMaxResponseBytes, c.reply.body[0]));
    // The client ends these transfers itself, yet that must not surface as an error: a cut 200 has
    // no error text, and a cut 500 has its status line.
    EXPECT_EQ(r.error_text, c.success ? "" : "HTTP/1.1 500 Internal Server Error");
  }
  // Waits until the endless answers that started have ended, and is true if at least one ended
  // before the server's 64 MiB bound.
  EXPECT_TRUE(server.client_left_early()) << "an endless answer was read to the server's bound";
}

TEST(HttpAnswerForLog, AShortAnswerIsShownWholeAndALongOneAsItsStartMarkedAsCut) {
  HttpResult r;
  r.response_text = "noted";
  EXPECT_EQ(answer_for_log(r), "noted");
  r.response_text = std::string(300, 'a');
  // Without a second argument 256 bytes are shown, so 300 bytes lose their last 44.
  EXPECT_EQ(answer_for_log(r), std::string(256, 'a') + " [cut: 256 of 300 bytes shown]");
  r.response_cut = true;
  // With response_cut set, the full length is unknown, so the note gives no "of" total, although
  // response_text still holds 300 bytes.
  EXPECT_EQ(answer_for_log(r, 4),
            "aaaa [cut: 4 bytes shown; the answer ran past 64 KiB and the rest was not read]");
  // The literal is in two pieces because a hex escape takes in all hex digits that follow: joined,
  // \xa9cd would be read as one escape.
  r.response_text =
      "ab\xc3\xa9"
      "cd";  // never half of a character
  r.response_cut = false;
  // The six bytes are a, b, C3, A9, c, d. A limit of 3 falls between C3 and A9, so the text backs
  // up to 2 bytes.
  EXPECT_EQ(answer_for_log(r, 3), "ab [cut: 2 of 6 bytes shown]");
}

TEST_F(HttpClientTest, ARefusedConnectionFailsWithCurlsErrorText) {
  RefusingPort port;
  HttpClient client(queue);
  client.post_form(port.url("/user-brambleton/launch"), {{"language", "Unknown"}}, record(0));
  ASSERT_TRUE(drain_until_calls(1));
  const HttpResult r = result_of(0);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.status, 0);
  // The missing first letter lets this match both "Connect" and "connect". Status 0 above means
  // that no HTTP answer came.
  EXPECT_THAT(r.error_text, HasSubstr("onnect"));
  EXPECT_EQ(r.request_body, "language=Unknown");
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsUrlsAreEverSent) {
  RecordingServer server;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  // Each entry must be turned down before anything is sent. The explicit length 5 keeps the NUL
  // inside the string, where a plain literal would end at it.
  const std::vector<std::string> urls = {
      "ftp://" + host + "/x",
      "file:///etc/passwd",
      "dict://" + host + "/x",
      "gopher://" + host + "/x",
      "",
      host + "/user-brambleton/launch",  // no scheme at all
      "httpx://" + host + "/x",
      "http:/" + host + "/x",
      "http://" + host + "/a b",
      "http://" + host + std::string("/x\0/y", 5),  // curl would stop reading at the NUL
      "http://" + host + "/x\r\nCookie: a=b",
  };
  HttpClient client(queue);
  for (int i = 0; i < static_cast<int>(urls.size()); ++i) {
    EXPECT_NE(client.post_form(urls[i], {{"a", "1 2"}}, record(i)), 0u);
    // Nothing has drained the queue yet, so an entry here could come only from a callback run
    // directly by post_form. Even a rejected URL gets an id and reports through the queue.
    EXPECT_TRUE(calls_.empty()) << "done ran inside post_form";
  }
  ASSERT_TRUE(drain_until_calls(urls.size()));
  for (int i = 0; i < static_cast<int>(urls.size()); ++i) {
    SCOPED_TRACE("url #" + std::to_string(i));
    const HttpResult r = result_of(i);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.error_text, HasSubstr("URL rejected"));
    EXPECT_EQ(r.request_body, "a=1+2");
  }
  EXPECT_TRUE(server.seen().empty());

  // The scheme's case does not matter.
  client.post_form("HTTP://" + host + "/upper", {}, record(100));
  // Tag 100 stays clear of the indices used above, and waiting for that tag does not depend on how
  // many URLs the list holds.
  ASSERT_TRUE(drain_until([&] { return calls_.count(100) > 0; }));
  EXPECT_TRUE(result_of(100).success);
}

TEST_F(HttpClientTest, AnHttpsServerWhoseCertificateNobodyVouchesForIsNotPosted) {
  test::SelfSignedTlsServer tls;
  ASSERT_TRUE(tls.valid());
  HttpClient client(queue);
  client.post_form(tls.url("/user-brambleton/launch"), {{"device_unique_identifier", "id"}},
                   record(0));
  ASSERT_TRUE(drain_until_calls(1));
  const HttpResult r = result_of(0);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.error_text, HasSubstr("certificate"));
  // The failure has to come during the TLS handshake, before the form is written; an error after
  // sending would already have given the data away.
  EXPECT_EQ(tls.requests(), 0) << "the form reached a server that was not verified";
}

TEST_F(HttpClientTest, TwentyRequestsAreInFlightAtOnceAndAllComplete) {
  constexpr int kCount = 20;
  RecordingServer server;
  // Set before the first post, so no early request slips through. A client that ran fewer than
  // twenty at once would leave the handlers waiting out their 10 s.
  server.hold_until(kCount);  // no answer until all twenty have arrived
  HttpClient client(queue);
  std::set<HttpRequestId> ids;
  for (int i = 0; i < kCount; ++i) {
    ids.insert(client.post_form(server.url("/user-brambleton/launch-level"),
                                {{"level_number", std::to_string(i)}}, record(i)));
  }
  // A set of twenty ids means that no two requests share one; the next check rules out the refusal
  // id 0.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(ids.count(0), 0u);
  ASSERT_TRUE(drain_until_calls(kCount));
  // The twentieth request raises the server's count of waiting handlers to 20 before it releases
  // the others.
  EXPECT_EQ(server.max_waiting(), kCount);
  for (int i = 0; i < kCount; ++i) {
    const HttpResult r = result_of(i);
    EXPECT_TRUE(r.success) << r.error_text;
    EXPECT_EQ(r.request_body, "level_number=" + std::to_string(i));
  }
  EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, ADoneCallbackCanPostTheNextRequest) {
  RecordingServer server;
  HttpClient client(queue);
  // This callback runs inside queue->drain(), so the second post is made while the first
  // completion is still being handled. It refers to the client, which lives until the test ends.
  client.post_form(server.url("/first"), {{"step", "1"}}, [&](const HttpResult& r) {
    record(0)(r);
    client.post_form(server.url("/second"), {{"step", "2"}}, record(1));
  });
  ASSERT_TRUE(drain_until_calls(2));
  EXPECT_TRUE(result_of(0).success);
  EXPECT_EQ(result_of(1).request_body, "step=2");
}

TEST_F(HttpClientTest, ADeadServerTimesOutAsAFailure) {
  SilentServer silent;
  HttpOptions options;
  // The silent server accepts the connection and then says nothing, so this limit has to cover the
  // wait for an answer, not just connecting.
  options.total_timeout = 300ms;
  HttpClient client(queue, options);
  client.post_form(silent.url("/user-brambleton/got-weapon"), {{"weapon_number", "5"}}, record(0));
  ASSERT_TRUE(drain_until_calls(1));
  const HttpResult r = result_of(0);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.error_text, HasSubstr("timed out"));
  EXPECT_EQ(r.request_body, "weapon_number=5");
}

TEST_F(HttpClientTest, ShutdownAbortsHangingTransfersAtOnceAndRunsNoCallback) {
  SilentServer silent;
  HttpClient client(queue);  // no time-out of its own: a shutdown that waited would never return
  for (int i = 0; i < 3; ++i) {
    client.post_form(silent.url("/user-brambleton/launch"), {{"n", std::to_string(i)}}, record(i));
  }
  // The frame loop keeps draining while the server says nothing.
  ASSERT_TRUE(drain_until([&] { return silent.accepted() == 3; }));
  for (int i = 0; i < 50; ++i) queue->drain();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(client.pending(), 3u);

  // Runs on another thread so that the wait can be bounded. The future's destructor would itself
  // block until shutdown returns, so a stuck one cannot be left by returning from the test.
  auto stopped = std::async(std::launch::async, [&] { client.shutdown(); });
  if (stopped.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "shutdown waited on a transfer the server never answers";
    std::_Exit(1);  // the client cannot be torn down under a shutdown still running
  }

  for (int i = 0; i < 5; ++i) queue->drain();
  EXPECT_TRUE(calls_.empty());
  // Aborted requests leave the pending count even though their callbacks are not run.
  EXPECT_EQ(client.pending(), 0u);

  // After shutdown nothing is sent and nothing calls back.
  EXPECT_EQ(client.post_form(silent.url("/late"), {}, record(9)), 0u);
  client.shutdown();  // twice is fine
  queue->drain();
  EXPECT_TRUE(calls_.empty());
  // Still the three connections from the loop: the post to /late opened none.
  EXPECT_EQ(silent.accepted(), 3);
}

TEST_F(HttpClientTest, ACompletionStillQueuedWhenTheClientGoesIsDropped) {
  RecordingServer server;
  {
    HttpClient client(queue);
    client.post_form(server.url("/x"), {{"a", "1"}}, record(0));
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    // Watches the queue without draining it, so the completion stays there until the client has
    // been destroyed.
    while (queue->pending() == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(queue->pending(), 1u);
  }  // destroyed with its completion waiting in the queue
  // The queued entry still runs and is counted, but it must not reach the caller's callback once
  // its client is gone.
  EXPECT_EQ(queue->drain(), 1);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace ny
