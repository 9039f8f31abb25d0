#include "core/model_server_url.hpp"

#include <algorithm>

#include "core/system_text.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

// Far above any real server's address, and short enough to show in the settings.
constexpr std::size_t max_url_length = 2048;

bool has_bad_character(std::string_view text) {
  if (!is_valid_utf8(text)) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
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
  // The path's own %-escapes stay as they are, so that the base is the address typed.
  const auto uri = parse_uri(std::string(trimmed));
  if (!uri) return BaseUrlError::not_a_url;
  const std::string scheme = ascii_lower(uri->scheme);
  if (scheme != "http" && scheme != "https") return BaseUrlError::bad_scheme;
  // Empty parts count too: "http://@host" and "host/?" are typos at best.
  if (uri->userinfo) return BaseUrlError::has_userinfo;
  if (uri->query) return BaseUrlError::has_query;
  if (uri->fragment) return BaseUrlError::has_fragment;
  if (!uri->host || uri->host->empty()) return BaseUrlError::no_host;
  // The host comes with its %-escapes decoded: a host typed with escapes (a zone index, or a
  // character a host cannot hold) is refused as typed.
  const std::string_view authority = trimmed.substr(scheme_end + 3);
  if (authority.substr(0, authority.find_first_of("/?#")).find('%') != std::string_view::npos) return BaseUrlError::bad_host;
  if (uri->port == 0) return BaseUrlError::bad_port;

  std::string_view path = uri->path;
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::string base_path = path.empty() ? std::string("/v1") : std::string(path);
  std::string result = join_uri(scheme, ascii_lower(*uri->host), uri->port, base_path);
  // Non-ASCII host names come back in their ASCII form, which can be longer than what was typed.
  if (result.size() > max_url_length) return BaseUrlError::too_long;
  return result;
}

std::string chat_completions_url(std::string_view base_url) { return std::string(base_url) + "/chat/completions"; }

std::string models_url(std::string_view base_url) { return std::string(base_url) + "/models"; }

bool is_loopback_url(std::string_view base_url) {
  const auto uri = parse_uri(std::string(base_url));
  if (!uri || !uri->host) return false;
  const std::string host = ascii_lower(*uri->host);
  if (host == "localhost" || host == "localhost.") return true;
  return is_loopback_address(host);
}

}  // namespace nakhlora
