#include "platform/win32/bridge_channel.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

#include "platform/win32/origin.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

// The answer to message `id`: {id, value} with the JSON text, {id, error}, or {id} for a message
// the bridge ignores (the page's promise then settles with `undefined`, as WebKit's does).
void post_answer(ICoreWebView2* view, std::uint64_t id, const Reply& reply) {
  nlohmann::json answer = {{"id", id}};
  switch (reply.kind()) {
    case Reply::Kind::resolve: answer["value"] = reply.value_text(); break;
    case Reply::Kind::reject: answer["error"] = reply.error(); break;
    case Reply::Kind::ignore: break;
  }
  view->PostWebMessageAsJson(to_wide(answer.dump()).c_str());
}

}  // namespace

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
  // Only the channel's {id, text} messages are answered; anything else gets no answer.
  const auto message = nlohmann::json::parse(take_string(json), nullptr, false);
  if (!message.is_object() || !message.contains("id") || !message["id"].is_number_unsigned() ||
      !message.contains("text") || !message["text"].is_string()) {
    return;
  }
  const std::uint64_t id = message["id"].get<std::uint64_t>();
  const std::string& text = message["text"].get_ref<const std::string&>();
  CallerInfo caller{window_label_, webview_label_, local};
  ComPtr<ICoreWebView2> view = view_;
  bridge_.handle(text, caller, [view, id](Reply reply) { post_answer(view.get(), id, reply); });
}

}  // namespace nakhlora::win32
