// The app protocol: how a request address is resolved against the bundle and answered.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bundle.hpp"

namespace nakhlora {

struct Request {
  std::string_view uri;               // the full address asked for
  std::string_view requester_origin;  // origin of the page that asked
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
  Blob body;

  std::string_view header(std::string_view name) const;
};

// Steps that turn an address into the bundle-relative path the lookups start from: query and
// fragment cut, origin stripped, one trailing slash dropped, percent-decoded (bad UTF-8 becomes
// U+FFFD), one leading slash dropped; an empty path is "index.html".
std::string request_path(std::string_view uri, std::string_view app_origin);

// The first existing key of "/p", "/p.html", "/p/index.html": the file `path` names, if any.
const BundleFile* find_named(const Bundle& bundle, std::string_view path);
// The same, falling back to "/index.html".
const BundleFile* resolve(const Bundle& bundle, std::string_view path);

class AppProtocol {
 public:
  // `policy` empty means no policy is sent. Each page's completed policy is worked out here,
  // once, since the bundle and its hashes never change.
  AppProtocol(Bundle bundle, const std::string& policy, std::string app_origin);

  // Stateless and safe to call from any number of threads at once.
  Response answer(const Request& request) const;

  // Whether `uri` names a file of the bundle, before the fallback to the chat page.
  bool names_file(std::string_view uri) const;

  const std::string& origin() const { return origin_; }

 private:
  Bundle bundle_;  // a view of constant tables: cheap to copy, and this object then stands alone
  std::map<std::string_view, std::string> page_policies_;  // by HTML page key
  std::string origin_;
};

}  // namespace nakhlora
