// The scripts the host injects into every document of the main web view, before the page's own.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "core/bridge.hpp"
#include "platform/host.hpp"
#include "platform/page_scripts.hpp"

namespace nakhlora::gtk {

// Adds the bridge, the drag-region handler and the scripts of the builder's plugins, in this
// order, to `manager`, for the top frame of every document at document start.
void install_page_scripts(WebKitUserContentManager* manager, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label);

}  // namespace nakhlora::gtk
