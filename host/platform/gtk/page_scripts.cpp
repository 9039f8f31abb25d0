/*
 * Wraps each text that page_scripts() returns in a WebKit user script and adds it to the content
 * manager, keeping their order.
 */
#include "platform/gtk/page_scripts.hpp"

namespace nakhlora::gtk {

namespace {

void add(WebKitUserContentManager* manager, std::string_view source) {
  // WebKit reads up to a terminating null, which a string_view does not promise.
  std::string code(source);
  WebKitUserScript* script =
      webkit_user_script_new(code.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference, so this one must be dropped or the script leaks.
  webkit_user_script_unref(script);
}

}  // namespace

void install_page_scripts(WebKitUserContentManager* manager, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label) {
  for (const std::string& script : page_scripts(builder, key, window_label, webview_label)) add(manager, script);
}

}  // namespace nakhlora::gtk
