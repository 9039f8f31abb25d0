// menu.*: native menus built from the page. Allowed, but this host builds no native menus for
// pages: each is answered as not found.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

CommandGroup menu_commands() {
  return allowed_only("menu", "menu:default",
                      {"menu.append",
                       "menu.createDefault",
                       "menu.get",
                       "menu.insert",
                       "menu.isChecked",
                       "menu.isEnabled",
                       "menu.items",
                       "menu.new",
                       "menu.popup",
                       "menu.prepend",
                       "menu.remove",
                       "menu.removeAt",
                       "menu.setAccelerator",
                       "menu.setAsAppMenu",
                       "menu.setAsHelpMenuForNsapp",
                       "menu.setAsWindowMenu",
                       "menu.setAsWindowsMenuForNsapp",
                       "menu.setChecked",
                       "menu.setEnabled",
                       "menu.setIcon",
                       "menu.setText",
                       "menu.text"});
}

}  // namespace nakhlora::commands
