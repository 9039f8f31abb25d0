// The page's messages to the bridge and its answers, over WebView2's web messages (see
// scripts/webview2_channel.js for the page's side). The caller's origin is the document the web
// view says sent the message, never anything the message claims.
#pragma once

#include <string>

#include "WebView2.h"
#include "core/bridge.hpp"
#include "platform/win32/com_handler.hpp"

namespace nakhlora::win32 {

class BridgeChannel {
 public:
  BridgeChannel(ICoreWebView2* view, Bridge& bridge, std::string window_label, std::string webview_label);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

 private:
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);

  ComPtr<ICoreWebView2> view_;
  Bridge& bridge_;
  std::string window_label_;
  std::string webview_label_;
  EventRegistrationToken message_{}, navigation_{};
};

}  // namespace nakhlora::win32
