// The scripts the host injects into every document of the main web view, before the page's own.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "core/bridge.hpp"
#include "platform/host.hpp"

namespace nakhlora::gtk {

// The script message channel the bridge posts to (window.webkit.messageHandlers.<name>).
inline constexpr const char* bridge_channel = "nakhlora";

// The embedded texts.
std::string_view bridge_script_text();
std::string_view drag_region_script_text();
std::string_view link_opener_script_text();
std::string_view notification_script_text();

// The bridge script with its call: key, channel and labels. It holds the key: never log it.
std::string bridge_script(const BridgeKey& key, std::string_view window_label, std::string_view webview_label);

// Adds the bridge, the drag-region handler and the scripts of the builder's plugins, in this
// order, to `manager`, for the top frame of every document at document start.
void install_page_scripts(WebKitUserContentManager* manager, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label);

}  // namespace nakhlora::gtk
