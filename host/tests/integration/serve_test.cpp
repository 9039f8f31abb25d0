// bundle-serve on the real bundle: what a browser sees is what the web view sees.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/integration/loopback.hpp"
#include "tests/integration/process.hpp"
#include "tools/bundlegen/site.hpp"

namespace nakhlora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path site = NAKHLORA_WEB_OUT;
const std::string installer_key = "/Nakhlora AI_1.0.0_x64-setup.exe";

// An absent result becomes an empty string, so a comparison with a non-empty body fails.
std::string read_file(const fs::path& path) { return bundlegen::read_file(path).value_or(""); }

// Every file of the built site by bundle key, in the bundle's (bytewise) order.
std::vector<std::string> site_keys() {
  std::vector<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(site)) {
    // The file auth.txt in the site's root gets the key "/auth.txt"; key.substr(1) turns a key
    // back into a relative path.
    if (entry.is_regular_file()) keys.push_back("/" + entry.path().lexically_relative(site).generic_string());
  }
  // Directory iteration has no fixed order, and the policy test compares hashes in sequence.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Inline scripts found with a regular expression, independently of the generator's scanner.
std::vector<std::string> inline_script_hashes(const std::string& html) {
  // The lookahead skips tags with a src attribute, and the lazy group stops at the first closing
  // tag. "<script>a()</script>" yields "a()", while "<script src=...>" yields nothing. DOTALL lets
  // a script span several lines.
  GRegex* re = g_regex_new("<script(?![^>]*\\ssrc=)[^>]*>(.*?)</script>", static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_DOTALL), G_REGEX_MATCH_DEFAULT, nullptr);
  GMatchInfo* match = nullptr;
  std::vector<std::string> hashes;
  g_regex_match_full(re, html.c_str(), static_cast<gssize>(html.size()), 0, G_REGEX_MATCH_DEFAULT, &match, nullptr);
  while (g_match_info_matches(match)) {
    int start = 0, end = 0;
    // Group 1 is the script's text. The positions are byte offsets, so they index the string
    // directly even after non-ASCII text.
    g_match_info_fetch_pos(match, 1, &start, &end);
    hashes.push_back(bundlegen::hash_source(std::string_view(html).substr(start, end - start)));
    g_match_info_next(match, nullptr);
  }
  g_match_info_free(match);
  g_regex_unref(re);
  return hashes;
}

// A plain TCP connection, for requests an HTTP library would not send. Returns -1 if the
// connection fails; otherwise the caller closes the descriptor.
int connect_loopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Status 0 means that no HTTP response arrived or the URL did not parse. A missing header and an
// empty one both read as "".
struct Answer {
  unsigned status = 0;
  std::string content_type, policy, allow_origin, body;
};

class Client {
 public:
  Client() : session_(soup_session_new()) {}
  ~Client() { g_object_unref(session_); }

  Answer get(const std::string& url, const char* origin = nullptr) {
    SoupMessage* msg = soup_message_new("GET", url.c_str());
    if (msg == nullptr) return {};
    if (origin != nullptr) soup_message_headers_append(soup_message_get_request_headers(msg), "Origin", origin);
    // Blocks until the whole body is read. On failure it returns null, the body stays empty and
    // the caller has to notice through the status.
    GBytes* bytes = soup_session_send_and_read(session_, msg, nullptr, nullptr);
    Answer a;
    a.status = soup_message_get_status(msg);
    SoupMessageHeaders* h = soup_message_get_response_headers(msg);
    auto header = [&](const char* name) { const char* v = soup_message_headers_get_one(h, name); return std::string(v ? v : ""); };
    a.content_type = header("Content-Type");
    a.policy = header("Content-Security-Policy");
    a.allow_origin = header("Access-Control-Allow-Origin");
    if (bytes != nullptr) {
      gsize n = 0;
      const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
      // GLib may return a null pointer for zero bytes, hence the fallback before assign.
      a.body.assign(data ? data : "", n);
      g_bytes_unref(bytes);
    }
    g_object_unref(msg);
    return a;
  }

 private:
  SoupSession* session_;
};

std::string escape_path(const std::string& key) {
  // Slashes stay as path separators; a space becomes %20, so the installer's key contains
  // "Nakhlora%20AI". With FALSE, non-ASCII bytes are percent-encoded too.
  gchar* escaped = g_uri_escape_string(key.c_str(), "/", FALSE);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

// One server process, started on a free port, serves all the tests of the suite, while each test
// gets a new Client. A test that brought the server down would therefore break those after it.
class BundleServe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = free_port();
    server_ = new Process({NAKHLORA_BUNDLE_SERVE, "--port", std::to_string(port_)});
    origin_ = "http://127.0.0.1:" + std::to_string(port_);
    Client client;
    // The server needs time to start listening, so the root page is polled up to 200 times with 50
    // ms pauses, about 10 seconds plus the requests themselves.
    for (int i = 0; i < 200 && client.get(origin_ + "/").status != 200; ++i) std::this_thread::sleep_for(50ms);
  }
  static void TearDownTestSuite() { delete server_; }

  static std::string url(const std::string& key) { return origin_ + escape_path(key); }

  static inline int port_;
  static inline Process* server_;
  static inline std::string origin_;
  Client client_;
};

// The expected list is the hash of each .js file in key order, followed by the page's own inline
// scripts in document order.
TEST_F(BundleServe, EveryPagePolicyListsEveryScriptFileAndItsOwnInlineScripts) {
  std::vector<std::string> bundle_scripts;
  for (const std::string& key : site_keys()) {
    if (key.ends_with(".js")) bundle_scripts.push_back(bundlegen::hash_source(read_file(site / key.substr(1))));
  }
  // Without any script file the comparison below would prove little.
  ASSERT_FALSE(bundle_scripts.empty());
  int pages = 0;
  for (const std::string& key : site_keys()) {
    if (!key.ends_with(".html")) continue;
    SCOPED_TRACE(key);
    ++pages;
    Answer a = client_.get(url(key));
    ASSERT_EQ(a.status, 200u);
    std::vector<std::string> listed;
    std::string_view policy = a.policy;
    auto script_src = policy.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' ");
    ASSERT_NE(script_src, std::string_view::npos) << a.policy;
    // Cuts the directive at its semicolon; if it is the last one and has none, substr stops at the
    // end of the policy. Splitting on spaces then keeps only the 'sha256-' sources and drops
    // keywords such as 'self'.
    std::istringstream sources(std::string(policy.substr(script_src, policy.find(';', script_src) - script_src)));
    for (std::string source; sources >> source;) {
      if (source.starts_with("'sha256-")) listed.push_back(source);
    }
    std::vector<std::string> expected = bundle_scripts;
    auto own = inline_script_hashes(read_file(site / key.substr(1)));
    // An empty result would mean that the regular expression found nothing, and the inline part
    // would go unchecked.
    EXPECT_FALSE(own.empty());
    expected.insert(expected.end(), own.begin(), own.end());
    // Compares vectors, so a different order, a missing hash or a duplicate fails as well.
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(a.body, read_file(site / key.substr(1)));
  }
  EXPECT_GE(pages, 5);
}

TEST_F(BundleServe, AnswersEveryKindOfFileWithItsMediaType) {
  struct Case {
    std::string ext, mime;
  } kinds[] = {{".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}, {".txt", "text/plain"},
               {".png", "image/png"},  {".ico", "image/vnd.microsoft.icon"}};
  for (const Case& kind : kinds) {
    int seen = 0;
    for (const std::string& key : site_keys()) {
      if (!key.ends_with(kind.ext)) continue;
      ++seen;
      // Sends an Origin so that the answer can be checked for echoing that same origin back.
      Answer a = client_.get(url(key), "http://page.example");
      EXPECT_EQ(a.content_type, kind.mime) << key;
      EXPECT_EQ(a.allow_origin, "http://page.example") << key;
      // Both sides are booleans: an .html file must have a policy and any other kind must have
      // none.
      EXPECT_EQ(a.policy.empty(), kind.ext != ".html") << key;
    }
    // A kind with no files in the site would otherwise pass without a single request.
    EXPECT_GT(seen, 0) << kind.ext;
  }
  Answer installer = client_.get(url(installer_key));
  EXPECT_EQ(installer.content_type, "application/vnd.microsoft.portable-executable");
  EXPECT_EQ(installer.body, read_file(NAKHLORA_INSTALLER));
  // These paths are expected to answer with an HTML page and its policy, even the one that ends in
  // .png.
  for (const char* path : {"/", "/auth", "/auth/", "/settings", "/nakhlora_ai_logo.png"}) {
    Answer a = client_.get(origin_ + path);
    EXPECT_EQ(a.status, 200u) << path;
    EXPECT_EQ(a.content_type, "text/html") << path;
    EXPECT_FALSE(a.policy.empty()) << path;
  }
  // The query string must not take part in finding the file.
  EXPECT_EQ(client_.get(origin_ + "/auth.txt?_rsc=abc").body, read_file(site / "auth.txt"));
}

TEST_F(BundleServe, TheTwoLogosAreOneImage) {
  Answer light = client_.get(url("/LIGHT_LOGO.png"));
  Answer dark = client_.get(url("/DARK_LOGO.png"));
  EXPECT_EQ(light.status, 200u);
  EXPECT_EQ(light.body, dark.body);
  EXPECT_EQ(light.body, read_file(site / "LIGHT_LOGO.png"));
}

TEST_F(BundleServe, AnswersDozensOfConcurrentRequestsCorrectly) {
  std::vector<std::string> keys = site_keys();
  keys.push_back(installer_key);
  keys.push_back(installer_key);
  std::vector<std::string> wrong;
  std::mutex lock;
  std::vector<std::thread> threads;
  // Thread t takes positions t, t+8, t+16 and so on, over twice the key list. With 10 keys, thread
  // 0 takes positions 0, 8 and 16, which are keys 0, 8 and 6. The installer is in the list twice,
  // so it is requested four times.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own session; the key list is only read, so just the vector of wrong
      // answers needs the lock.
      Client client;
      for (std::size_t i = static_cast<std::size_t>(t); i < keys.size() * 2; i += 8) {
        const std::string& key = keys[i % keys.size()];
        std::string expected = key == installer_key ? read_file(NAKHLORA_INSTALLER) : read_file(site / key.substr(1));
        Answer a = client.get(url(key));
        if (a.status != 200 || a.body != expected) {
          std::lock_guard guard(lock);
          wrong.push_back(key);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, first " << wrong.front();
}

TEST_F(BundleServe, MalformedRequestsGetAnErrorAndTheServerStaysUp) {
  for (std::string request : {std::string("GARBAGE\r\n\r\n"), std::string("GET /\xff HTTP/9.9\r\n\r\n"),
                              std::string("POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"),
                              std::string("GET /index.html HTTP/1.1\r\nno colon in this header\r\n\r\n")}) {
    int fd = connect_loopback(port_);
    ASSERT_GE(fd, 0);
    // MSG_NOSIGNAL keeps SIGPIPE from ending the test program if the server has already closed the
    // connection.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // A server that stays silent makes recv fail after five seconds; the reply is then empty and
    // the check fails instead of hanging.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char reply[64] = {};
    ssize_t n = recv(fd, reply, sizeof reply - 1, 0);
    close(fd);
    // In "HTTP/1.1 400" the index 9 is the first digit of the status code, hence the size check
    // before it is read.
    std::string status(reply, n > 0 ? static_cast<std::size_t>(n) : 0);
    // "HTTP/1.x 4xx" or "HTTP/1.x 5xx": an error the client can read, never a dropped connection.
    EXPECT_TRUE(status.size() > 9 && status.starts_with("HTTP/1.") && (status[9] == '4' || status[9] == '5'))
        << request.substr(0, 30) << " -> " << status;
  }
  // A flood of header bytes may simply be cut off; the server must live on.
  int fd = connect_loopback(port_);
  ASSERT_GE(fd, 0);
  // 1 << 20 is 1,048,576 bytes of path with no line end, so the request is never complete.
  std::string flood = "GET /" + std::string(1 << 20, 'A');
  send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
  close(fd);
  EXPECT_EQ(client_.get(origin_ + "/").status, 200u);
  // An empty result from wait means that the process has not exited; the request before it shows
  // that it still answers.
  EXPECT_FALSE(server_->wait(0ms));
}

}  // namespace
}  // namespace nakhlora::testing
