#include "core/model_server_url.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include "core/text.hpp"

namespace nakhlora {

namespace {

// Far above any real server's address, and short enough to show in the settings.
constexpr std::size_t max_url_length = 2048;

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

// ENCODED keeps the path's own %-escapes as they are, so that the base is the address typed.
UriPtr parse(const std::string& text) {
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

bool has_bad_character(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

std::string lower_ascii(const char* text) {
  std::string lower(text);
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower;
}

}  // namespace

std::string_view base_url_error_code(BaseUrlError error) {
  switch (error) {
    case BaseUrlError::empty: return "empty";
    case BaseUrlError::too_long: return "too_long";
    case BaseUrlError::bad_character: return "bad_character";
    case BaseUrlError::not_a_url: return "not_a_url";
    case BaseUrlError::no_scheme: return "no_scheme";
    case BaseUrlError::bad_scheme: return "bad_scheme";
    case BaseUrlError::no_host: return "no_host";
    case BaseUrlError::bad_host: return "bad_host";
    case BaseUrlError::bad_port: return "bad_port";
    case BaseUrlError::has_userinfo: return "has_userinfo";
    case BaseUrlError::has_query: return "has_query";
    case BaseUrlError::has_fragment: return "has_fragment";
  }
  return "not_a_url";
}

std::variant<std::string, BaseUrlError> normalise_base_url(std::string_view text) {
  if (text.size() > max_url_length * 2) return BaseUrlError::too_long;  // before trimming a huge paste
  const std::string_view trimmed = trim_space(text);
  if (trimmed.empty()) return BaseUrlError::empty;
  if (trimmed.size() > max_url_length) return BaseUrlError::too_long;
  if (has_bad_character(trimmed)) return BaseUrlError::bad_character;

  const std::size_t scheme_end = trimmed.find("://");
  if (scheme_end == std::string_view::npos) return BaseUrlError::no_scheme;
  const UriPtr uri = parse(std::string(trimmed));
  if (!uri) return BaseUrlError::not_a_url;
  const std::string scheme = lower_ascii(g_uri_get_scheme(uri.get()));
  if (scheme != "http" && scheme != "https") return BaseUrlError::bad_scheme;
  // Empty parts count too: "http://@host" and "host/?" are typos at best.
  if (g_uri_get_userinfo(uri.get()) != nullptr) return BaseUrlError::has_userinfo;
  if (g_uri_get_query(uri.get()) != nullptr) return BaseUrlError::has_query;
  if (g_uri_get_fragment(uri.get()) != nullptr) return BaseUrlError::has_fragment;
  const char* host = g_uri_get_host(uri.get());
  if (host == nullptr || *host == '\0') return BaseUrlError::no_host;
  // GLib decodes %-escapes in the host even when asked to keep them: a host typed with escapes
  // (a zone index, or a character a host cannot hold) is refused as typed.
  const std::string_view authority = trimmed.substr(scheme_end + 3);
  if (authority.substr(0, authority.find_first_of("/?#")).find('%') != std::string_view::npos) return BaseUrlError::bad_host;
  if (g_uri_get_port(uri.get()) == 0) return BaseUrlError::bad_port;

  std::string_view path = g_uri_get_path(uri.get());
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::string base_path = path.empty() ? std::string("/v1") : std::string(path);
  gchar* joined = g_uri_join(G_URI_FLAGS_ENCODED, scheme.c_str(), nullptr, lower_ascii(host).c_str(),
                             g_uri_get_port(uri.get()), base_path.c_str(), nullptr, nullptr);
  std::string result(joined);
  g_free(joined);
  // Non-ASCII host names come back in their ASCII form, which can be longer than what was typed.
  if (result.size() > max_url_length) return BaseUrlError::too_long;
  return result;
}

std::string chat_completions_url(std::string_view base_url) { return std::string(base_url) + "/chat/completions"; }

std::string models_url(std::string_view base_url) { return std::string(base_url) + "/models"; }

bool is_loopback_url(std::string_view base_url) {
  const UriPtr uri = parse(std::string(base_url));
  if (!uri || g_uri_get_host(uri.get()) == nullptr) return false;
  const std::string host = lower_ascii(g_uri_get_host(uri.get()));
  if (host == "localhost" || host == "localhost.") return true;
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (address == nullptr) return false;
  const bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

}  // namespace nakhlora
