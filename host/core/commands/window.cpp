// window.*: the window's state, size, position and monitors, and what the title bar does to it.
// Each command acts on the window named by `label`, or on the caller's own window without one.
#include <algorithm>

#include "core/commands/command.hpp"
#include "core/commands/geometry_json.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

// The reading operations and the drag region's toggle; what changes the window is granted singly.
constexpr std::string_view window_default = "window:default";

// A monitor without a name gets a null `name`. The work area is nested with its own position and
// size, apart from those of the whole monitor.
json monitor_json(const Monitor& m) {
  return {{"name", m.name ? json(*m.name) : json(nullptr)},
          {"size", to_json(m.size)},
          {"position", to_json(m.position)},
          {"scaleFactor", m.scale_factor},
          {"workArea", {{"position", to_json(m.work_area_position)}, {"size", to_json(m.work_area_size)}}}};
}

// For lookups that may find no monitor: the page then gets null, not a rejection.
json monitor_json(const std::optional<Monitor>& m) { return m ? monitor_json(*m) : json(nullptr); }

// Gives the label of a window that exists now, or nothing once the call has been rejected. The
// handlers below start with it, and on an empty result they must return without answering again.
std::optional<std::string> target_window(Context& cx, Call& call) {
  std::optional<std::string> label;
  if (!call.optional_string("label", label)) return std::nullopt;
  std::string name = label.value_or(call.caller().window_label);
  auto windows = cx.host.window_labels();
  // The caller's own window is checked too, so the label passed on was in the host's list a moment
  // before.
  if (std::find(windows.begin(), windows.end(), name) == windows.end()) {
    call.reject("window `" + name + "` not found");
    return std::nullopt;
  }
  return name;
}

// Builds a handler from a pointer to a host method that takes only the window's label, so a simple
// window operation needs just a row in the table. The host's error, or its absence, becomes the
// answer.
Handler action(HostError (HostServices::*act)(const std::string&)) {
  return [act](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.take()(from_host_error((cx.host.*act)(*window)));
  };
}

// Builds a handler that reads the window's facts and answers with one of them. Each call fetches
// the whole WindowFacts afresh, so a page that asks for size and position in two calls may get
// values from different moments.
Handler fact(json (*project)(const WindowFacts&)) {
  return [project](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.resolve(project(cx.host.window_facts(*window)));
  };
}

// For questions that the window's facts don't answer, such as those about monitors. `ask` gets the
// host and the checked label, and may ignore the label.
Handler query(json (*ask)(HostServices&, const std::string& window)) {
  return [ask](Context& cx, Call& call) {
    if (auto window = target_window(cx, call)) call.resolve(ask(cx.host, *window));
  };
}

// Written out because it needs an argument beyond the window, which action cannot pass. The window
// is checked first, so an unknown label is reported before a missing or wrong `value`.
void set_fullscreen(Context& cx, Call& call) {
  auto window = target_window(cx, call);
  if (!window) return;
  const json* value = call.need("value", ArgType::boolean);
  if (!value) return;
  call.take()(from_host_error(cx.host.set_fullscreen(*window, value->get<bool>())));
}

void monitor_from_point(Context& cx, Call& call) {
  // The window only has to exist; the search below covers all monitors, whichever window was
  // named.
  if (!target_window(cx, call)) return;
  const json* x = call.need("x", ArgType::number);
  if (!x) return;
  const json* y = call.need("y", ArgType::number);
  if (!y) return;
  double px = x->get<double>();
  double py = y->get<double>();
  for (const auto& m : cx.host.monitors()) {
    auto left = static_cast<double>(m.position.x);
    auto top = static_cast<double>(m.position.y);
    // Left and top edges belong to a monitor, right and bottom edges do not, so a point on the
    // border of two neighbours matches one. With monitors 1920 wide at x 0 and x 1920, the point x
    // 1919.5 is on the first and x 1920 on the second. If monitors overlap, as when mirrored, the
    // first in the host's list wins.
    if (px >= left && px < left + static_cast<double>(m.size.width) && py >= top &&
        py < top + static_cast<double>(m.size.height)) {
      call.resolve(monitor_json(m));
      return;
    }
  }
  // A point outside every monitor is a valid question with no match, so it resolves with null.
  call.resolve(nullptr);
}

void cursor_position(Context& cx, Call& call) {
  if (!target_window(cx, call)) return;
  // Here an absent value is a rejection, unlike the monitor queries, which answer null.
  if (auto position = cx.host.cursor_position()) {
    call.resolve(to_json(*position));
  } else {
    call.reject("the cursor position is not available");
  }
}

}  // namespace

// Ties each name to its permissions and handler. toggleMaximize and internalToggleMaximize run the
// same host method and differ only in the permission they need: the internal one comes with the
// default set. Commands that read use the default permission, so a new command that changes the
// window should get a permission of its own.
CommandGroup window_commands() {
  return {"window",
          {
              {"window.minimize", {"window:allow-minimize"}, action(&HostServices::minimize)},
              {"window.toggleMaximize", {"window:allow-toggle-maximize"}, action(&HostServices::toggle_maximize)},
              {"window.internalToggleMaximize", {window_default}, action(&HostServices::toggle_maximize)},
              {"window.close", {"window:allow-close"}, action(&HostServices::close)},
              {"window.startDragging", {"window:allow-start-dragging"}, action(&HostServices::start_dragging)},
              {"window.setFullscreen", {"window:allow-set-fullscreen"}, set_fullscreen},
              {"window.innerSize", {window_default}, fact([](const WindowFacts& f) { return to_json(f.inner_size); })},
              {"window.outerSize", {window_default}, fact([](const WindowFacts& f) { return to_json(f.outer_size); })},
              {"window.innerPosition", {window_default},
               fact([](const WindowFacts& f) { return to_json(f.inner_position); })},
              {"window.outerPosition", {window_default},
               fact([](const WindowFacts& f) { return to_json(f.outer_position); })},
              {"window.scaleFactor", {window_default}, fact([](const WindowFacts& f) { return json(f.scale_factor); })},
              {"window.title", {window_default}, fact([](const WindowFacts& f) { return json(f.title); })},
              {"window.theme", {window_default}, fact([](const WindowFacts& f) {
                 // A theme the host does not know is null, so the page can tell it from "light".
                 if (!f.theme) return json(nullptr);
                 return json(*f.theme == Theme::dark ? "dark" : "light");
               })},
              {"window.isFocused", {window_default}, fact([](const WindowFacts& f) { return json(f.focused); })},
              {"window.isVisible", {window_default}, fact([](const WindowFacts& f) { return json(f.visible); })},
              {"window.isDecorated", {window_default}, fact([](const WindowFacts& f) { return json(f.decorated); })},
              {"window.isResizable", {window_default}, fact([](const WindowFacts& f) { return json(f.resizable); })},
              {"window.isMaximizable", {window_default}, fact([](const WindowFacts& f) { return json(f.maximizable); })},
              {"window.isMinimizable", {window_default}, fact([](const WindowFacts& f) { return json(f.minimizable); })},
              {"window.isClosable", {window_default}, fact([](const WindowFacts& f) { return json(f.closable); })},
              {"window.isEnabled", {window_default}, fact([](const WindowFacts& f) { return json(f.enabled); })},
              {"window.isAlwaysOnTop", {window_default}, fact([](const WindowFacts& f) { return json(f.always_on_top); })},
              {"window.isFullscreen", {window_default}, fact([](const WindowFacts& f) { return json(f.fullscreen); })},
              {"window.isMinimized", {window_default}, fact([](const WindowFacts& f) { return json(f.minimized); })},
              {"window.isMaximized", {window_default, "window:allow-is-maximized"},
               fact([](const WindowFacts& f) { return json(f.maximized); })},
              {"window.currentMonitor", {window_default},
               query([](HostServices& host, const std::string& window) { return monitor_json(host.current_monitor(window)); })},
              {"window.primaryMonitor", {window_default},
               query([](HostServices& host, const std::string&) { return monitor_json(host.primary_monitor()); })},
              {"window.availableMonitors", {window_default}, query([](HostServices& host, const std::string&) {
                 // Starts as an explicit array, so that a host reporting no monitors gives the
                 // page [] and not null.
                 json list = json::array();
                 for (const auto& m : host.monitors()) list.push_back(monitor_json(m));
                 return list;
               })},
              {"window.monitorFromPoint", {window_default}, monitor_from_point},
              {"window.cursorPosition", {window_default}, cursor_position},
              {"window.getAllWindows", {window_default},
               [](Context& cx, Call& call) { call.resolve(cx.host.window_labels()); }},
          }};
}

}  // namespace nakhlora::commands
