// What the program needs from a window system: a host that serves the bundle to a web view in
// the main window and runs the event loop. One implementation per platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.hpp"

namespace nakhlora {

enum class Plugin { notification, link_opener };

// The host under construction: the plugins it will carry, in registration order.
class HostBuilder {
 public:
  HostBuilder& plugin(Plugin p) {
    plugins_.push_back(p);
    return *this;
  }
  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  std::vector<Plugin> plugins_;
};

struct RunOptions {
  // Lets a WebDriver session take over the main web view (test builds only).
  bool automation = false;
};

// Registers the app protocol, installs the page scripts, opens the main window and runs the
// event loop until the last window closes. Returns the reason when the host cannot start.
std::optional<std::string> run_host(const HostBuilder& builder, const AppContext& context, const RunOptions& options = {});

}  // namespace nakhlora
