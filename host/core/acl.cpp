#include "core/acl.hpp"

#include <glib.h>

#include <algorithm>
#include <array>

namespace nakhlora {
namespace {

using namespace std::string_view_literals;

constexpr std::array families{
    "window"sv, "webview"sv, "app"sv,   "event"sv, "notification"sv, "link"sv,
    "menu"sv,   "tray"sv,    "image"sv, "path"sv,  "resources"sv,
};

// Window default: every reading operation, plus the toggle the drag-region handler uses.
constexpr std::array window_default{
    "window.availableMonitors"sv, "window.currentMonitor"sv,  "window.cursorPosition"sv,
    "window.getAllWindows"sv,     "window.innerPosition"sv,   "window.innerSize"sv,
    "window.isAlwaysOnTop"sv,     "window.isClosable"sv,      "window.isDecorated"sv,
    "window.isEnabled"sv,         "window.isFocused"sv,       "window.isFullscreen"sv,
    "window.isMaximizable"sv,     "window.isMaximized"sv,     "window.isMinimizable"sv,
    "window.isMinimized"sv,       "window.isResizable"sv,     "window.isVisible"sv,
    "window.monitorFromPoint"sv,  "window.outerPosition"sv,   "window.outerSize"sv,
    "window.primaryMonitor"sv,    "window.scaleFactor"sv,     "window.theme"sv,
    "window.title"sv,             "window.internalToggleMaximize"sv,
};

constexpr std::array webview_default{
    "webview.getAllWebviews"sv,
    "webview.internalToggleDevtools"sv,
    "webview.webviewPosition"sv,
    "webview.webviewSize"sv,
};

constexpr std::array app_default{
    "app.bundleType"sv,     "app.identifier"sv,    "app.name"sv,    "app.registerListener"sv,
    "app.removeListener"sv, "app.hostVersion"sv,   "app.version"sv,
};

constexpr std::array event_default{
    "event.emit"sv, "event.emitTo"sv, "event.listen"sv, "event.unlisten"sv,
};

constexpr std::array menu_default{
    "menu.append"sv,           "menu.createDefault"sv,         "menu.get"sv,
    "menu.insert"sv,           "menu.isChecked"sv,             "menu.isEnabled"sv,
    "menu.items"sv,            "menu.new"sv,                   "menu.popup"sv,
    "menu.prepend"sv,          "menu.remove"sv,                "menu.removeAt"sv,
    "menu.setAccelerator"sv,   "menu.setAsAppMenu"sv,          "menu.setAsHelpMenuForNsapp"sv,
    "menu.setAsWindowMenu"sv,  "menu.setAsWindowsMenuForNsapp"sv, "menu.setChecked"sv,
    "menu.setEnabled"sv,       "menu.setIcon"sv,               "menu.setText"sv,
    "menu.text"sv,
};

constexpr std::array tray_default{
    "tray.getById"sv,   "tray.new"sv,         "tray.removeById"sv,
    "tray.setIcon"sv,   "tray.setIconAsTemplate"sv, "tray.setMenu"sv,
    "tray.setShowMenuOnLeftClick"sv, "tray.setTempDirPath"sv, "tray.setTitle"sv,
    "tray.setTooltip"sv, "tray.setVisible"sv,
};

constexpr std::array image_default{
    "image.fromBytes"sv, "image.fromPath"sv, "image.new"sv, "image.rgba"sv, "image.size"sv,
};

constexpr std::array path_default{
    "path.basename"sv, "path.dirname"sv,   "path.extname"sv, "path.isAbsolute"sv,
    "path.join"sv,     "path.normalize"sv, "path.resolve"sv, "path.resolveDirectory"sv,
};

constexpr std::array resources_default{"resources.close"sv};

constexpr std::array notification_default{
    "notification.batch"sv,          "notification.cancel"sv,
    "notification.checkPermissions"sv, "notification.createChannel"sv,
    "notification.deleteChannel"sv,  "notification.getActive"sv,
    "notification.getPending"sv,     "notification.isPermissionGranted"sv,
    "notification.listChannels"sv,   "notification.notify"sv,
    "notification.permissionState"sv, "notification.registerActionTypes"sv,
    "notification.registerListener"sv, "notification.removeActive"sv,
    "notification.requestPermission"sv, "notification.show"sv,
};

constexpr std::array link_default{"link.open"sv};

// Single grants: what the title bar does to its window, and what the notification facility asks.
constexpr std::array allow_minimize{"window.minimize"sv};
constexpr std::array allow_toggle_maximize{"window.toggleMaximize"sv};
constexpr std::array allow_close{"window.close"sv};
constexpr std::array allow_start_dragging{"window.startDragging"sv};
constexpr std::array allow_set_fullscreen{"window.setFullscreen"sv};
constexpr std::array allow_is_maximized{"window.isMaximized"sv};
constexpr std::array allow_notify{"notification.notify"sv};
constexpr std::array allow_request_permission{"notification.requestPermission"sv};
constexpr std::array allow_is_permission_granted{"notification.isPermissionGranted"sv};

constexpr std::array app_sets{
    PermissionSet{"window:default", window_default},
    PermissionSet{"webview:default", webview_default},
    PermissionSet{"app:default", app_default},
    PermissionSet{"event:default", event_default},
    PermissionSet{"menu:default", menu_default},
    PermissionSet{"tray:default", tray_default},
    PermissionSet{"image:default", image_default},
    PermissionSet{"path:default", path_default},
    PermissionSet{"resources:default", resources_default},
    PermissionSet{"notification:default", notification_default},
    PermissionSet{"link:default", link_default},
    PermissionSet{"window:allow-minimize", allow_minimize},
    PermissionSet{"window:allow-toggle-maximize", allow_toggle_maximize},
    PermissionSet{"window:allow-close", allow_close},
    PermissionSet{"window:allow-start-dragging", allow_start_dragging},
    PermissionSet{"window:allow-set-fullscreen", allow_set_fullscreen},
    PermissionSet{"window:allow-is-maximized", allow_is_maximized},
    PermissionSet{"notification:allow-notify", allow_notify},
    PermissionSet{"notification:allow-request-permission", allow_request_permission},
    PermissionSet{"notification:allow-is-permission-granted", allow_is_permission_granted},
};

bool glob_matches(const std::vector<std::string>& patterns, const std::string& text) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return g_pattern_match_simple(pattern.c_str(), text.c_str()) != FALSE;
  });
}

void add_missing(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const auto& item : from) {
    if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
  }
}

}  // namespace

Acl Acl::from_sets(std::span<const PermissionSet> sets, const AclEntry& entry) {
  Acl acl;
  for (const auto& set : sets) {
    for (auto command : set.commands) acl.grant(command, entry);
  }
  return acl;
}

void Acl::grant(std::string_view command, const AclEntry& entry) {
  auto it = entries_.find(command);
  if (it == entries_.end()) {
    entries_.emplace(std::string(command), entry);
    return;
  }
  add_missing(it->second.windows, entry.windows);
  add_missing(it->second.webviews, entry.webviews);
  it->second.remote = it->second.remote || entry.remote;
}

const AclEntry* Acl::find(std::string_view command) const {
  auto it = entries_.find(command);
  return it == entries_.end() ? nullptr : &it->second;
}

AclDecision Acl::check(std::string_view command, const CallerInfo& caller) const {
  if (!in_command_family(command)) return AclDecision::not_found;
  const AclEntry* entry = find(command);
  if (entry == nullptr) return AclDecision::not_allowed;
  if (!caller.local && !entry->remote) return AclDecision::not_allowed;
  // Labels with an embedded NUL would be cut short by the C matcher; they match nothing.
  if (caller.window_label.find('\0') != std::string::npos ||
      caller.webview_label.find('\0') != std::string::npos) {
    return AclDecision::not_allowed;
  }
  if (glob_matches(entry->windows, caller.window_label) ||
      glob_matches(entry->webviews, caller.webview_label)) {
    return AclDecision::allowed;
  }
  return AclDecision::not_allowed;
}

std::span<const std::string_view> command_families() { return families; }

bool in_command_family(std::string_view command) {
  auto dot = command.find('.');
  if (dot == std::string_view::npos || dot + 1 == command.size()) return false;
  auto family = command.substr(0, dot);
  return std::find(families.begin(), families.end(), family) != families.end();
}

std::span<const PermissionSet> app_permission_sets() { return app_sets; }

Acl make_app_acl() {
  return Acl::from_sets(app_sets, AclEntry{.windows = {"main"}, .webviews = {}, .remote = false});
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_message(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace nakhlora
