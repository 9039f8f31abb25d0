// A desktop notification server for tests: owns org.freedesktop.Notifications on the session
// bus, answers like a real server and appends every Notify call as one JSON line to the file
// given as its argument. Prints "ready" once it owns the name; stops when the bus goes away or on
// SIGTERM.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// GDBus checks incoming calls against this XML before on_call runs: an unlisted method or wrongly
// typed arguments are answered with an error there. The Notify arguments must therefore stay in
// step with the format string in on_call.
constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

struct Server {
  std::string record_path;
  // The first Notify is answered with 1, the second with 2. The replaced id a caller passes is
  // read but not used, so a replacement gets a new number too.
  guint32 next_id = 1;
  GMainLoop* loop = nullptr;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* server = static_cast<Server*>(data);
  if (g_strcmp0(method, "Notify") == 0) {
    const char *app_name, *icon, *summary, *body;
    guint32 replaces;
    gint32 timeout;
    GVariant* actions;
    GVariant* hints;
    // The & strings are borrowed from params and must not be freed; the two @ values are new
    // references, released below.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    nlohmann::json record = {{"app_name", app_name}, {"app_icon", icon}, {"summary", summary},
                             {"body", body},         {"timeout", timeout}, {"hints", nlohmann::json::object()}};
    GVariantIter iter;
    const char* key;
    GVariant* value;
    g_variant_iter_init(&iter, hints);
    // Each step borrows the key but hands over a new reference to the value, so the loop body has
    // to unref it on every round.
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
      // Hints of other types are left out of the record: a byte hint beside a string hint leaves
      // just the string one.
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) record["hints"][key] = g_variant_get_string(value, nullptr);
      g_variant_unref(value);
    }
    g_variant_unref(actions);
    g_variant_unref(hints);
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the caller gets its id and a test may read it after that.
    std::ofstream(server->record_path, std::ios::app) << record.dump() << "\n";
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", server->next_id++));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    // A null value is sent as the empty tuple, which fits a method without out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const char* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else {
    // GetServerInformation is the one declared method left for this branch.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "nakhlora-tests", "1", "1.2"));
  }
}

// GDBus calls this before it asks for the name, so the object already answers when the name
// appears on the bus.
void on_bus(GDBusConnection* connection, const char*, gpointer data) {
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, data,
                                    nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void on_name_acquired(GDBusConnection*, const char*, gpointer) {
  std::puts("ready");
  // Output to a pipe is buffered in blocks, so without the flush a parent waiting for the word
  // would not see it.
  std::fflush(stdout);
}

// Also called when the bus can't be reached or another process holds the name. Then "ready" is not
// printed, and the program still ends with status 0.
void on_name_lost(GDBusConnection*, const char*, gpointer data) { g_main_loop_quit(static_cast<Server*>(data)->loop); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  Server server{argv[1]};
  // The loop must exist before the signal source and the name callbacks, which both quit it.
  server.loop = g_main_loop_new(nullptr, FALSE);
  // GLib runs this handler from the main loop, not in signal context, so quitting the loop here is
  // allowed.
  g_unix_signal_add(SIGTERM, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
                    server.loop);
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus,
                               on_name_acquired, on_name_lost, &server, nullptr);
  g_main_loop_run(server.loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(server.loop);
  return 0;
}
