#include "platform/gtk/automation.hpp"

#ifdef NAKHLORA_AUTOMATION

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nakhlora::gtk {

struct Automation::Target {
  WebKitWebView* view;
  std::string name;
  guint64 major = 0, minor = 0, micro = 0;
};

namespace {

using Target = Automation::Target;

// The session asks for a web view for each browsing context it opens; this program has one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) noexcept {
  return static_cast<Target*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) noexcept {
  auto* target = static_cast<Target*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  webkit_application_info_set_version(info, target->major, target->minor, target->micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), target);
}

// A session that ends closes its browsing context: the window closes and the program ends as when
// the user closes it (so that it ends through its own shutdown, not by a kill).
void on_close(WebKitWebView* view, gpointer) noexcept {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

}  // namespace

ModelClientOptions automation_model_options() {
  ModelClientOptions options;
  const char* seconds = g_getenv("NAKHLORA_AUTOMATION_LIST_WAIT_S");
  if (seconds == nullptr) return options;
  char* end = nullptr;
  const long value = std::strtol(seconds, &end, 10);
  if (end != seconds && *end == '\0' && value > 0 && value <= 3600) options.list_timeout = std::chrono::seconds(value);
  return options;
}

Automation::Automation(WebKitWebContext* context, WebKitWebView* view, std::string_view name, std::string_view version)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), target_(std::make_unique<Target>(Target{view, std::string(name)})) {
  std::sscanf(std::string(version).c_str(), "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT,
              &target_->major, &target_->minor, &target_->micro);
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
  started_handler_ = g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), target_.get());
}

Automation::~Automation() {
  g_signal_handler_disconnect(context_, started_handler_);
  g_object_unref(context_);
}

}  // namespace nakhlora::gtk

#endif
