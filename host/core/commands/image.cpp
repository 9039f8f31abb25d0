// image.*: native images for menus and tray icons. Allowed, but this host makes no native images
// for pages: each is answered as not found.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

CommandGroup image_commands() {
  return allowed_only("image", "image:default",
                      {"image.fromBytes", "image.fromPath", "image.new", "image.rgba", "image.size"});
}

}  // namespace nakhlora::commands
