#include "platform/win32/origin.hpp"

#include "core/system_text.hpp"
#include "core/text.hpp"

namespace nakhlora::win32 {

std::string origin_of(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob)) uri.remove_prefix(blob.size());
  const auto parts = parse_uri(std::string(uri));
  if (!parts || !parts->host || parts->host->empty()) return {};
  std::string origin = ascii_lower(parts->scheme) + "://" + ascii_lower(*parts->host);
  if (parts->port != -1) origin += ":" + std::to_string(parts->port);
  return origin;
}

}  // namespace nakhlora::win32
