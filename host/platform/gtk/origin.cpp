/*
 * Reduces an address to the scheme, host and optional port that the host compares, and gives an
 * empty string when there is no host.
 */
#include "platform/gtk/origin.hpp"

#include <glib.h>

#include <string_view>

namespace nakhlora::gtk {

std::string origin_of(const char* uri) {
  if (uri == nullptr) return {};
  constexpr std::string_view blob = "blob:";
  if (std::string_view(uri).starts_with(blob)) uri += blob.size();
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  const char* host = g_uri_get_host(parsed);
  std::string origin;
  if (host != nullptr && *host != '\0') {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return origin;
}

}  // namespace nakhlora::gtk
