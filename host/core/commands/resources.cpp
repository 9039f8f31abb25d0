// resources.*: releasing a native object a page holds by number. Nothing this host answers hands
// a page a native object, so no number names one.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

namespace {

void close(Context&, Call& call) {
  auto rid = call.need_id("rid");
  if (!rid) return;
  call.reject("resource id " + std::to_string(*rid) + " is not held by this page");
}

}  // namespace

CommandGroup resources_commands() {
  return {"resources", {{"resources.close", {"resources:default"}, close}}};
}

}  // namespace nakhlora::commands
