// Downloads of the web view (the installer link, the export file) land in the user's download
// folder (the home folder when the desktop names none) under their suggested name, as
// "name (1).ext", "name (2).ext", ... rather than over an existing file.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "core/protocol.hpp"

namespace nakhlora::gtk {

// Handles every download of `context`. WebKit fetches downloads in its network process, which
// cannot reach the app protocol: those the host answers from `protocol` itself, which must
// outlive the context.
void save_downloads(WebKitWebContext* context, const AppProtocol& protocol);

struct ReservedFile {
  int fd;  // open for writing
  std::string path;
};

// Creates the first of "name", "name (1).ext", ... in `folder` that does not exist yet, so that
// nothing else can take it meanwhile. Only the last component of `suggested` counts. Nothing
// when the folder cannot be written.
std::optional<ReservedFile> reserve_download_file(const std::string& folder, const std::string& suggested);

}  // namespace nakhlora::gtk
