/*
 * Connects the web view's messages to the bridge and posts the bridge's replies back to the page.
 * An incoming message is paired with its caller's labels and origin, parsed, and handed to the
 * bridge with a callback that answers under the same id. The start of a navigation clears the
 * listeners registered for this web view's label.
 */
#include "platform/win32/bridge_channel.hpp"

#include <utility>

#include "platform/win32/channel_messages.hpp"
#include "platform/win32/origin.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

// Both handlers capture `this`, and the bridge is held by reference, so the bridge must outlive
// this object.
BridgeChannel::BridgeChannel(ICoreWebView2* view, Bridge& bridge, std::string window_label, std::string webview_label)
    : view_(share(view)),
      bridge_(bridge),
      window_label_(std::move(window_label)),
      webview_label_(std::move(webview_label)) {
  view->add_WebMessageReceived(handler<ICoreWebView2WebMessageReceivedEventHandler>(
                                   IID_ICoreWebView2WebMessageReceivedEventHandler,
                                   [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                                     on_message(args);
                                     return S_OK;
                                   })
                                   .get(),
                               &message_);
  // A new document starts with no listeners of the old one's.
  view->add_NavigationStarting(handler<ICoreWebView2NavigationStartingEventHandler>(
                                   IID_ICoreWebView2NavigationStartingEventHandler,
                                   [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) -> HRESULT {
                                     bridge_.forget_listeners(webview_label_);
                                     return S_OK;
                                   })
                                   .get(),
                               &navigation_);
}

// Both registrations go before the members do, since a later event would call into a destroyed
// object.
BridgeChannel::~BridgeChannel() {
  view_->remove_WebMessageReceived(message_);
  view_->remove_NavigationStarting(navigation_);
}

void BridgeChannel::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  wchar_t* source = nullptr;
  args->get_Source(&source);
  const bool local = origin_of(take_string(source)) == app_origin;
  wchar_t* json = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&json))) return;
  auto message = read_channel_message(take_string(json));
  // Text that is not a channel message is dropped here without reaching the bridge, and the page
  // gets no answer.
  if (!message) return;
  CallerInfo caller{window_label_, webview_label_, local};
  // The reply callback captures this reference and not `this`, so a reply that comes after the
  // channel is gone still has a view to post to.
  ComPtr<ICoreWebView2> view = view_;
  bridge_.handle(message->text, caller, [view, id = message->id](Reply reply) {
    view->PostWebMessageAsJson(to_wide(channel_answer(id, reply)).c_str());
  });
}

}  // namespace nakhlora::win32
