// The bundle files being saved as downloads. Each save decompresses its file whole (the
// installer: megabytes, on a worker), so a second press on a link while the file it names is
// still being written starts no second save of it.
#pragma once

#include <set>
#include <string>

namespace nakhlora {

class BundleSaves {
 public:
  // Whether a save of the file at `path` (its request_path) may start; it then counts as
  // running until end(path).
  bool begin(const std::string& path);
  void end(const std::string& path);

 private:
  std::set<std::string> running_;
};

}  // namespace nakhlora
