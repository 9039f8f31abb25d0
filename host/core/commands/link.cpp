// link.*: opening an address with the desktop's default handler, for addresses of the link
// opening pattern only, and never one that could make another program act for the page.
#include <algorithm>
#include <optional>
#include <string>

#include "core/commands/command.hpp"
#include "core/percent.hpp"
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
  if (!ascii_equal_nocase(address.substr(0, mailto.size()), mailto)) {
    return std::nullopt;
  }
  auto query = address.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view fields = address.substr(query + 1);
  while (true) {
    auto end = fields.find('&');
    std::string_view field = fields.substr(0, end);
    const auto decoded = percent_decode(field.substr(0, field.find('=')));
    if (!decoded || decoded->find('\0') != std::string::npos) return "a mail address's parameter names must decode";
    const std::string_view name = trim_space(*decoded);
    if (ascii_equal_nocase(name, "attach") || ascii_equal_nocase(name, "attachment")) {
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
  if (!cx.open_pattern || !cx.open_pattern->matches(*path)) {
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
