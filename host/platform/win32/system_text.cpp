// The core's address and pattern reading on Windows: RFC 3986's syntax, the system's IDN
// conversion (IdnToAscii) for international host names, and the standard library's regular
// expressions over UTF-16, whose word characters are the system's Unicode ones.
#include "core/system_text.hpp"

#include <windows.h>

#include <array>
#include <cstdint>
#include <regex>

#include "core/percent.hpp"
#include "core/text.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first character must be a letter; digits, '+', '-' and '.' may only follow it, so "a1"
// passes and "1a" does not.
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_alpha(scheme.front())) return false;
  for (char c : scheme) {
    if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A dotted quad as inet_pton reads it: four decimal numbers to 255, no leading zeros.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t n = 0; n < 4; ++n) {
    // The fourth part takes all that is left, so surplus text fails there: "1.2.3.4.5" leaves
    // "4.5" for the last round, where the dot is no digit.
    const std::size_t end = n < 3 ? text.find('.') : text.size();
    // At most three characters a part, so `value` cannot pass 999 before its range is checked.
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    const std::string_view part = text.substr(0, end);
    if (part.size() > 1 && part.front() == '0') return std::nullopt;
    int value = 0;
    for (char c : part) {
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    bytes[n] = static_cast<std::uint8_t>(value);
    text.remove_prefix(n < 3 ? end + 1 : end);
  }
  return bytes;
}

// An IPv6 address in its text forms (RFC 4291 2.2): hexadecimal groups, one "::", a dotted quad
// at the end.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
  // Groups before the "::" collect in `head`, those after it in `tail`, because the place of the
  // later ones is known only when all have been counted.
  std::array<std::uint16_t, 8> head{}, tail{};
  std::size_t heads = 0, tails = 0;
  bool gap = false;
  // A leading "::" is taken here, as the loop expects a group at the start of each round. "::"
  // alone leaves no text and gives eight zero groups.
  if (text.starts_with("::")) {
    gap = true;
    text.remove_prefix(2);
  }
  while (!text.empty()) {
    auto& groups = gap ? tail : head;
    std::size_t& count = gap ? tails : heads;
    const std::size_t end = text.find(':');
    const std::string_view group = text.substr(0, end);
    if (end == std::string_view::npos && group.find('.') != std::string_view::npos) {
      const auto quad = parse_ipv4(group);
      if (!quad || heads + tails + 2 > 8) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>((*quad)[0] << 8 | (*quad)[1]);
      groups[count++] = static_cast<std::uint16_t>((*quad)[2] << 8 | (*quad)[3]);
      break;
    }
    // The count is checked before storing, which keeps the index inside the arrays. An empty group
    // means a stray colon, as in ":1" or "1:::2".
    if (group.empty() || group.size() > 4 || heads + tails == 8) return std::nullopt;
    unsigned value = 0;
    for (char c : group) {
      const int digit = hex_digit_value(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    // The group's own colon is gone, so another one here completes a "::". A second gap is
    // refused, since the zeros could then be split between the two in several ways. "1::" is
    // accepted: the gap leaves the text empty and the loop ends.
    if (text.starts_with(':')) {
      if (gap) return std::nullopt;
      gap = true;
      text.remove_prefix(1);
    } else if (text.empty()) {
      return std::nullopt;  // a single ':' at the end
    }
  }
  // A gap must stand for at least one zero group, so seven written groups are the most beside it;
  // without a gap there must be exactly eight.
  if (gap ? heads + tails > 7 : heads != 8) return std::nullopt;
  std::array<std::uint16_t, 8> address{};
  for (std::size_t i = 0; i < heads; ++i) address[i] = head[i];
  // The tail is set against the end: "fe80::1:2" has one head and two tails, which go to places 6
  // and 7, and the zeros between are the gap.
  for (std::size_t i = 0; i < tails; ++i) address[8 - tails + i] = tail[i];
  return address;
}

// The host as the address names it: %-escapes decoded, an international name in ASCII form.
std::optional<std::string> host_name(std::string_view typed) {
  auto host = percent_decode(typed);
  if (!host) return std::nullopt;
  // Tested after decoding, so a name whose non-ASCII letters were typed as %-escapes is converted
  // as well.
  const bool ascii = std::all_of(host->begin(), host->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return host;
  const auto wide = utf8_to_wide(*host);
  if (!wide) return std::nullopt;
  const int size = static_cast<int>(wide->size());
  // The first call has no buffer and only asks for the length. As the input's size is given, no
  // closing NUL is counted: "bücher.de" becomes "xn--bcher-kva.de", 16 characters.
  const int length = IdnToAscii(0, wide->data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring converted(static_cast<std::size_t>(length), L'\0');
  if (IdnToAscii(0, wide->data(), size, converted.data(), length) <= 0) return std::nullopt;
  return to_utf8(converted);
}

// The pattern is searched for anywhere in the text; one that must cover the whole text needs its
// own ^ and $. Text that cannot be converted to UTF-16 matches nothing.
class StdPattern final : public TextPattern {
 public:
  explicit StdPattern(std::wregex regex) : regex_(std::move(regex)) {}

  bool matches(std::string_view text) const override {
    const auto wide = utf8_to_wide(text);
    return wide && std::regex_search(*wide, regex_);
  }

 private:
  std::wregex regex_;
};

}  // namespace

std::optional<UriParts> parse_uri(const std::string& text) {
  std::string_view rest = text;
  // The first delimiter must be the scheme's colon. "a/b:c" meets the slash first, so it is a
  // relative address and is refused.
  const std::size_t colon = rest.find_first_of(":/?#");
  if (colon == std::string_view::npos || rest[colon] != ':' || !valid_scheme(rest.substr(0, colon))) return std::nullopt;
  UriParts uri;
  uri.scheme = std::string(rest.substr(0, colon));
  rest.remove_prefix(colon + 1);

  // The fragment is cut off before the query is sought, because a '?' behind the '#' belongs to
  // the fragment: "a:b#c?d" has the fragment "c?d" and no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    uri.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    uri.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // Without "//" no host is set: "about:blank" has only a scheme and a path, and origin_of gives
  // an empty text for it.
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    // Taken off before the port is sought, since in "u:p@h:80" the first colon belongs to the user
    // part.
    if (const auto at = authority.find('@'); at != std::string_view::npos) {
      uri.userinfo = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    std::string_view port;
    // Colons inside the brackets belong to the address, so the port is looked for only behind the
    // closing one. The host is stored without brackets.
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view literal = authority.substr(1, close - 1);
      // An escaped '%' starts a zone. In "fe80::1%25eth0" only "fe80::1" is checked as an address,
      // while the stored host is "fe80::1%eth0".
      const auto zone = literal.find("%25");
      if (!parse_ipv6(literal.substr(0, zone))) return std::nullopt;
      auto host = percent_decode(literal);
      if (!host) return std::nullopt;
      uri.host = std::move(*host);
      const std::string_view after = authority.substr(close + 1);
      if (!after.empty() && !after.starts_with(':')) return std::nullopt;
      if (!after.empty()) port = after.substr(1);
    } else {
      const std::size_t port_colon = authority.find(':');
      auto host = host_name(authority.substr(0, port_colon));
      if (!host) return std::nullopt;
      uri.host = std::move(*host);
      if (port_colon != std::string_view::npos) port = authority.substr(port_colon + 1);
    }
    if (!port.empty()) {
      // Five digits at most keep std::stoi from overflowing; 99999 still reaches the range check
      // below.
      if (port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return std::nullopt;
      const int number = std::stoi(std::string(port));
      if (number > 65535) return std::nullopt;
      uri.port = number;
    }
  }
  // The path stays escaped; only whether its escapes are whole is checked here.
  if (!percent_decode(rest)) return std::nullopt;
  uri.path = std::string(rest);
  return uri;
}

std::string join_uri(const std::string& scheme, const std::string& host, int port, const std::string& path) {
  std::string joined = scheme + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
  if (port != -1) joined += ":" + std::to_string(port);
  return joined + path;
}

// Any 127.x.x.x counts, but of the IPv6 addresses only ::1, in whatever spelling, as the parsed
// groups are compared. Names are not resolved, so "localhost" gives false.
bool is_loopback_address(const std::string& host) {
  if (const auto quad = parse_ipv4(host)) return (*quad)[0] == 127;
  const auto address = parse_ipv6(host);
  return address && *address == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
}

std::unique_ptr<TextPattern> TextPattern::compile(const std::string& pattern) {
  const auto wide = utf8_to_wide(pattern);
  if (!wide) return nullptr;
  try {
    // The breadth-first matcher (a libstdc++ extension): the default one recurses once per character
    // and runs out of stack on addresses of a few thousand characters.
    return std::make_unique<StdPattern>(std::wregex(*wide, std::regex::ECMAScript | std::regex_constants::__polynomial));
  } catch (const std::regex_error&) {
    // A pattern that does not compile gives nullptr, not an exception. Back references end here
    // too, as the breadth-first matcher does not take them.
    return nullptr;
  }
}

}  // namespace nakhlora
