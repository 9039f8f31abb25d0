// The application context: everything the run step needs, built once at start-up.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/bundle.hpp"
#include "core/config.hpp"

namespace nakhlora {

inline constexpr int window_icon_size = 32;  // square, RGBA, rows from the top

struct PackageInfo {
  std::string_view name;
  std::string_view version;
};

struct AppContext {
  AppConfig config;
  Bundle bundle;
  std::span<const std::uint8_t> window_icon;  // window_icon_size² RGBA pixels
  PackageInfo package;
};

// The constant tables the build generates: the files, the hashes and the window icon.
struct GeneratedTables {
  BundleTables bundle;
  std::span<const std::uint8_t> window_icon;
};

AppContext make_context(const GeneratedTables& tables);

namespace generated {
// Defined by the tables bundlegen writes for this build.
GeneratedTables tables();
}  // namespace generated

}  // namespace nakhlora
