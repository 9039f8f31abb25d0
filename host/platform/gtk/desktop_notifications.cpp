/*
 * Finds out in the background whether a notification server can be reached, and sends
 * notifications to it over the session bus. Connecting leads to two questions, whether the server
 * runs and whether the bus can start it. Requests wait in a queue until both are answered, there
 * proves to be no bus, or a timer gives up. Each callback that learns a fact ends in settle(),
 * which empties the queue once the facts suffice. Flags and queue have no lock: they rely on the
 * callbacks arriving on the main thread.
 */
#include "platform/gtk/desktop_notifications.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "platform/glib/contained.hpp"

namespace nakhlora::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr int bus_timeout_ms = 2000;

// Takes over `error` and frees it. Stripping removes the "GDBus.Error:<name>: " prefix, so that
// the caller sees only the message itself.
std::string error_text(GError* error) {
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// A call cancelled by the destructor: its object is gone.
bool cancelled(GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name, std::string desktop_entry)
    : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)), cancellable_(g_cancellable_new()) {
  // Without a configured bus GIO would fall back to X11 autolaunch, which spawns a bus daemon
  // that outlives the program; no bus means no notifications instead. (Reading the address
  // reads the environment, nothing more.)
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  no_bus_ = address == nullptr || std::string_view(address).starts_with("autolaunch:");
  g_free(address);
  if (!no_bus_) g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, this);
}

DesktopNotifications::~DesktopNotifications() {
  // The calls still pending with this object as their data end with a cancelled error, and their
  // callbacks check for that before they touch the pointer.
  g_cancellable_cancel(cancellable_);
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (silence_timer_ != 0) g_source_remove(silence_timer_);
  for (auto& then : std::exchange(waiting_, {})) contained("answering a notification request", [&] { then(false); });
  if (bus_ != nullptr) g_object_unref(bus_);
  g_object_unref(cancellable_);
}

void DesktopNotifications::on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    const bool gone = cancelled(error);
    g_error_free(error);
    if (gone) return;
    auto* self = static_cast<DesktopNotifications*>(data);
    // With this set ready() holds, so settle() answers the waiting requests now instead of leaving
    // them to the timeout.
    self->no_bus_ = true;
    self->settle();
    return;
  }
  auto* self = static_cast<DesktopNotifications*>(data);
  self->bus_ = bus;
  // The watch reports at once whether the server runs, and again whenever that changes.
  self->watch_ = g_bus_watch_name_on_connection(bus, service, G_BUS_NAME_WATCHER_FLAGS_NONE, on_server_appeared,
                                                on_server_vanished, self, nullptr);
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                         bus_timeout_ms, self->cancellable_, on_activatable_names, self);
}

void DesktopNotifications::on_activatable_names(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    const bool gone = cancelled(error);
    g_error_free(error);
    if (gone) return;
  }
  // A failure other than cancelling counts as "not activatable": the fact is then known, and a
  // running server is still enough.
  bool activatable = false;
  if (reply != nullptr) {
    GVariant* list = g_variant_get_child_value(reply, 0);
    gsize count = 0;
    const gchar** names = g_variant_get_strv(list, &count);
    for (gsize i = 0; i < count && !activatable; ++i) activatable = g_strcmp0(names[i], service) == 0;
    // Frees only the array; the strings belong to `list`, which therefore has to go after it.
    g_free(names);
    g_variant_unref(list);
    g_variant_unref(reply);
  }
  auto* self = static_cast<DesktopNotifications*>(data);
  self->server_activatable_ = activatable;
  self->settle();
}

void DesktopNotifications::on_server_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) noexcept {
  auto* self = static_cast<DesktopNotifications*>(data);
  self->server_running_ = true;
  self->settle();
}

void DesktopNotifications::on_server_vanished(GDBusConnection*, const gchar*, gpointer data) noexcept {
  auto* self = static_cast<DesktopNotifications*>(data);
  self->server_running_ = false;
  self->settle();
}

gboolean DesktopNotifications::on_silence(gpointer data) noexcept {
  auto* self = static_cast<DesktopNotifications*>(data);
  // Cleared first: returning G_SOURCE_REMOVE ends this source, and a callback that queues a new
  // request must be able to start another timer.
  self->silence_timer_ = 0;
  for (auto& then : std::exchange(self->waiting_, {})) contained("answering a notification request", [&] { then(false); });
  return G_SOURCE_REMOVE;
}

// An empty optional means "not heard yet", which differs from false: with running false and
// activatable still empty, this is not ready.
bool DesktopNotifications::ready() const {
  return no_bus_ || (server_running_.has_value() && server_activatable_.has_value());
}

PermissionState DesktopNotifications::state() const {
  if (!ready() || no_bus_) return PermissionState::denied;
  // Both optionals hold a value here, as ready() was checked and the no-bus case has left. A
  // server that is only activatable counts, because the bus starts it when a call arrives.
  return *server_running_ || *server_activatable_ ? PermissionState::granted : PermissionState::denied;
}

void DesktopNotifications::settle() {
  if (!ready()) return;
  if (silence_timer_ != 0) g_source_remove(std::exchange(silence_timer_, 0));
  // True means that the facts are known, not that a bus exists. The queue is moved out first, so
  // that a callback may add to it.
  for (auto& then : std::exchange(waiting_, {})) contained("answering a notification request", [&] { then(true); });
}

void DesktopNotifications::when_ready(std::function<void(bool)> then) {
  if (ready()) return then(true);
  waiting_.push_back(std::move(then));
  // One timer serves the whole queue: a request that comes 1500 ms after the first waits at most
  // about 500 ms more.
  if (silence_timer_ == 0) silence_timer_ = g_timeout_add(bus_timeout_ms, on_silence, this);
}

void DesktopNotifications::permission(std::function<void(PermissionState)> done) {
  when_ready([this, done = std::move(done)](bool ready) { done(ready ? state() : PermissionState::denied); });
}

void DesktopNotifications::notify(const NotificationRequest& request, std::function<void(HostError)> done) {
  when_ready([this, request, done = std::move(done)](bool ready) mutable {
    if (!ready) return done("the session bus does not answer");
    if (bus_ == nullptr) return done("no session bus to show notifications on");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    // ID 0 replaces no earlier notification, the null pointer makes an empty action list, and -1
    // leaves the expiry to the server.
    GVariant* args = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, desktop_entry_.c_str(),
                                   request.title.c_str(), request.body.value_or("").c_str(), nullptr, &hints, -1);
    auto* pending = new std::function<void(HostError)>(std::move(done));
    // Sent without the cancellable, and the callback uses nothing of this object, so a
    // notification under way can still report after the object is gone.
    g_dbus_connection_call(
        bus_, service, service_path, service, "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        bus_timeout_ms, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) noexcept {
          std::unique_ptr<std::function<void(HostError)>> finish(static_cast<std::function<void(HostError)>*>(data));
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (reply != nullptr) g_variant_unref(reply);
          contained("reporting a notification", [&] { (*finish)(reply != nullptr ? HostError() : error_text(error)); });
        },
        pending);
  });
}

}  // namespace nakhlora::gtk
