// The connection settings file, connection.json in the program's folder under the user's
// configuration folder. Written only when the user connects, so that a program never connected
// leaves nothing behind.
#pragma once

#include <optional>
#include <string>

#include "core/connection_settings.hpp"
#include "core/host_services.hpp"

namespace nakhlora {

class ConnectionStore {
 public:
  // `folder` holds the file; made when first written.
  explicit ConnectionStore(std::string folder);

  // $XDG_CONFIG_HOME/nakhlora-ai
  static std::string default_folder();

  // Nothing when there is no file, or one that does not read back (left in place: the user may
  // want to look at it).
  std::optional<ConnectionSettings> load() const;

  // Replaces the file whole, readable by the user only.
  HostError save(const ConnectionSettings& settings) const;

  // Removes the file; no file is no error.
  HostError remove() const;

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace nakhlora
