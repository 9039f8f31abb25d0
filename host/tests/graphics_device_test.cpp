#include "platform/glib/graphics_device.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nakhlora {
namespace {

namespace fs = std::filesystem;

struct DeviceCase {
  const char* name;
  std::vector<std::string> entries;  // paths below the device folder; a trailing '/' makes a folder
  bool expected;
};

class GraphicsDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(GraphicsDeviceTest, FindsTheDevicesGlCanDrawWith) {
  const fs::path root = fs::temp_directory_path() / ("nakhlora-dev-" + std::string(GetParam().name));
  // Clears what an interrupted earlier run may have left, since the folder name is the same each
  // time.
  fs::remove_all(root);
  fs::create_directories(root);
  for (const std::string& entry : GetParam().entries) {
    const fs::path path = root / entry;
    if (entry.ends_with('/')) {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      // An ordinary file with one byte is enough for the expected result, so no real device node
      // is needed.
      std::ofstream(path).put('\n');
    }
  }
  EXPECT_EQ(has_graphics_device(root.string()), GetParam().expected);
  fs::remove_all(root);
}

// The case name becomes part of the test name, where googletest takes only letters, digits and
// underscores, and it has to be unique. It also names the folder, which keeps the cases apart.
INSTANTIATE_TEST_SUITE_P(
    Devices, GraphicsDeviceTest,
    ::testing::Values(DeviceCase{"none", {"null", "tty0"}, false},
                      DeviceCase{"empty_dri", {"dri/"}, false},
                      DeviceCase{"dri_other", {"dri/by-path/"}, false},
                      DeviceCase{"render_node", {"dri/renderD128"}, true},
                      DeviceCase{"card_only", {"dri/card0"}, true},
                      DeviceCase{"nvidia", {"nvidiactl", "nvidia0"}, true}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST(GraphicsDevice, AMissingDeviceFolderHasNone) {
  EXPECT_FALSE(has_graphics_device("/nonexistent/devices"));
}

}  // namespace
}  // namespace nakhlora
