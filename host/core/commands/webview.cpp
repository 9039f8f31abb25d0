// webview.*: the web views, their place in their window, and the developer tools. Each command
// acts on the web view named by `label`, or on the caller's own without one.
#include <algorithm>

#include "core/commands/command.hpp"
#include "core/commands/geometry_json.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

constexpr std::string_view webview_default = "webview:default";

// Gives the label of a web view that exists now, or nothing once the call has been answered. The
// handlers below go through it before they pass a label to the host.
std::optional<std::string> target_webview(Context& cx, Call& call) {
  std::optional<std::string> label;
  if (!call.optional_string("label", label)) return std::nullopt;
  std::string name = label.value_or(call.caller().webview_label);
  // The caller's own label is looked up as well, so a call whose web view has gone is rejected
  // like one naming an unknown label.
  auto webviews = cx.host.webviews();
  bool exists = std::any_of(webviews.begin(), webviews.end(), [&](const WebviewInfo& w) { return w.label == name; });
  if (!exists) {
    call.reject("webview `" + name + "` not found");
    return std::nullopt;
  }
  return name;
}

// Takes no label and lists the web views of all windows, each with the window it sits in; with
// none the answer is an empty array, not null.
void get_all_webviews(Context& cx, Call& call) {
  json list = json::array();
  for (const auto& w : cx.host.webviews()) list.push_back({{"label", w.label}, {"windowLabel", w.window_label}});
  call.resolve(std::move(list));
}

// Position and size come from the same bounds, read afresh for each call, so two calls may see
// different moments.
void webview_position(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.resolve(to_json(cx.host.webview_bounds(*webview).position));
}

void webview_size(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.resolve(to_json(cx.host.webview_bounds(*webview).size));
}

// The host answers directly, so the taken answer is used on the spot.
void toggle_devtools(Context& cx, Call& call) {
  if (auto webview = target_webview(cx, call)) call.take()(from_host_error(cx.host.toggle_devtools(*webview)));
}

}  // namespace

CommandGroup webview_commands() {
  return {"webview",
          {
              {"webview.getAllWebviews", {webview_default}, get_all_webviews},
              {"webview.webviewPosition", {webview_default}, webview_position},
              {"webview.webviewSize", {webview_default}, webview_size},
              {"webview.internalToggleDevtools", {webview_default}, toggle_devtools},
          }};
}

}  // namespace nakhlora::commands
