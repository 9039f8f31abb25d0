// link.*: opening an address with the desktop's default handler, for addresses of the link
// opening pattern only, and never one that could make another program act for the page.
#include <algorithm>
#include <optional>
#include <string>

#include "core/commands/command.hpp"
#include "core/text.hpp"

namespace nakhlora::commands {

namespace {

// Longer addresses are not portable (HTTP asks clients and servers to handle 8000 octets, no
// more), and the desktop's handlers get them on a command line.
constexpr std::size_t max_link_length = 8000;

// Mail programs attach the files that `attach` or `attachment` parameters of a mailto: address
// name: a page could have one send any of the user's files. Names are compared as mail programs
// read them: percent-decoded, without surrounding blanks, in any case. A name that does not
// decode (a broken escape, or an encoded NUL that ends it early) is read differently by each
// program, so such an address is refused too. Nothing when the address may be opened.
std::optional<std::string> mail_refusal(std::string_view address) {
  constexpr std::string_view mailto = "mailto:";
  if (address.size() < mailto.size() || g_ascii_strncasecmp(address.data(), mailto.data(), mailto.size()) != 0) {
    return std::nullopt;
  }
  auto query = address.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view fields = address.substr(query + 1);
  while (true) {
    auto end = fields.find('&');
    std::string_view field = fields.substr(0, end);
    std::string name(field.substr(0, field.find('=')));
    gchar* decoded = g_uri_unescape_string(name.c_str(), nullptr);
    if (decoded == nullptr) return "a mail address's parameter names must decode";
    name = decoded;
    g_free(decoded);
    gchar* trimmed = g_strstrip(name.data());
    if (g_ascii_strcasecmp(trimmed, "attach") == 0 || g_ascii_strcasecmp(trimmed, "attachment") == 0) {
      return "a mail address may not ask for attachments";
    }
    if (end == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(end + 1);
  }
}

void open(Context& cx, Call& call) {
  auto path = call.need_string("path");
  if (!path) return;
  // Naming the program to open with would let a page run any program.
  if (call.has("with")) return call.reject_arg("with", "opening with a chosen program is not allowed");
  if (has_control_character(*path)) return call.reject_arg("path", "an address has no control characters");
  if (path->size() > max_link_length) {
    return call.reject_arg("path", "an address is at most " + std::to_string(max_link_length) + " bytes long");
  }
  if (!cx.open_pattern || !g_regex_match_full(cx.open_pattern.get(), path->data(),
                                              static_cast<gssize>(path->size()), 0,
                                              static_cast<GRegexMatchFlags>(0), nullptr, nullptr)) {
    return call.reject("not allowed to open `" + *path + "`: it does not match the link opening pattern");
  }
  if (auto refusal = mail_refusal(*path)) return call.reject("not allowed to open `" + *path + "`: " + *refusal);
  auto done = call.take();
  cx.host.open_uri(*path, [done](HostError error) { done(from_host_error(error)); });
}

}  // namespace

CommandGroup link_commands() {
  return {"link", {{"link.open", {"link:default"}, open}}};
}

}  // namespace nakhlora::commands
