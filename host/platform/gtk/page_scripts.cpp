/*
 * Supplies the page scripts from text embedded in the program and registers them with WebKit. Each
 * text lies between a begin and an end symbol and is read as a view without copying. The bridge
 * text becomes a call once its arguments are appended, while the others are added as they are.
 */
#include "platform/gtk/page_scripts.hpp"

#include <nlohmann/json.hpp>

extern "C" {
// C linkage keeps these names unmangled so that they match the embedded symbols. Just the
// addresses count: the length is the end minus the beginning.
extern const char nakhlora_script_bridge[], nakhlora_script_bridge_end[];
extern const char nakhlora_script_drag_region[], nakhlora_script_drag_region_end[];
extern const char nakhlora_script_link_opener[], nakhlora_script_link_opener_end[];
extern const char nakhlora_script_notification[], nakhlora_script_notification_end[];
}

namespace nakhlora::gtk {

namespace {

std::string_view text(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

void add(WebKitUserContentManager* manager, std::string_view source) {
  // WebKit takes a C string, and a view promises no terminating NUL, so the text is copied.
  std::string code(source);
  WebKitUserScript* script =
      webkit_user_script_new(code.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference to the script.
  webkit_user_script_unref(script);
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

// Dumping as JSON adds the quotes and escapes, so a label such as a"b stays one argument. dump()
// throws when a label is not valid UTF-8.
std::string bridge_script(const BridgeKey& key, std::string_view window_label, std::string_view webview_label) {
  using nlohmann::json;
  // The script is a function expression; its arguments are JSON string literals.
  return std::string(bridge_script_text()) + "(" + json(key.text()).dump() + ", " + json(bridge_channel).dump() +
         ", " + json(std::string(window_label)).dump() + ", " + json(std::string(webview_label)).dump() + ");\n";
}

void install_page_scripts(WebKitUserContentManager* manager, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label) {
  add(manager, bridge_script(key, window_label, webview_label));
  add(manager, drag_region_script_text());
  // The builder keeps duplicates, so a plugin registered twice has its script added twice.
  for (Plugin plugin : builder.plugins()) {
    switch (plugin) {
      case Plugin::notification: add(manager, notification_script_text()); break;
      case Plugin::link_opener: add(manager, link_opener_script_text()); break;
    }
  }
}

}  // namespace nakhlora::gtk
