#include "platform/gtk/bridge_channel.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/glib/contained.hpp"
#include "platform/gtk/origin.hpp"
#include "platform/gtk/page_scripts.hpp"

namespace nakhlora::gtk {

BridgeChannel::BridgeChannel(WebKitWebView* view, WebKitUserContentManager* manager, Bridge& bridge,
                             std::string window_label, std::string webview_label, std::string app_origin)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      bridge_(bridge),
      window_label_(std::move(window_label)),
      webview_label_(std::move(webview_label)),
      app_origin_(std::move(app_origin)),
      answer_context_(jsc_context_new()) {
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_channel;
  message_handler_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, bridge_channel, nullptr);
  load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

BridgeChannel::~BridgeChannel() {
  webkit_user_content_manager_unregister_script_message_handler(manager_, bridge_channel);
  // A destroyed web view has already dropped its handlers.
  if (g_signal_handler_is_connected(manager_, message_handler_)) g_signal_handler_disconnect(manager_, message_handler_);
  if (g_signal_handler_is_connected(view_, load_handler_)) g_signal_handler_disconnect(view_, load_handler_);
  g_object_unref(manager_);
  g_object_unref(view_);
  g_object_unref(answer_context_);
}

void BridgeChannel::close() {
  if (!*open_) return;
  *open_ = false;
  bridge_.forget_listeners(webview_label_);
}

void BridgeChannel::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<BridgeChannel*>(data);
  // The view's address changes as soon as a load starts; only a committed document is the one
  // whose scripts can post. Should that fail, no document counts as local.
  if (!contained("noting the committed page", [self, view] {
        self->committed_origin_ = origin_of(webkit_web_view_get_uri(view));
      })) {
    self->committed_origin_.clear();
  }
  self->bridge_.forget_listeners(self->webview_label_);
}

namespace {

// The page's promise for one message: answered at most once, now or later, and let go of when
// nobody can answer it any more.
//
// The answer is made in the channel's own script context, never in the message's: that one is
// WebKit's, lent for the signal only, and WebKit lets go of it once it has been idle a while. A
// reply held for minutes (a model list waiting for its server) was then the context's last
// holder, and letting go of it here tore down a script engine WebKit had already replaced,
// which crashed.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() { release(); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Reply& answer) {
    if (reply_ == nullptr) return;
    switch (answer.kind()) {
      case Reply::Kind::resolve: {
        // Values travel as JSON text, so that the bridge script can tell them from the
        // `undefined` of an ignored message.
        std::string text;
        if (!contained("answering the page", [&] { text = answer.value_text(); })) return fail("the host could not answer");
        JSCValue* result = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, result);
        g_object_unref(result);
        break;
      }
      case Reply::Kind::reject:
        webkit_script_message_reply_return_error_message(reply_, answer.error().c_str());
        break;
      case Reply::Kind::ignore:
        break;
    }
    release();
  }

  void fail(const char* why) {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_error_message(reply_, why);
    release();
  }

 private:
  void release() {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
    g_object_unref(context_);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// A JavaScript string's length in UTF-16 code units, read without converting the string: its
// `length` is an own property of every string, which no page script can redefine.
std::size_t string_length(JSCValue* string) {
  std::unique_ptr<JSCValue, decltype(&g_object_unref)> length(jsc_value_object_get_property(string, "length"),
                                                              g_object_unref);
  if (!length || !jsc_value_is_number(length.get())) return 0;
  const double units = jsc_value_to_double(length.get());
  // Strings hold at most 2^31 - 1 units; anything else is no length, and the bridge's own check
  // after the conversion still applies.
  return units > 0 && units < 4294967296.0 ? static_cast<std::size_t>(units) : 0;
}

// The first `units` code units of a JavaScript string, converted alone. The value lives in the
// host's own script context, where String.prototype is the engine's, whatever the page did to its own.
std::string string_head(JSCValue* string, std::size_t units) {
  std::unique_ptr<JSCValue, decltype(&g_object_unref)> head(
      jsc_value_object_invoke_method(string, "substring", G_TYPE_INT, 0, G_TYPE_INT, static_cast<int>(units), G_TYPE_NONE),
      g_object_unref);
  if (!head || !jsc_value_is_string(head.get())) return {};
  std::unique_ptr<gchar, decltype(&g_free)> text(jsc_value_to_string(head.get()), g_free);
  return text ? text.get() : "";
}

}  // namespace

gboolean BridgeChannel::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) noexcept {
  auto* self = static_cast<BridgeChannel*>(data);
  if (!*self->open_) return TRUE;
  // Only the bridge's texts can carry the key; anything else gets the channel's automatic
  // `undefined`, which the bridge script treats as no answer.
  if (!jsc_value_is_string(value)) return TRUE;
  std::shared_ptr<PendingReply> pending;
  const bool handled = contained("handling a page message", [&] {
    pending = std::make_shared<PendingReply>(reply, self->answer_context_);
    if (const std::size_t units = string_length(value); units > self->bridge_.head_length()) {
      if (auto answer = self->bridge_.refusal_by_length(units, string_head(value, self->bridge_.head_length()))) {
        return pending->answer(*answer);
      }
    }
    std::unique_ptr<gchar, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
    std::string_view message = text ? text.get() : "";
    CallerInfo caller{self->window_label_, self->webview_label_,
                      !self->committed_origin_.empty() && self->committed_origin_ == self->app_origin_};
    self->bridge_.handle(message, caller, [pending, open = self->open_](Reply answer) {
      if (*open) pending->answer(answer);
    });
  });
  // Had handling thrown before the bridge answered, the page still gets an answer.
  if (!handled && pending) pending->fail("the host could not handle the message");
  return TRUE;
}

}  // namespace nakhlora::gtk
