// app.*: the product's name, version and identifier, and the host's own version and installation
// kind. Application-event listeners are allowed but this host has no such events.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

constexpr std::string_view app_default = "app:default";

Handler answer(std::string Context::*field) {
  return [field](Context& cx, Call& call) { call.resolve(cx.*field); };
}

void bundle_type(Context& cx, Call& call) {
  auto type = cx.host.bundle_type();
  call.resolve(type ? json(*type) : json(nullptr));
}

}  // namespace

CommandGroup app_commands() {
  return {"app",
          {
              {"app.name", {app_default}, answer(&Context::product_name)},
              {"app.version", {app_default}, answer(&Context::version)},
              {"app.identifier", {app_default}, answer(&Context::identifier)},
              {"app.hostVersion", {app_default}, [](Context& cx, Call& call) { call.resolve(cx.host.host_version()); }},
              {"app.bundleType", {app_default}, bundle_type},
              {"app.registerListener", {app_default}, nullptr},
              {"app.removeListener", {app_default}, nullptr},
          }};
}

}  // namespace nakhlora::commands
