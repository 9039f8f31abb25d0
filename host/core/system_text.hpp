// What the core reads with the system's own libraries rather than with tables of its own:
// addresses (whose international host names need the system's Unicode tables), IP addresses and
// regular expressions. Each platform carries it out in one file (platform/glib/system_text.cpp,
// platform/win32/system_text.cpp), and the core's tests run against each.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nakhlora {

// An absolute address cut into its parts.
struct UriParts {
  std::string scheme;                   // as typed
  std::optional<std::string> userinfo;  // present, even empty, when the authority has an '@'
  std::optional<std::string> host;      // %-escapes decoded, international names in their ASCII form
  int port = -1;                        // -1: none given
  std::string path;                     // its %-escapes as typed
  std::optional<std::string> query;     // present, even empty, after a '?'
  std::optional<std::string> fragment;  // present, even empty, after a '#'
};

// Nothing when `text` is not an absolute address: no scheme, a malformed %-escape, a port past
// 65535, a host that has no ASCII form.
std::optional<UriParts> parse_uri(const std::string& text);

// "scheme://host:port/path", the host in brackets when it is an IPv6 address; no port when -1.
std::string join_uri(const std::string& scheme, const std::string& host, int port, const std::string& path);

// Whether `host` is an IPv4 or IPv6 address (without brackets) of the loopback interface.
bool is_loopback_address(const std::string& host);

// A compiled regular expression (Perl syntax). Letters and word characters are Unicode's.
class TextPattern {
 public:
  // Nothing when `pattern` does not compile.
  static std::unique_ptr<TextPattern> compile(const std::string& pattern);
  virtual ~TextPattern() = default;
  // Whether the pattern matches somewhere in `text` (UTF-8).
  virtual bool matches(std::string_view text) const = 0;
};

}  // namespace nakhlora
