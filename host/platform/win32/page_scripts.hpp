// The scripts the host adds to every document of the main web view before the page's own: the
// web-message channel, the bridge, the drag-region handler and the builder's plugins, in this order.
#pragma once

#include <functional>
#include <string_view>

#include "WebView2.h"
#include "core/bridge_key.hpp"
#include "platform/host.hpp"

namespace nakhlora::win32 {

// `added` runs once every script is in place, so that the first document already gets them.
void install_page_scripts(ICoreWebView2* view, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label, std::function<void()> added);

}  // namespace nakhlora::win32
