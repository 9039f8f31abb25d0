/*
 * Answers the host's questions about its window, web view, monitors and pointer, and carries out
 * its window commands, through GTK and GDK calls on the one window and one view it holds
 * references to. GTK measures in logical units while the answers are in physical pixels, so sizes
 * and positions pass through the helpers at the top together with a scale factor. Label arguments
 * are ignored, since there is a single window to mean. A command reports success as an empty
 * HostError and a failure as its text. Work that ends later, such as opening an address or
 * notifying, answers through the callback it was given, and run_callback carries values into the
 * page.
 */
#include "platform/gtk/gtk_host_services.hpp"

#include <cmath>
#include <memory>
#include <string_view>

#include "platform/glib/contained.hpp"

namespace nakhlora::gtk {

namespace {

// Rounds to the nearest whole pixel in 64 bits: 1280 logical units at scale 2 become 2560.
std::int64_t physical(double logical, int scale) { return std::llround(logical * scale); }

PhysicalSize physical_size(int width, int height, int scale) {
  return {physical(width, scale), physical(height, scale)};
}

PhysicalPosition physical_position(int x, int y, int scale) { return {physical(x, scale), physical(y, scale)}; }

// Each monitor is converted with its own scale, not the window's: one placed at x 1920 with scale
// 2 reports x 3840. The name keeps its default when GDK knows no model.
Monitor to_monitor(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  Monitor m;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  m.size = physical_size(area.width, area.height, scale);
  m.position = physical_position(area.x, area.y, scale);
  m.scale_factor = scale;
  m.work_area_size = physical_size(work.width, work.height, scale);
  m.work_area_position = physical_position(work.x, work.y, scale);
  return m;
}

// True for "Adwaita-dark" and "Adwaita:dark" in either letter case, false for "Solardark", which
// has no separator, and for plain "dark". The length check also keeps the separator's index from
// wrapping below zero.
bool ends_with_dark(std::string_view name) {
  constexpr std::string_view dark = "dark";
  if (name.size() <= dark.size()) return false;
  char separator = name[name.size() - dark.size() - 1];
  return (separator == '-' || separator == ':') &&
         g_ascii_strcasecmp(std::string(name.substr(name.size() - dark.size())).c_str(), "dark") == 0;
}

// The desktop's light or dark preference as GTK sees it: the dark-variant setting, or a theme
// whose name marks it dark (GTK_THEME overrides the setting).
std::optional<Theme> desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return std::nullopt;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // g_object_get hands over a copy of the theme name, which is why it is freed once the
  // std::string holds it.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  std::string name = theme_name != nullptr ? theme_name : "";
  g_free(theme_name);
  if (const char* forced = g_getenv("GTK_THEME")) name = forced;
  // With no dark preference and no theme name there is nothing to judge by, so the answer is
  // unknown rather than light.
  if (!prefer_dark && name.empty()) return std::nullopt;
  return prefer_dark || ends_with_dark(name) ? Theme::dark : Theme::light;
}

}  // namespace

// Members are initialised in the order the class declares them, so window_ and view_ must stay
// declared before move_drag_, which is built from both.
GtkHostServices::GtkHostServices(GtkWindow* window, WebKitWebView* view, const AppConfig& config)
    : window_(GTK_WINDOW(g_object_ref(window))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      config_(config.main_window),
      window_label_(config.main_window.label),
      webview_label_(config.main_window.label),
      move_drag_(window_, GTK_WIDGET(view_)),
      notifications_(std::string(config.product_name), std::string(config.identifier)) {}

GtkHostServices::~GtkHostServices() {
  g_object_unref(view_);
  g_object_unref(window_);
}

// A window that is not realised yet has no GdkWindow; it then counts as having no state flags, so
// toggle_maximize would maximise it.
GdkWindowState GtkHostServices::window_state() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

int GtkHostServices::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

std::vector<std::string> GtkHostServices::window_labels() { return {window_label_}; }

std::vector<WebviewInfo> GtkHostServices::webviews() { return {{webview_label_, window_label_}}; }

// Works before the window is realised too: positions then keep their defaults and the outer size
// equals the inner one. The state flags are read once, so the four facts taken from them agree
// with each other.
WindowFacts GtkHostServices::window_facts(const std::string&) {
  const int scale = scale_factor();
  const GdkWindowState state = window_state();
  WindowFacts facts;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  facts.inner_size = physical_size(width, height, scale);
  facts.outer_size = facts.inner_size;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_))) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    facts.inner_position = physical_position(x, y, scale);
    GdkRectangle frame{};
    // The frame extents include what the window manager draws around the window, so they replace
    // the provisional outer size.
    gdk_window_get_frame_extents(gdk, &frame);
    facts.outer_position = physical_position(frame.x, frame.y, scale);
    facts.outer_size = physical_size(frame.width, frame.height, scale);
  }
  facts.scale_factor = scale;
  if (const char* title = gtk_window_get_title(window_)) facts.title = title;
  facts.theme = desktop_theme();
  facts.focused = gtk_window_is_active(window_);
  facts.visible = gtk_widget_is_visible(GTK_WIDGET(window_));
  facts.decorated = gtk_window_get_decorated(window_);
  facts.resizable = gtk_window_get_resizable(window_);
  // GTK has no separate switches for these two; the configuration decides them.
  facts.maximizable = config_.maximizable && facts.resizable;
  facts.minimizable = config_.minimizable;
  facts.closable = gtk_window_get_deletable(window_);
  facts.enabled = gtk_widget_is_sensitive(GTK_WIDGET(window_));
  facts.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  facts.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return facts;
}

HostError GtkHostServices::minimize(const std::string&) {
  gtk_window_iconify(window_);
  return std::nullopt;
}

// The choice rests on the last state GDK was told of. The window manager applies the request
// later, so a second call made at once may still see the old state and repeat the same request.
HostError GtkHostServices::toggle_maximize(const std::string&) {
  if (window_state() & GDK_WINDOW_STATE_MAXIMIZED) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return std::nullopt;
}

// Acts like a click on the close button: the window gets a delete event, whose handler may refuse,
// and this returns before the window is gone.
HostError GtkHostServices::close(const std::string&) {
  gtk_window_close(window_);
  return std::nullopt;
}

HostError GtkHostServices::start_dragging(const std::string&) { return move_drag_.arm(); }

HostError GtkHostServices::set_fullscreen(const std::string&, bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return std::nullopt;
}

std::vector<Monitor> GtkHostServices::monitors() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<Monitor> list;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    list.push_back(to_monitor(gdk_display_get_monitor(display, i)));
  }
  return list;
}

std::optional<Monitor> GtkHostServices::primary_monitor() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a configured primary, the desktop treats the first monitor as the main one.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  // Reached with null when the display has no monitors at all.
  if (monitor == nullptr) return std::nullopt;
  return to_monitor(monitor);
}

// Needs a realised window, since GDK picks the monitor from where its GdkWindow lies.
std::optional<Monitor> GtkHostServices::current_monitor(const std::string&) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (monitor == nullptr) return std::nullopt;
  return to_monitor(monitor);
}

std::optional<PhysicalPosition> GtkHostServices::cursor_position() {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_))));
  if (pointer == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Scaled by the window's factor even when the pointer is over another monitor: at window scale
  // 2, a pointer at 100, 50 is reported as 200, 100.
  return physical_position(x, y, scale_factor());
}

WebviewBounds GtkHostServices::webview_bounds(const std::string&) {
  const int scale = scale_factor();
  int x = 0;
  int y = 0;
  // Maps the view's top left corner into the window, so the bounds are relative to the window and
  // not to the screen.
  gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_), 0, 0, &x, &y);
  return {physical_position(x, y, scale),
          physical_size(gtk_widget_get_allocated_width(GTK_WIDGET(view_)),
                        gtk_widget_get_allocated_height(GTK_WIDGET(view_)), scale)};
}

HostError GtkHostServices::toggle_devtools(const std::string&) {
  // The web view is built without developer extras, so there is no inspector to show.
  return "the developer tools are not available in this program";
}

// These calls ask the library loaded at run time, which may be newer than the headers the program
// was built with.
std::string GtkHostServices::host_version() {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version());
}

std::optional<std::string> GtkHostServices::bundle_type() { return std::nullopt; }

void GtkHostServices::open_uri(const std::string& uri, std::function<void(HostError)> done) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_)));
  // A C callback can carry just a pointer, so the function moves to the heap until the launch has
  // ended. The lambda uses nothing of this object, which may be gone by then.
  auto* pending = new std::function<void(HostError)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) noexcept {
        // Taken over first, so that the function is freed on every way out.
        std::unique_ptr<std::function<void(HostError)>> finish(static_cast<std::function<void(HostError)>*>(data));
        GError* error = nullptr;
        const bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
        // An exception leaving this noexcept lambda would end the process, hence the guard. The
        // message is read before the error is freed below.
        contained("reporting an opened address", [&] { (*finish)(opened ? HostError() : HostError(error->message)); });
        if (error != nullptr) g_error_free(error);
      },
      pending);
  g_object_unref(launch);
}

void GtkHostServices::notify(const NotificationRequest& request, std::function<void(HostError)> done) {
  notifications_.notify(request, std::move(done));
}

void GtkHostServices::notification_permission(std::function<void(PermissionState)> done) {
  notifications_.permission(std::move(done));
}

// Nothing is prompted for here: asking for permission gives the same answer as querying it.
void GtkHostServices::request_notification_permission(std::function<void(PermissionState)> done) {
  notifications_.permission(std::move(done));
}

void GtkHostServices::run_callback(const std::string&, std::uint64_t callback, const nlohmann::json& argument) {
  // The bridge's hidden member cannot be replaced by the page (see bridge.js); the payload
  // travels as an argument, never as script text.
  static constexpr const char* body = "window.__HOST_BRIDGE__.__runCallback(id, payload);";
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  // JavaScript numbers are doubles, so the id arrives exact up to 2^53; beyond that,
  // 9007199254740993 would arrive as 9007199254740992. The keys must match the names used in the
  // script body.
  g_variant_dict_insert(&args, "id", "d", static_cast<double>(callback));
  // Bytes that are not valid UTF-8 become replacement characters; by default dump would throw on
  // them, and a GVariant string must be valid UTF-8.
  const std::string payload = argument.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_variant_dict_insert(&args, "payload", "s", payload.c_str());
  // No completion callback is passed, so an error thrown in the page is not reported back here.
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace nakhlora::gtk
