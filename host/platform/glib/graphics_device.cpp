/*
 * Looks for device nodes by name alone, opening none of them: first in the dri folder, then in the
 * device folder itself.
 */
#include "platform/glib/graphics_device.hpp"

#include <glib.h>

#include <string_view>

namespace nakhlora {

namespace {

bool folder_has_entry(const std::string& folder, bool (*matches)(std::string_view)) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  // A folder that cannot be opened has no entries, so a missing dri folder just leads on to the
  // second check.
  if (dir == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (matches(name)) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

}  // namespace

bool has_graphics_device(const std::string& devices) {
  return folder_has_entry(devices + "/dri",
                          [](std::string_view name) { return name.starts_with("card") || name.starts_with("renderD"); }) ||
         folder_has_entry(devices, [](std::string_view name) { return name == "nvidiactl" || name == "nvidia0"; });
}

}  // namespace nakhlora
