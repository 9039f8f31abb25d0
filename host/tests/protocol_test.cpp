#include "core/protocol.hpp"

#include <gtest/gtest.h>

#include "core/config.hpp"
#include "core/csp.hpp"
#include "core/mime.hpp"
#include "tests/test_bundle.hpp"

namespace nakhlora {
namespace {

constexpr std::string_view origin = "nakhlora://app";
const std::string index_page = "<!DOCTYPE html><html><body>chat</body></html>";
const std::string auth_page = "<!DOCTYPE html><html><body>sign in</body></html>";
const std::string docs_page = "<html><body>docs</body></html>";
const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
const std::string ico = std::string("\0\0\1\0\4\0", 6) + "icons";
const std::string exe = "MZ\x90\0installer";

testing::TestBundle site() {
  return testing::TestBundle(
      {{"/index.html", index_page},
       {"/auth.html", auth_page},
       {"/auth.txt", "1:\"$Sreact.fragment\"\n"},
       {"/docs/index.html", docs_page},
       {"/Nakhlora AI_1.0.0_x64-setup.exe", exe},
       {"/LIGHT_LOGO.png", png},
       {"/DARK_LOGO.png", png},
       {"/favicon.ico", ico},
       {"/_next/static/chunks/app.js", "(()=>{})();"},
       {"/_next/static/chunks/app.css", "body{margin:0}"},
       {"/icon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
       {"/data.json", "{\"a\":1}"},
       {"/notes", "plain words"}},
      {"'sha256-app'"},
      {{"/auth.html", {"'sha256-a1'", "'sha256-a2'"}}, {"/index.html", {"'sha256-i1'"}}});
}

TEST(RequestPath, CutsDecodesAndStrips) {
  struct Case {
    std::string_view uri, path;
  } cases[] = {
      {"nakhlora://app", "index.html"},
      {"nakhlora://app/", "index.html"},
      {"nakhlora://app/auth", "auth"},
      {"nakhlora://app/auth/", "auth"},
      {"nakhlora://app/auth.txt?_rsc=1#top", "auth.txt"},
      {"nakhlora://app/a#b?c", "a"},
      {"nakhlora://app/Nakhlora%20AI.exe", "Nakhlora AI.exe"},
      {"nakhlora://app/a%2Fb", "a/b"},
      {"nakhlora://app/%D8%B9", "\xD8\xB9"},
      {"nakhlora://app/x%FFy", "x\xEF\xBF\xBDy"},      // not UTF-8 after decoding
      {"nakhlora://app/%C3", "\xEF\xBF\xBD"},           // truncated sequence
      {"nakhlora://app/100%zz", "100%zz"},              // malformed escape stays literal
      {"nakhlora://app//twice", "/twice"},              // only one leading slash goes
      {"https://elsewhere/auth", "index.html"},         // not the app origin
  };
  for (const Case& c : cases) EXPECT_EQ(request_path(c.uri, origin), c.path) << c.uri;
}

TEST(AppProtocol, AnswersEveryRequestFromTheBundle) {
  struct Case {
    std::string_view uri;
    std::string body;
    std::string_view mime;
    bool page;
  } cases[] = {
      {"nakhlora://app", index_page, "text/html", true},
      {"nakhlora://app/", index_page, "text/html", true},
      {"nakhlora://app/auth", auth_page, "text/html", true},
      {"nakhlora://app/auth/", auth_page, "text/html", true},
      {"nakhlora://app/auth.html", auth_page, "text/html", true},
      {"nakhlora://app/auth.txt?x", "1:\"$Sreact.fragment\"\n", "text/plain", false},
      {"nakhlora://app/docs", docs_page, "text/html", true},
      {"nakhlora://app/Nakhlora%20AI_1.0.0_x64-setup.exe", exe, "application/vnd.microsoft.portable-executable", false},
      {"nakhlora://app/LIGHT_LOGO.png", png, "image/png", false},
      {"nakhlora://app/favicon.ico", ico, "image/vnd.microsoft.icon", false},
      {"nakhlora://app/_next/static/chunks/app.js", "(()=>{})();", "text/javascript", false},
      {"nakhlora://app/_next/static/chunks/app.css", "body{margin:0}", "text/css", false},
      {"nakhlora://app/icon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml", false},
      {"nakhlora://app/data.json", "{\"a\":1}", "application/json", false},
      {"nakhlora://app/notes", "plain words", "text/html", false},  // no extension: the table's last row
      {"nakhlora://app/settings", index_page, "text/html", true},
      {"nakhlora://app/nakhlora_ai_logo.png", index_page, "text/html", true},  // the page, sniffed as HTML
      {"nakhlora://app/%FF%FE", index_page, "text/html", true},
  };
  auto fixture = site();
  Bundle bundle = fixture.bundle();
  AppProtocol protocol(bundle, "default-src 'self'; script-src 'self' 'unsafe-inline'", std::string(origin));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    Response r = protocol.answer({c.uri, "nakhlora://app"});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.text(), c.body);
    EXPECT_EQ(r.header("Content-Type"), c.mime);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "nakhlora://app");
    EXPECT_EQ(!r.header("Content-Security-Policy").empty(), c.page);
    EXPECT_EQ(r.headers.size(), c.page ? 3u : 2u);
  }
}

TEST(AppProtocol, NamesAFileOnlyBeforeTheFallbackToTheChatPage) {
  auto fixture = site();
  AppProtocol protocol(fixture.bundle(), "", std::string(origin));
  struct Case {
    std::string_view uri;
    bool named;
  } cases[] = {
      {"nakhlora://app/", true},  // the empty path is index.html itself
      {"nakhlora://app/auth", true},
      {"nakhlora://app/docs/", true},
      {"nakhlora://app/Nakhlora%20AI_1.0.0_x64-setup.exe?download=1", true},
      {"nakhlora://app/settings", false},
      {"nakhlora://app/nakhlora_ai_logo.png", false},
      {"nakhlora://app/LIGHT_LOGO.png/", true},
      {"nakhlora://app/_next/static", false},
      {"https://elsewhere/auth", true},  // not the app origin: the empty path, index.html
  };
  for (const Case& c : cases) EXPECT_EQ(protocol.names_file(c.uri), c.named) << c.uri;
}

TEST(AppProtocol, CompletesThePolicyWithTheAnsweringPagesHashes) {
  auto fixture = site();
  Bundle bundle = fixture.bundle();
  AppProtocol protocol(bundle, make_config("https://fonts.example", "https://files.example").csp, std::string(origin));
  const std::string rest =
      "; style-src 'self' 'unsafe-inline' https://fonts.example; font-src 'self' https://files.example; "
      "img-src 'self' data: blob: asset: https:; connect-src 'self' https: wss:";
  EXPECT_EQ(protocol.answer({"nakhlora://app/auth/", ""}).header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-app' 'sha256-a1' 'sha256-a2'" + rest);
  // A path that names no file gets the chat page, and the chat page's hashes.
  EXPECT_EQ(protocol.answer({"nakhlora://app/settings", ""}).header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-app' 'sha256-i1'" + rest);
  // A page without inline scripts still lists every bundle script.
  EXPECT_EQ(protocol.answer({"nakhlora://app/docs", ""}).header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-app'" + rest);
}

TEST(AppProtocol, NoPolicyConfiguredMeansNoPolicyHeader) {
  auto fixture = site();
  Bundle bundle = fixture.bundle();
  AppProtocol protocol(bundle, "", std::string(origin));
  EXPECT_EQ(protocol.answer({"nakhlora://app/auth", ""}).header("Content-Security-Policy"), "");
}

TEST(AppProtocol, BundleWithoutIndexAnswers500) {
  testing::TestBundle fixture({{"/auth.html", auth_page}});
  Bundle bundle = fixture.bundle();
  AppProtocol protocol(bundle, "default-src 'self'", std::string(origin));
  for (auto [uri, path] : {std::pair{"nakhlora://app/settings", "settings"}, {"nakhlora://app/", "index.html"}}) {
    Response r = protocol.answer({uri, "nakhlora://app"});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "nakhlora://app");
    EXPECT_EQ(r.header("Content-Security-Policy"), "");
    EXPECT_EQ(r.body.text(), std::string("asset not found: ") + path);
  }
  EXPECT_EQ(protocol.answer({"nakhlora://app/auth", ""}).status, 200);
}

TEST(CompletePolicy, CreatesDirectivesAndAddsSelfOnlyWhereHashesGo) {
  const HashSource scripts[] = {{"'sha256-s'", HashKind::script}};
  const HashSource styles[] = {{"'sha256-t'", HashKind::style}};
  const std::span<const HashSource> both[] = {scripts, styles};
  EXPECT_EQ(complete_policy("default-src 'none';  img-src https:", both),
            "default-src 'none'; img-src https:; script-src 'self' 'sha256-s'; style-src 'self' 'sha256-t'");
  EXPECT_EQ(complete_policy("script-src https://cdn;style-src 'self' x", both),
            "script-src 'self' https://cdn 'sha256-s'; style-src 'self' x 'sha256-t'");
  EXPECT_EQ(complete_policy("default-src 'self'", {}), "default-src 'self'");
}

TEST(Mime, LeadingBytesThenExtension) {
  auto bytes = [](std::string_view s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
  struct Case {
    std::string_view path, content, mime;
  } cases[] = {
      {"logo.txt", png, "image/png"},  // content wins over the extension
      {"x", "GIF89a...", "image/gif"},
      {"x", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"x", "RIFF\1\2\3\4WEBPVP8 ", "image/webp"},
      {"x", "%PDF-1.7", "application/pdf"},
      {"x", "wOF2abcd", "font/woff2"},
      {"page.js", "  <!DOCTYPE html>", "text/html"},
      {"page.js", "\n<html lang=en>", "text/html"},
      {"page.js", "<!-- comment", "text/html"},
      {"page.js", "<Script>", "text/html"},
      {"page.js", "<Button>", "text/javascript"},  // "<B" must end at a blank or ">"
      {"icon.svg", "<html>", "image/svg+xml"},     // ".svg" skips sniffing
      {"style.LESS", "a{}", "text/html"},          // extensions are case-sensitive
      {"style.styl", "a{}", "text/css"},
      {"ld.jsonld", "{}", "application/ld+json"},
      {"t.csv", "a,b", "text/csv"},
      {"t.rtf", "{\\rtf1", "application/rtf"},
      {"v.mp4", "xx", "video/mp4"},
      {"b.bin", "xx", "application/octet-stream"},
      {"a.mjs", "export {}", "text/javascript"},
      {"a.sass", "a", "text/css"},
      {"empty", "", "text/html"},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_mime(c.path, bytes(c.content)), c.mime) << c.path << " " << c.content;
}

}  // namespace
}  // namespace nakhlora
