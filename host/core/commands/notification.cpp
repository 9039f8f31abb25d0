// notification.*: desktop notifications and their permission. Channels, pending and active
// notifications, actions and listeners are allowed but this host does not provide them.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

// Listed in each row below; some rows also name a narrower permission for that one command.
constexpr std::string_view notification_default = "notification:default";

std::string_view permission_text(PermissionState state) {
  switch (state) {
    case PermissionState::granted: return "granted";
    case PermissionState::denied: return "denied";
    case PermissionState::prompt: return "prompt";
    case PermissionState::prompt_with_rationale: return "prompt-with-rationale";
  }
  // Reached only by a value outside the enumerators; the answer then is the one that grants
  // nothing.
  return "denied";
}

// Both prompt states become null, so the page can tell "not decided yet" from a refusal, which is
// false.
json granted_or_null(PermissionState state) {
  switch (state) {
    case PermissionState::granted: return true;
    case PermissionState::denied: return false;
    default: return nullptr;
  }
}

// Only `title` is required. The answer waits for the host's callback, so a failure to show the
// notification reaches the page as this call's result.
void notify(Context& cx, Call& call) {
  const json* options = call.need("options", ArgType::object);
  if (!options) return;
  const json* title = call.need(*options, "title", "options.title", ArgType::string);
  if (!title) return;
  const json* body = nullptr;
  // A missing body is no error: the pointer stays null and the request carries no body. False
  // means the lookup failed, and the handler stops.
  if (!call.lookup(*options, "body", "options.body", ArgType::string, body)) return;
  NotificationRequest request{title->get<std::string>(),
                              body ? std::optional(body->get<std::string>()) : std::nullopt};
  auto done = call.take();
  cx.host.notify(request, [done](HostError error) { done(from_host_error(error)); });
}

// A query of the permission, answered as `project` shows the state.
Handler permission_query(json (*project)(PermissionState)) {
  // `project` is a plain function pointer, so the table can pass a named function or a lambda
  // without captures. The three query commands share this code and differ only in the shape of
  // their answer: true, false or null; a text; or an object with `display`.
  return [project](Context& cx, Call& call) {
    auto done = call.take();
    cx.host.notification_permission([done, project](PermissionState state) { done(Reply::resolved(project(state))); });
  };
}

// Answers with the same texts as permissionState, once the host reports the state after the
// request.
void request_permission(Context& cx, Call& call) {
  auto done = call.take();
  cx.host.request_notification_permission(
      [done](PermissionState state) { done(Reply::resolved(permission_text(state))); });
}

}  // namespace

// Rows with a null handler keep a command known and permitted although nothing here carries it
// out. A new handler takes the place of the nullptr in its row.
CommandGroup notification_commands() {
  return {"notification",
          {
              {"notification.notify", {notification_default, "notification:allow-notify"}, notify},
              {"notification.requestPermission", {notification_default, "notification:allow-request-permission"},
               request_permission},
              {"notification.isPermissionGranted", {notification_default, "notification:allow-is-permission-granted"},
               permission_query(granted_or_null)},
              {"notification.permissionState", {notification_default},
               permission_query([](PermissionState state) { return json(permission_text(state)); })},
              {"notification.checkPermissions", {notification_default},
               permission_query([](PermissionState state) { return json{{"display", permission_text(state)}}; })},
              {"notification.batch", {notification_default}, nullptr},
              {"notification.cancel", {notification_default}, nullptr},
              {"notification.createChannel", {notification_default}, nullptr},
              {"notification.deleteChannel", {notification_default}, nullptr},
              {"notification.getActive", {notification_default}, nullptr},
              {"notification.getPending", {notification_default}, nullptr},
              {"notification.listChannels", {notification_default}, nullptr},
              {"notification.registerActionTypes", {notification_default}, nullptr},
              {"notification.registerListener", {notification_default}, nullptr},
              {"notification.removeActive", {notification_default}, nullptr},
              {"notification.show", {notification_default}, nullptr},
          }};
}

}  // namespace nakhlora::commands
