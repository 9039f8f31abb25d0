/*
 * Turns the scripts embedded in the program into the list of texts for a web view's documents.
 * Each script is a pair of symbols marking its first byte and the byte after its last, and the
 * accessors expose these as views without copying. Only the bridge script gets arguments, so it is
 * built afresh for each key and pair of labels, and page_scripts puts it ahead of the others.
 */
#include "platform/page_scripts.hpp"

#include <nlohmann/json.hpp>

extern "C" {
// The length comes only from the distance between the two symbols, so a script needs no
// terminating zero.
extern const char nakhlora_script_bridge[], nakhlora_script_bridge_end[];
extern const char nakhlora_script_drag_region[], nakhlora_script_drag_region_end[];
extern const char nakhlora_script_link_opener[], nakhlora_script_link_opener_end[];
extern const char nakhlora_script_notification[], nakhlora_script_notification_end[];
extern const char nakhlora_script_webview2_channel[], nakhlora_script_webview2_channel_end[];
}

namespace nakhlora {

namespace {

std::string_view text(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::string_view bridge_script_text() { return text(nakhlora_script_bridge, nakhlora_script_bridge_end); }
std::string_view drag_region_script_text() {
  return text(nakhlora_script_drag_region, nakhlora_script_drag_region_end);
}
std::string_view link_opener_script_text() {
  return text(nakhlora_script_link_opener, nakhlora_script_link_opener_end);
}
std::string_view notification_script_text() {
  return text(nakhlora_script_notification, nakhlora_script_notification_end);
}
std::string_view webview2_channel_script_text() {
  return text(nakhlora_script_webview2_channel, nakhlora_script_webview2_channel_end);
}

// With labels "main" and "view" the text ends in `("<key>", "nakhlora", "main", "view");`. Going
// through json adds the quotes and escapes quotes or backslashes inside a value, so none can end
// its literal early.
std::string bridge_script(const BridgeKey& key, std::string_view window_label, std::string_view webview_label) {
  using nlohmann::json;
  // The script is a function expression; its arguments are JSON string literals.
  return std::string(bridge_script_text()) + "(" + json(key.text()).dump() + ", " + json(bridge_channel).dump() +
         ", " + json(std::string(window_label)).dump() + ", " + json(std::string(webview_label)).dump() + ");\n";
}

std::vector<std::string> page_scripts(const HostBuilder& builder, const BridgeKey& key, std::string_view window_label,
                                      std::string_view webview_label) {
  std::vector<std::string> scripts;
  scripts.push_back(bridge_script(key, window_label, webview_label));
  scripts.emplace_back(drag_region_script_text());
  // Registration order decides script order, and a plugin registered twice has its script added
  // twice.
  for (Plugin plugin : builder.plugins()) {
    switch (plugin) {
      case Plugin::notification: scripts.emplace_back(notification_script_text()); break;
      case Plugin::link_opener: scripts.emplace_back(link_opener_script_text()); break;
    }
  }
  return scripts;
}

}  // namespace nakhlora
