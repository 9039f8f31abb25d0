// The Windows program's own bundle, made by the build machine's bundlegen (and its Brotli), read
// back on Windows by the core as the program reads it: every file decodes to exactly the bytes it
// was made from, and the app protocol answers it on the Windows app origin.
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/context.hpp"
#include "core/protocol.hpp"
#include "platform/win32/origin.hpp"

namespace nakhlora {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generated tables are built by one large function: on a thread with the program's stack.
GeneratedTables program_tables() {
  std::optional<GeneratedTables> tables;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  pthread_create(
      &thread, &attributes,
      [](void* out) -> void* {
        static_cast<std::optional<GeneratedTables>*>(out)->emplace(generated::tables());
        return nullptr;
      },
      &tables);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return *tables;
}

TEST(ProgramBundle, EveryFileDecodesToItsSourceAndIsAnsweredOnTheAppOrigin) {
  const Bundle bundle(program_tables().bundle);
  const AppProtocol protocol(bundle, make_config().csp, std::string(win32::app_origin));
  const fs::path site = NAKHLORA_WEB_OUT;
  ASSERT_GT(bundle.files().size(), 10u);
  std::size_t compared = 0;
  for (const BundleFile& file : bundle.files()) {
    const auto blob = bundle.read(file.path);
    ASSERT_TRUE(blob) << file.path << " does not decode";
    const fs::path source = site / std::string(file.path.substr(1));
    if (fs::exists(source)) {
      EXPECT_EQ(blob->text(), file_text(source)) << file.path;
      ++compared;
    } else {
      EXPECT_EQ(blob->text(), file_text(NAKHLORA_INSTALLER)) << file.path << " is neither a page file nor the installer";
    }
  }
  EXPECT_GE(compared + 1, bundle.files().size());

  const std::string origin(win32::app_origin);
  const Response page = protocol.answer({origin + "/auth", origin});
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.header("Content-Type").starts_with("text/html")) << page.header("Content-Type");
  EXPECT_NE(page.header("Content-Security-Policy").find("script-src"), std::string_view::npos);
  EXPECT_EQ(page.header("Access-Control-Allow-Origin"), origin);
  EXPECT_EQ(page.body.text(), file_text(site / "auth.html"));
}

}  // namespace
}  // namespace nakhlora
