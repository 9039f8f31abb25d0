// The scripts the host injects into every document of the main web view, before the page's own,
// as texts: embedded at build time (scripts/page_scripts.S), the same for every platform layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/bridge_key.hpp"
#include "platform/host.hpp"

namespace nakhlora {

// The script message channel the bridge posts to (window.webkit.messageHandlers.<name>).
inline constexpr const char* bridge_channel = "nakhlora";

std::string_view bridge_script_text();
std::string_view drag_region_script_text();
std::string_view link_opener_script_text();
std::string_view notification_script_text();
// WebView2's web messages in the shape of the script message channel (Windows only).
std::string_view webview2_channel_script_text();

// The bridge script with its call: key, channel and labels. It holds the key: never log it.
std::string bridge_script(const BridgeKey& key, std::string_view window_label, std::string_view webview_label);

// Every script a document of the main web view gets, in the order they run: the bridge, the
// drag-region handler, then those of the builder's plugins.
std::vector<std::string> page_scripts(const HostBuilder& builder, const BridgeKey& key, std::string_view window_label,
                                      std::string_view webview_label);

}  // namespace nakhlora
