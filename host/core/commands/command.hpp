// The host's commands as one table: each row names a command, the permission sets that grant
// it, and how it is carried out. The allow-list is built from the permissions and the bridge
// dispatches through the handlers, so the two cannot disagree. Each command family has a module
// of its own (window.cpp, link.cpp, ...) that holds its rows and its rules.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/call.hpp"
#include "core/commands/event_registry.hpp"
#include "core/history_service.hpp"
#include "core/host_services.hpp"
#include "core/model_service.hpp"
#include "core/system_text.hpp"

namespace nakhlora::commands {

// What commands work with, for as long as the bridge lives.
struct Context {
  HostServices& host;
  std::string product_name;
  std::string version;
  std::string identifier;
  std::unique_ptr<TextPattern> open_pattern;  // for link.open; empty: the pattern did not compile
  EventRegistry events;
  ModelService* model;  // none: this program has no connected mode
  HistoryService* history;  // none: this program keeps no history
};

// Carries out one call and answers it, now or later.
using Handler = std::function<void(Context&, Call&)>;

struct Command {
  std::string_view name;                      // family.operation
  std::vector<std::string_view> permissions;  // the permission sets that grant it ("window:default")
  Handler handler;                            // none: allowed, but this host does not carry it out
};

struct CommandGroup {
  std::string_view family;  // the part of each name before the dot
  std::vector<Command> commands;
};

// A family the allow-list grants through `permission` but this host does not carry out.
inline CommandGroup allowed_only(std::string_view family, std::string_view permission,
                                 std::initializer_list<std::string_view> names) {
  CommandGroup group{family, {}};
  for (std::string_view name : names) group.commands.push_back({name, {permission}, nullptr});
  return group;
}

// Every family's rows, one module each.
CommandGroup window_commands();
CommandGroup webview_commands();
CommandGroup app_commands();
CommandGroup event_commands();
CommandGroup notification_commands();
CommandGroup link_commands();
CommandGroup menu_commands();
CommandGroup tray_commands();
CommandGroup image_commands();
CommandGroup path_commands();
CommandGroup resources_commands();
CommandGroup model_commands();
CommandGroup history_commands();

// The whole table, built once.
std::span<const CommandGroup> command_table();
// The row of `name`, or nothing when no family has it.
const Command* find_command(std::string_view name);

}  // namespace nakhlora::commands
