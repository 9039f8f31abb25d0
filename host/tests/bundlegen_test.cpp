/*
 * Checks the site generator's script hashes against digests from the sha256sum tool, so an error
 * in its own digest code cannot hide in both sides of a comparison. The tests go from finding
 * inline scripts in HTML, to reading a whole fixture folder with extra files added, to the
 * refusals that leave an error text.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tools/bundlegen/site.hpp"

namespace nakhlora::bundlegen {
namespace {

const std::filesystem::path fixture = std::filesystem::path(NAKHLORA_TEST_DATA) / "site";

// The hash source computed by coreutils' sha256sum, independently of the generator's digest.
std::string independent_hash(std::string_view bytes) {
  // mkstemp overwrites the X characters with the name it chose, so this has to be a writable array
  // and not a pointer to a literal.
  char name[] = "/tmp/bundlegen-test-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  FILE* pipe = popen(("sha256sum " + std::string(name)).c_str(), "r");
  // One byte more than the 64 hex digits keeps the buffer zero-terminated; the file name that
  // sha256sum prints after them is not read.
  char hex[65] = {};
  EXPECT_EQ(std::fread(hex, 1, 64, pipe), 64u);
  pclose(pipe);
  std::remove(name);
  guint8 digest[32];
  // Two hex digits make one byte: "ff" at position 0 gives digest[0] = 255. The base64 below is of
  // these 32 raw bytes, not of the hex text.
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<guint8>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  gchar* base64 = g_base64_encode(digest, sizeof digest);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

TEST(Bundlegen, InlineScriptsAreTheScriptElementsWithoutSource) {
  std::string html = R"(<script src="a.js"></script><script>one</script><SCRIPT data-x="a>b">two</SCRIPT>)"
                     R"(<scripts>no</scripts><script type="module" src='b'>no</script><script>)";
  auto scripts = inline_scripts(html);
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], "one");
  EXPECT_EQ(scripts[1], "two");
  EXPECT_EQ(scripts[2], "");  // unterminated: runs to the end of the document
}

TEST(Bundlegen, HashesOfAFixtureSiteMatchAnIndependentComputation) {
  std::string error;
  auto site = read_site(fixture, {{"/Setup 1.exe", "MZ installer"}}, error);
  ASSERT_TRUE(site) << error;

  std::vector<std::string> paths;
  for (const SiteFile& f : site->files) paths.push_back(f.path);
  // The order is by byte value, so capitals come before the underscore and that before small
  // letters, and the extra file is sorted in among the fixture's own.
  EXPECT_EQ(paths, (std::vector<std::string>{"/DARK.bin", "/LIGHT.bin", "/Setup 1.exe", "/_next/static/app.js",
                                             "/_next/static/mod.mjs", "/_next/static/style.css", "/docs/page.html",
                                             "/index.html"}));

  EXPECT_EQ(site->script_hashes, (std::vector<std::string>{independent_hash("console.log(\"app\")\n"),
                                                           independent_hash("export const m = 1;\n")}));
  // Checked before the lookups because operator[] on the map adds an empty entry for a path that
  // is missing.
  ASSERT_EQ(site->pages.size(), 2u);
  EXPECT_EQ(site->pages["/docs/page.html"], std::vector<std::string>{independent_hash("self.only=1")});
  EXPECT_EQ(site->pages["/index.html"],
            (std::vector<std::string>{independent_hash("self.a=1"), independent_hash("self.b=\"</scr\"+\"ipt>\""),
                                      independent_hash("{\"c\":3}"), independent_hash("\nself.d = 4;\n")}));
}

TEST(Bundlegen, RefusesAnExtraFileThatShadowsASiteFile) {
  std::string error;
  EXPECT_FALSE(read_site(fixture, {{"/index.html", "x"}}, error));
  EXPECT_EQ(error, "two files for /index.html");
  EXPECT_FALSE(read_site(fixture / "missing", {}, error));
}

}  // namespace
}  // namespace nakhlora::bundlegen
