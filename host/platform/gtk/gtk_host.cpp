// The GTK 3 + WebKitGTK host: one frameless window whose web view shows the bundle.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/acl.hpp"
#include "core/bridge.hpp"
#include "core/protocol.hpp"
#include "platform/glib/contained.hpp"
#include "platform/glib/graphics_device.hpp"
#include "platform/history_thread.hpp"
#include "platform/glib/model_service_glib.hpp"
#include "platform/glib/owned_signal_data.hpp"
#include "platform/glib/startup_marks.hpp"
#include "platform/glib/workers.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/bridge_channel.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/gtk_host_services.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/host.hpp"

namespace nakhlora {

namespace {

struct Session {
  enum class Page {
    first_load,  // the app page has not finished loading yet
    shown,       // it has
    reloading,   // the web process died after it had; the app page is loading afresh
  };

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string page;  // the app page's address
  Page state = Page::first_load;
  bool closed = false;  // the window is gone and the program ends
  std::function<void()> closing;  // the window is going: what reaches its web view stops here
  std::optional<std::string> failure;
};

// The session the window's and the view's handlers share, each holding a reference of its own:
// either may outlive run_host (a return before the loop, a view another object keeps).
using SharedSession = std::shared_ptr<Session>;

Session& session_of(gpointer data) { return **static_cast<SharedSession*>(data); }

gulong connect_session(gpointer instance, const char* signal, GCallback handler, const SharedSession& session) {
  return connect_owning(instance, signal, handler, new SharedSession(session));
}

// The last (only) window closing ends the loop and, with it, the program.
void on_window_destroyed(GtkWidget*, gpointer data) noexcept {
  Session& session = session_of(data);
  session.closed = true;
  if (session.closing) contained("closing the window", [&session] { std::exchange(session.closing, nullptr)(); });
  gtk_main_quit();
}

// The pages own the zoom: the web view's zoom stays at 100 %.
void keep_unzoomed(WebKitWebView* view, GParamSpec*, gpointer) noexcept {
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  if (event == WEBKIT_LOAD_COMMITTED) startup_mark("load committed");
  if (event == WEBKIT_LOAD_FINISHED) {
    startup_mark("load finished");
    session_of(data).state = Session::Page::shown;
  }
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) noexcept {
  startup_mark("window mapped");
  return FALSE;
}

// A web process that dies before the app page has loaded means the web view cannot run here,
// and so does one that dies again while the page reloads after a crash. One that dies later
// takes the page with it: the app page loads afresh, as after any full load.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) noexcept {
  auto* session = &session_of(data);
  if (session->closed) return;
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "ended";
  if (session->state == Session::Page::shown) {
    std::fprintf(stderr, "the web view's process %s; loading the app page afresh\n", why);
    session->state = Session::Page::reloading;
    webkit_web_view_load_uri(session->view, session->page.c_str());
    return;
  }
  contained("ending the program", [session, why] {
    session->failure = std::string("the web view's process ") + why +
                       (session->state == Session::Page::first_load ? " before the page loaded"
                                                                    : " again before the app page was reloaded");
  });
  if (!session->failure) session->failure.emplace();
  if (session->window != nullptr) gtk_widget_destroy(GTK_WIDGET(session->window));
}

// A later start asked for the window: it comes to the front with the input focus. On X11 with the
// server's time of now, so that the window manager takes it as the user's own request (it was: the
// user started the program again).
void bring_forward(GtkWindow* window) {
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  if (shown != nullptr && GDK_IS_X11_WINDOW(shown)) time = gdk_x11_get_server_time(shown);
#endif
  gtk_window_present_with_time(window, time);
}

// Nothing of a run is stored: no cache, cookies or site data on disk.
WebKitWebContext* create_web_context() {
  return webkit_web_context_new_ephemeral();
}

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* content, const WindowConfig& config,
                               bool automation) {
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-javascript", TRUE, "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  // Without a graphics device, composited drawing would go through a software GL rasteriser:
  // several times the work of drawing in software directly, and a frame rate of a few a second.
  if (!has_graphics_device()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  auto* view = static_cast<WebKitWebView*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                                        settings, "user-content-manager", content,
                                                        "is-controlled-by-automation", automation, nullptr));
  g_object_unref(settings);
  // Until the page paints, the view shows this rather than white.
  GdkRGBA background{};
  if (gdk_rgba_parse(&background, std::string(config.background).c_str())) {
    webkit_web_view_set_background_color(view, &background);
  }
  return view;
}

}  // namespace

std::optional<std::string> run_host(const HostBuilder& builder, const AppContext& context, const RunOptions& options) {
  // The desktop matches the window, its desktop entry and its notifications by this name: it is
  // the Wayland application id and, with the class below, both halves of the X11 WM_CLASS.
  const std::string identifier(context.config.identifier);
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(context.config.product_name).c_str());
  const std::string data_folder = std::string(g_get_user_data_dir()) + "/nakhlora-ai";  // $XDG_DATA_HOME/nakhlora-ai
  // Before the display: a second start has nothing to show.
  gtk::SingleInstance instance(identifier, data_folder);
  if (instance.role() == gtk::SingleInstance::Role::second) {
    if (!instance.note().empty()) std::fprintf(stderr, "%s\n", instance.note().c_str());
    return std::nullopt;
  }
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open a display";
  startup_mark("display opened");
  // GDK would capitalise the name ("Com.nakhlora.ai"), which matches no desktop entry.
  gdk_set_program_class(identifier.c_str());

  const WindowConfig& config = context.config.main_window;
  const std::string label(config.label);
  const std::string app_origin(gtk::app_origin);
  std::optional<BridgeKey> key = BridgeKey::generate();
  if (!key) return "cannot read the system's random source for the bridge key";

  auto protocol = std::make_shared<const AppProtocol>(context.bundle, context.config.csp, gtk::app_origin);
  // Declared before everything that hands it work, so that it is gone last.
  WorkerGroup workers;
  WebKitWebContext* web_context = create_web_context();
  startup_mark("web context made");
  gtk::AppScheme scheme{protocol, workers};
  gtk::register_app_scheme(web_context, scheme);
  gtk::Downloads downloads(web_context, protocol, workers);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  gtk::install_page_scripts(content, builder, *key, label, label);
  startup_mark("page scripts installed");

  auto shared_session = std::make_shared<Session>();
  Session& session = *shared_session;
  session.page = app_origin + "/" + std::string(config.page);
  session.view = create_web_view(web_context, content, config, options.automation);
  if (session.view == nullptr) return "cannot create the web view";
  g_signal_connect(session.view, "notify::zoom-level", G_CALLBACK(keep_unzoomed), nullptr);
  connect_session(session.view, "load-changed", G_CALLBACK(on_load_changed), shared_session);
  connect_session(session.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shared_session);
  gtk::confine_navigation(session.view, app_origin);
#ifdef NAKHLORA_AUTOMATION
  std::optional<gtk::Automation> automation;
  if (options.automation) automation.emplace(web_context, session.view, context.config.product_name, context.config.version);
#endif
  startup_mark("web view made");

  session.window = gtk::create_main_window(config, context.window_icon, window_icon_size, GTK_WIDGET(session.view));
  if (session.window == nullptr) return "cannot create the main window";
  connect_session(session.window, "destroy", G_CALLBACK(on_window_destroyed), shared_session);

  gtk::GtkHostServices services(session.window, session.view, context.config);
  // After the services, so that it goes first: the replies it streams call back through them.
#ifdef NAKHLORA_AUTOMATION
  GlibModelService model{ConnectionStore(ConnectionStore::default_folder()), gtk::automation_model_options()};
#else
  GlibModelService model{ConnectionStore(ConnectionStore::default_folder())};
#endif
  // The saved history's file is opened on its thread by the first command that needs it.
  HistoryThread history{data_folder, gtk::user_download_folder()};
  // The saves the page asked for before a reply are on disk before its request goes out: the
  // store's thread does its work in order, so an empty piece of work answers after them.
  model.settle_before_sending([&history](std::function<void()> send) {
    history.run([](HistoryStore&) { return nlohmann::json(); }, [send = std::move(send)](const nlohmann::json&) { send(); });
  });
  Bridge bridge(std::move(*key), make_app_acl(), context.config, services, &model, &history);
  gtk::BridgeChannel channel(session.view, content, bridge, label, label, app_origin);
  // With the window, before anything else can run: the replies stop and the answers still to
  // come (the history's, as its queue drains) find no page to call.
  session.closing = [&channel] { channel.close(); };
  // How a download ended goes to the pages, which tell the user in their language.
  downloads.report_to([&bridge](const gtk::DownloadEnd& end) {
    bridge.emit("download:ended",
                {{"file", end.file}, {"folder", end.folder}, {"saved", end.saved}, {"reason", end.reason}});
  });

  g_signal_connect(session.window, "map-event", G_CALLBACK(on_mapped), nullptr);
  instance.on_activate([&session] {
    if (session.window != nullptr && !session.closed) bring_forward(session.window);
  });
  startup_mark("window and bridge made");

  webkit_web_view_load_uri(session.view, session.page.c_str());
  startup_mark("load started");
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(session.window));
  if (config.focus) gtk_window_present(session.window);
  startup_mark("window shown");
  gtk_main();
  instance.on_activate({});
  session.closing = nullptr;
  channel.close();

  // What is still in flight uses what this function owns: stop it before any of it goes. The
  // window is gone, and with it anyone to tell how a download ended.
  downloads.report_to({});
  downloads.cancel_all();
  workers.drain();
  // The saves asked for are written before the program ends.
  history.drain();
  g_object_unref(content);
  g_object_unref(web_context);
  return session.failure;
}

}  // namespace nakhlora
