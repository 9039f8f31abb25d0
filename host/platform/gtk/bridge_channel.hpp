// Carries the bridge's messages between the main web view and core::Bridge: the web view's
// script message channel with replies, the caller facts the bridge needs, and the reset of a
// page's event listeners when the web view starts a new document.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/bridge.hpp"

namespace nakhlora::gtk {

class BridgeChannel {
 public:
  // Registers the channel on `manager` (the web view's own) and watches `view`'s loads. A
  // message counts as local when the document the view last committed is on `app_origin`.
  // Keeps a reference to `view` and `manager`; `bridge` must outlive this object.
  BridgeChannel(WebKitWebView* view, WebKitUserContentManager* manager, Bridge& bridge, std::string window_label,
                std::string webview_label, std::string app_origin);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

  // The web view is going: answers still to come are dropped, the page's listeners forgotten and
  // its replies ended without calling back, so that nothing reaches the view afterwards.
  void close();

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;

  WebKitWebView* view_;
  WebKitUserContentManager* manager_;
  Bridge& bridge_;
  std::string window_label_;
  std::string webview_label_;
  std::string app_origin_;
  std::string committed_origin_;
  JSCContext* answer_context_;  // where answers are made, for as long as any is pending
  gulong message_handler_ = 0;
  gulong load_handler_ = 0;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);  // the answers to come look here first
};

}  // namespace nakhlora::gtk
