// tray.*: a notification-area icon built from the page. Allowed, but this host builds no tray
// icons for pages: each is answered as not found.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

CommandGroup tray_commands() {
  return allowed_only(
      "tray", "tray:default",
      {"tray.getById", "tray.new", "tray.removeById", "tray.setIcon", "tray.setIconAsTemplate", "tray.setMenu",
       "tray.setShowMenuOnLeftClick", "tray.setTempDirPath", "tray.setTitle", "tray.setTooltip", "tray.setVisible"});
}

}  // namespace nakhlora::commands
