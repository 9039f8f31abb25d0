/*
 * Gathers the command groups into one table and finds a command in it by name. Both are built
 * once, on first use, and the index points into the table.
 */
#include <map>

#include "core/commands/command.hpp"

namespace nakhlora::commands {

std::span<const CommandGroup> command_table() {
  static const std::vector<CommandGroup> table{
      window_commands(), webview_commands(), app_commands(),   event_commands(), notification_commands(),
      link_commands(),   menu_commands(),    tray_commands(), image_commands(), path_commands(),
      resources_commands(), model_commands(), history_commands(),
  };
  return table;
}

const Command* find_command(std::string_view name) {
  static const std::map<std::string_view, const Command*, std::less<>> by_name = [] {
    std::map<std::string_view, const Command*, std::less<>> rows;
    for (const auto& group : command_table()) {
      // Keys and pointers refer to the static table, which must not change afterwards. For a
      // repeated name, emplace keeps the first.
      for (const auto& command : group.commands) rows.emplace(command.name, &command);
    }
    return rows;
  }();
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

}  // namespace nakhlora::commands
