// The GTK 3 + WebKitGTK host: one frameless window whose web view shows the bundle.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/protocol.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/host.hpp"

namespace nakhlora {

namespace {

struct Session {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool loaded = false;
  std::optional<std::string> failure;
};

// The pages own the zoom: the web view's zoom stays at 100 %.
void keep_unzoomed(WebKitWebView* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<Session*>(data)->loaded = true;
}

// A web process that dies before the first page loaded means the web view cannot run here.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* session = static_cast<Session*>(data);
  if (!session->loaded) {
    session->failure = "the web view's process ended before the page loaded";
    gtk_widget_destroy(GTK_WIDGET(session->window));
  }
}

// Pages cannot open windows: a request for one loads nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

WebKitWebView* create_web_view(WebKitWebContext* context) {
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-javascript", TRUE, "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  auto* view = static_cast<WebKitWebView*>(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  return view;
}

}  // namespace

std::optional<std::string> run_host(const HostBuilder&, const AppContext& context, const RunOptions&) {
  // The desktop matches the window, its desktop entry and its notifications by this name.
  g_set_prgname(std::string(context.config.identifier).c_str());
  g_set_application_name(std::string(context.config.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open a display";

  const WindowConfig& config = context.config.main_window;
  AppProtocol protocol(context.bundle, context.config.csp, gtk::app_origin);
  WebKitWebContext* web_context = webkit_web_context_new();
  gtk::register_app_scheme(web_context, protocol);

  Session session;
  session.view = create_web_view(web_context);
  if (session.view == nullptr) return "cannot create the web view";
  g_signal_connect(session.view, "notify::zoom-level", G_CALLBACK(keep_unzoomed), nullptr);
  g_signal_connect(session.view, "load-changed", G_CALLBACK(on_load_changed), &session);
  g_signal_connect(session.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &session);
  g_signal_connect(session.view, "create", G_CALLBACK(on_create), nullptr);

  session.window = gtk::create_main_window(config, context.window_icon, window_icon_size, GTK_WIDGET(session.view));
  if (session.window == nullptr) return "cannot create the main window";
  // The last (only) window closing ends the loop and, with it, the program.
  g_signal_connect(session.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  const std::string page = std::string(gtk::app_origin) + "/" + std::string(config.page);
  webkit_web_view_load_uri(session.view, page.c_str());
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(session.window));
  if (config.focus) gtk_window_present(session.window);
  gtk_main();

  g_object_unref(web_context);
  return session.failure;
}

}  // namespace nakhlora
