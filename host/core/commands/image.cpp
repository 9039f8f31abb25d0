// image.*: native images for menus and tray icons. Allowed, but this host makes no native images
// for pages: each is answered as not found.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

CommandGroup image_commands() {
  CommandGroup group{"image", {}};
  for (std::string_view name : {"image.fromBytes", "image.fromPath", "image.new", "image.rgba", "image.size"}) {
    group.commands.push_back({name, {"image:default"}, nullptr});
  }
  return group;
}

}  // namespace nakhlora::commands
