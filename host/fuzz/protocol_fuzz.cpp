// Request addresses into the app protocol: cutting the query and fragment, stripping the origin,
// percent-decoding, the UTF-8 repair, the fallbacks, the choice of media type and the completion
// of the pages' policy, against a small bundle with every kind of file the real one holds.
//
// Input: one flag byte, then up to three parts separated by NUL bytes: the address, the origin of
// the page that asks, and a text that serves as file content for the media type and as a policy
// for its completion. Flag bit 0 puts the app origin before the address.
#include <glib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config.hpp"
#include "core/csp.hpp"
#include "core/mime.hpp"
#include "core/protocol.hpp"
#include "tests/test_bundle.hpp"

namespace {

using namespace nakhlora;

constexpr std::string_view app_origin = "nakhlora://app";

const testing::TestBundle& site() {
  static const testing::TestBundle bundle(
      {{"/index.html", "<!DOCTYPE html><html><script>chat()</script></html>"},
       {"/auth.html", "<!DOCTYPE html><html><body>sign in</body></html>"},
       {"/auth.txt", "1:\"$Sreact.fragment\"\n"},
       {"/docs/index.html", "<html><body>docs</body></html>"},
       {"/Nakhlora AI_1.0.0_x64-setup.exe", std::string("MZ\x90\0installer", 13)},
       {"/LIGHT_LOGO.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"},
       {"/favicon.ico", std::string("\0\0\1\0\4\0", 6) + "icons"},
       {"/_next/static/chunks/app.js", "(()=>{})();"},
       {"/_next/static/css/app.css", "body{margin:0}"},
       {"/icon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
       {"/\xD8\xB9.txt", "arabic name"}},
      {"'sha256-app'"}, {{"/auth.html", {"'sha256-a1'"}}, {"/index.html", {"'sha256-i1'", "'sha256-i2'"}}});
  return bundle;
}

void check(bool condition) {
  if (!condition) std::abort();
}

std::string_view next_part(std::string_view& rest) {
  auto end = rest.find('\0');
  std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Bundle bundle = site().bundle();
  static const AppProtocol protocol(bundle, make_config("https://s.example", "https://f.example").csp,
                                    std::string(app_origin));

  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string uri(next_part(rest));
  if (data[0] & 1) uri = std::string(app_origin) + uri;
  const std::string requester(next_part(rest));
  const std::string_view text = next_part(rest);

  // The path the lookups start from is valid UTF-8, whatever the address held.
  const std::string path = request_path(uri, app_origin);
  check(g_utf8_validate_len(path.data(), path.size(), nullptr));

  // Every request gets the file its path names, or the chat page; pages, and only pages, with a policy.
  const BundleFile* named = find_named(bundle, path);
  check(protocol.names_file(uri) == (named != nullptr));
  const BundleFile* file = named != nullptr ? named : bundle.find("/index.html");
  Response response = protocol.answer({uri, requester});
  check(response.status == 200);
  check(response.body.text() == bundle.read(file->path)->text());
  check(response.header("Access-Control-Allow-Origin") == requester);
  check(!response.header("Content-Type").empty());
  const std::string_view policy = response.header("Content-Security-Policy");
  check(policy.empty() != file->path.ends_with(".html"));
  if (!policy.empty()) check(policy.find("'sha256-app'") != std::string_view::npos);

  // The media type of any content under the requested path.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  check(!choose_mime(path, bytes).empty());

  // Any policy text, completed: every hash lands in it.
  const std::array<HashSource, 2> hashes{HashSource{"'sha256-s'", HashKind::script},
                                         HashSource{"'sha256-t'", HashKind::style}};
  const std::array lists{std::span<const HashSource>(hashes)};
  const std::string completed = complete_policy(text, lists);
  check(completed.find("'sha256-s'") != std::string::npos);
  check(completed.find("'sha256-t'") != std::string::npos);
  return 0;
}
