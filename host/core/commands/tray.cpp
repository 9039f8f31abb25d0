// tray.*: a notification-area icon built from the page. Allowed, but this host builds no tray
// icons for pages: each is answered as not found.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

CommandGroup tray_commands() {
  CommandGroup group{"tray", {}};
  for (std::string_view name :
       {"tray.getById", "tray.new", "tray.removeById", "tray.setIcon", "tray.setIconAsTemplate", "tray.setMenu",
        "tray.setShowMenuOnLeftClick", "tray.setTempDirPath", "tray.setTitle", "tray.setTooltip",
        "tray.setVisible"}) {
    group.commands.push_back({name, {"tray:default"}, nullptr});
  }
  return group;
}

}  // namespace nakhlora::commands
