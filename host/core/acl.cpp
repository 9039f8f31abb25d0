/*
 * Decides whether a page may invoke a command, judging by the labels of the window and web view
 * that sent it. Grants are merged into one entry per command name; a check first tests the
 * command's family, then looks up its entry and compares locality and labels. Families and
 * permission sets are derived from the command table once, on first use, and the spans handed out
 * stay valid because those statics are not changed afterwards.
 */
#include "core/acl.hpp"

#include <algorithm>

#include "core/commands/command.hpp"

namespace nakhlora {
namespace {

// The length of the UTF-8 character at `at`; a stray byte counts as one.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off at the end of the text counts only the bytes that are left, so an index
  // moved by this length never passes text.size().
  return std::min(length, text.size() - at);
}

// `*` stands for any run of characters, `?` for one character; everything else for itself.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  // Only the latest `*` is retried. With "a*c" on "abcc", the star first takes nothing, then "b";
  // `c` matches too early, so the star takes "bc" and the last `c` ends the match.
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += character_length(text, t);
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last `*` takes one more character, and matching goes on after it.
      p = star + 1;
      // Stepping by whole characters keeps a following `?` from starting inside a multi-byte one.
      resume += character_length(text, resume);
      t = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may stand for nothing, so "main*" matches "main"; any other leftover pattern
  // fails.
  return p == pattern.size();
}

// An empty list matches nothing, not even an empty label.
bool glob_matches(const std::vector<std::string>& patterns, const std::string& text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, text); });
}

void add_missing(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const auto& item : from) {
    if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
  }
}

}  // namespace

Acl Acl::from_sets(std::span<const PermissionSet> sets, const AclEntry& entry) {
  Acl acl;
  for (const auto& set : sets) {
    for (auto command : set.commands) acl.grant(command, entry);
  }
  return acl;
}

void Acl::grant(std::string_view command, const AclEntry& entry) {
  // The map's transparent comparison looks up the view directly; a string is built only for a new
  // entry.
  auto it = entries_.find(command);
  if (it == entries_.end()) {
    entries_.emplace(std::string(command), entry);
    return;
  }
  add_missing(it->second.windows, entry.windows);
  add_missing(it->second.webviews, entry.webviews);
  // Merging only widens an entry, and `remote` holds for the entry as a whole, not just for the
  // patterns it was granted with.
  it->second.remote = it->second.remote || entry.remote;
}

const AclEntry* Acl::find(std::string_view command) const {
  auto it = entries_.find(command);
  return it == entries_.end() ? nullptr : &it->second;
}

AclDecision Acl::check(std::string_view command, const CallerInfo& caller) const {
  // The family test comes first, so an unknown operation of a known family is not_allowed, and
  // only names outside the families are not_found.
  if (!in_command_family(command)) return AclDecision::not_found;
  const AclEntry* entry = find(command);
  if (entry == nullptr) return AclDecision::not_allowed;
  if (!caller.local && !entry->remote) return AclDecision::not_allowed;
  // Labels with an embedded NUL would be cut short by the C matcher; they match nothing.
  if (caller.window_label.find('\0') != std::string::npos ||
      caller.webview_label.find('\0') != std::string::npos) {
    return AclDecision::not_allowed;
  }
  // Either label is enough.
  if (glob_matches(entry->windows, caller.window_label) ||
      glob_matches(entry->webviews, caller.webview_label)) {
    return AclDecision::allowed;
  }
  return AclDecision::not_allowed;
}

std::span<const std::string_view> command_families() {
  static const std::vector<std::string_view> families = [] {
    std::vector<std::string_view> names;
    for (const auto& group : commands::command_table()) names.push_back(group.family);
    return names;
  }();
  return families;
}

bool in_command_family(std::string_view command) {
  auto dot = command.find('.');
  // Both "window" and "window." fail here. The family ends at the first dot, so "window.a.b" is
  // looked up as "window".
  if (dot == std::string_view::npos || dot + 1 == command.size()) return false;
  auto family = command.substr(0, dot);
  auto families = command_families();
  return std::find(families.begin(), families.end(), family) != families.end();
}

// Read off the command table: each set holds the commands whose rows name it.
std::span<const PermissionSet> app_permission_sets() {
  struct Built {
    std::map<std::string_view, std::vector<std::string_view>> commands;  // by set name
    std::vector<PermissionSet> sets;
  };
  static const Built built = [] {
    Built b;
    for (const auto& group : commands::command_table()) {
      for (const auto& command : group.commands) {
        for (auto set : command.permissions) b.commands[set].push_back(command.name);
      }
    }
    // The sets hold spans into the vectors of `commands`, so they are built only after the last
    // push_back, which could have moved the elements. Moving the map keeps its nodes, so the spans
    // survive the return.
    for (const auto& [name, members] : b.commands) b.sets.push_back({name, members});
    return b;
  }();
  return built.sets;
}

Acl make_app_acl() {
  // With no web-view patterns, only the window label can match, and "main" has no wildcard, so it
  // must be equal.
  return Acl::from_sets(app_permission_sets(), AclEntry{.windows = {"main"}, .webviews = {}, .remote = false});
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_message(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace nakhlora
