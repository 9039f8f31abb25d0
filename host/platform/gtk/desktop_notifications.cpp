#include "platform/gtk/desktop_notifications.hpp"

#include <memory>
#include <string_view>

namespace nakhlora::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr int bus_timeout_ms = 2000;

std::string error_text(GError* error) {
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Whether the bus daemon answers `method` of org.freedesktop.DBus in a way that names the service.
bool bus_knows_service(GDBusConnection* bus, const char* method, GVariant* args) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", method, args, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, bus_timeout_ms, nullptr, nullptr);
  if (reply == nullptr) return false;
  bool known = false;
  GVariant* value = g_variant_get_child_value(reply, 0);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
    known = g_variant_get_boolean(value);
  } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize count = 0;
    const gchar** names = g_variant_get_strv(value, &count);
    for (gsize i = 0; i < count && !known; ++i) known = std::string_view(names[i]) == service;
    g_free(names);
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return known;
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name, std::string desktop_entry)
    : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

DesktopNotifications::~DesktopNotifications() {
  if (bus_ != nullptr) g_object_unref(bus_);
}

GDBusConnection* DesktopNotifications::bus() {
  if (bus_tried_) return bus_;
  bus_tried_ = true;
  // Without a configured bus GIO would fall back to X11 autolaunch, which spawns a bus daemon
  // that outlives the program; no bus means no notifications instead.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool usable = address != nullptr && !std::string_view(address).starts_with("autolaunch:");
  g_free(address);
  if (usable) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus_;
}

void DesktopNotifications::notify(const NotificationRequest& request, std::function<void(HostError)> done) {
  GDBusConnection* connection = bus();
  if (connection == nullptr) {
    done("no session bus to show notifications on");
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
  GVariant* args = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, desktop_entry_.c_str(),
                                 request.title.c_str(), request.body.value_or("").c_str(), nullptr, &hints, -1);
  auto* pending = new std::function<void(HostError)>(std::move(done));
  g_dbus_connection_call(
      connection, service, service_path, service, "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      bus_timeout_ms, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(HostError)>> finish(static_cast<std::function<void(HostError)>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply == nullptr) {
          (*finish)(error_text(error));
          return;
        }
        g_variant_unref(reply);
        (*finish)(std::nullopt);
      },
      pending);
}

PermissionState DesktopNotifications::permission() {
  GDBusConnection* connection = bus();
  if (connection == nullptr) return PermissionState::denied;
  if (bus_knows_service(connection, "NameHasOwner", g_variant_new("(s)", service)) ||
      bus_knows_service(connection, "ListActivatableNames", nullptr)) {
    return PermissionState::granted;
  }
  return PermissionState::denied;
}

}  // namespace nakhlora::gtk
