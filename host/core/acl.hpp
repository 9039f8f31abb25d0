// The command allow-list: which pages may invoke which host commands.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nakhlora {

// Who sent a command, as the platform decided it from the window and web view that delivered
// the message (never from anything the message says about itself).
struct CallerInfo {
  std::string window_label;
  std::string webview_label;
  bool local = false;  // the web view's committed address is on the app protocol's origin
};

// What a caller needs for one command. A caller matches when its window label matches one of
// the window patterns or its web-view label one of the web-view patterns (glob patterns, `*`
// and `?`), and its page is local unless remote pages are admitted too.
struct AclEntry {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool remote = false;
};

// A named group of commands granted together.
struct PermissionSet {
  std::string_view name;
  std::span<const std::string_view> commands;
};

enum class AclDecision { allowed, not_allowed, not_found };

class Acl {
 public:
  // Grants every command of every set with the same requirements; a command granted twice
  // keeps one entry whose patterns are the union of both.
  static Acl from_sets(std::span<const PermissionSet> sets, const AclEntry& entry);

  void grant(std::string_view command, const AclEntry& entry);

  // Commands of the host's families without a matching entry are not allowed; names outside
  // the families are not found. An allowed command may still be one the host does not carry out.
  AclDecision check(std::string_view command, const CallerInfo& caller) const;

  const AclEntry* find(std::string_view command) const;
  std::size_t size() const { return entries_.size(); }
  const std::map<std::string, AclEntry, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, AclEntry, std::less<>> entries_;
};

// The command families the host and its two plugins provide ("window", "link", ...), as the
// command table (core/commands) has them.
std::span<const std::string_view> command_families();
// True for "family.operation" with a known family and a non-empty operation.
bool in_command_family(std::string_view command);

// The permission sets this program is built with, read off the command table: each family's
// default set, the notification and link plugins' default sets, and the single grants the title
// bar and notifications need.
std::span<const PermissionSet> app_permission_sets();
// Their union, each entry for window "main", local pages only.
Acl make_app_acl();

// Texts a refused command is rejected with.
std::string not_allowed_message(std::string_view command);
std::string not_found_message(std::string_view command);

}  // namespace nakhlora
