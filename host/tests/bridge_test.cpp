#include "core/bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nakhlora {
namespace {

using nlohmann::json;

// A window system that records what it was asked to do. Operations that may finish later
// either finish at once or wait until the test completes them.
class FakeHost : public HostServices {
 public:
  std::vector<std::string> log;
  WindowFacts facts;
  bool defer = false;
  std::vector<std::function<void(HostError)>> pending;
  std::vector<std::function<void(PermissionState)>> pending_permission;
  HostError failure;  // what the next operation answers
  PermissionState permission = PermissionState::denied;
  struct Run {
    std::string webview;
    std::uint64_t callback;
    json argument;
  };
  std::vector<Run> runs;

  FakeHost() {
    facts.inner_size = {1280, 800};
    facts.outer_size = {1290, 830};
    facts.inner_position = {320, 140};
    facts.outer_position = {315, 110};
    facts.scale_factor = 1.5;
    facts.title = "Nakhlora AI";
    facts.theme = Theme::dark;
    facts.focused = facts.visible = facts.resizable = facts.maximizable = true;
    facts.minimizable = facts.closable = facts.enabled = true;
  }

  std::vector<std::string> window_labels() override { return {"main"}; }
  std::vector<WebviewInfo> webviews() override { return {{"main", "main"}}; }
  WindowFacts window_facts(const std::string&) override { return facts; }
  HostError minimize(const std::string& w) override { return record("minimize " + w); }
  HostError toggle_maximize(const std::string& w) override {
    facts.maximized = !facts.maximized;
    return record("toggle_maximize " + w);
  }
  HostError close(const std::string& w) override { return record("close " + w); }
  HostError start_dragging(const std::string& w) override { return record("start_dragging " + w); }
  HostError set_fullscreen(const std::string& w, bool on) override {
    return record("set_fullscreen " + w + (on ? " on" : " off"));
  }
  std::vector<Monitor> monitors() override { return {left_monitor(), right_monitor()}; }
  std::optional<Monitor> primary_monitor() override { return left_monitor(); }
  std::optional<Monitor> current_monitor(const std::string&) override { return right_monitor(); }
  std::optional<PhysicalPosition> cursor_position() override { return PhysicalPosition{640, 360}; }
  WebviewBounds webview_bounds(const std::string&) override { return {{0, 0}, {1280, 800}}; }
  HostError toggle_devtools(const std::string& w) override { return record("toggle_devtools " + w); }
  std::string host_version() override { return "2.50.4"; }
  std::optional<std::string> bundle_type() override { return std::nullopt; }
  void open_uri(const std::string& uri, std::function<void(HostError)> done) override {
    finish("open_uri " + uri, std::move(done));
  }
  void notify(const NotificationRequest& r, std::function<void(HostError)> done) override {
    finish("notify " + r.title + "|" + r.body.value_or("<none>"), std::move(done));
  }
  void notification_permission(std::function<void(PermissionState)> done) override { done(permission); }
  void request_notification_permission(std::function<void(PermissionState)> done) override {
    log.push_back("request_permission");
    if (defer) {
      pending_permission.push_back(std::move(done));
    } else {
      done(permission);
    }
  }
  void run_callback(const std::string& webview, std::uint64_t callback, const json& argument) override {
    runs.push_back({webview, callback, argument});
  }

  static Monitor left_monitor() {
    return {"HDMI-1", {1920, 1080}, {0, 0}, 1.0, {1920, 1050}, {0, 30}};
  }
  static Monitor right_monitor() {
    return {std::nullopt, {2560, 1440}, {1920, 0}, 2.0, {2560, 1440}, {1920, 0}};
  }

 private:
  HostError record(std::string entry) {
    log.push_back(std::move(entry));
    return failure;
  }
  void finish(std::string entry, std::function<void(HostError)> done) {
    log.push_back(std::move(entry));
    if (defer) {
      pending.push_back(std::move(done));
    } else {
      done(failure);
    }
  }
};

const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const CallerInfo main_caller{"main", "main", true};

json monitor_json(const Monitor& m) {
  return {{"name", m.name ? json(*m.name) : json(nullptr)},
          {"size", {{"width", m.size.width}, {"height", m.size.height}}},
          {"position", {{"x", m.position.x}, {"y", m.position.y}}},
          {"scaleFactor", m.scale_factor},
          {"workArea",
           {{"position", {{"x", m.work_area_position.x}, {"y", m.work_area_position.y}}},
            {"size", {{"width", m.work_area_size.width}, {"height", m.work_area_size.height}}}}}};
}

class BridgeTest : public ::testing::Test {
 protected:
  FakeHost host;
  Bridge bridge{BridgeKey::from_text(key), make_app_acl(), make_config("https://s", "https://f"), host};

  // Sends one raw message; the list fills with its answers, also ones that come later.
  std::shared_ptr<std::vector<Reply>> post(std::string_view message, const CallerInfo& caller = main_caller) {
    auto replies = std::make_shared<std::vector<Reply>>();
    bridge.handle(message, caller, [replies](Reply r) { replies->push_back(std::move(r)); });
    return replies;
  }

  // Sends a command with the right key and expects exactly one answer at once.
  Reply call(const std::string& cmd, const json& args = json::object(), const CallerInfo& caller = main_caller) {
    auto replies = post(key + "\n" + json{{"cmd", cmd}, {"args", args}}.dump(), caller);
    EXPECT_EQ(replies->size(), 1u) << cmd;
    return replies->empty() ? Reply::ignored() : replies->front();
  }

  static std::string describe(const Reply& r) {
    switch (r.kind()) {
      case Reply::Kind::resolve: return "resolved " + r.value_text();
      case Reply::Kind::reject: return "rejected \"" + r.error() + "\"";
      case Reply::Kind::ignore: return "ignored";
    }
    return "?";
  }

  void expect_resolved(const Reply& r, const json& value, const std::string& what) {
    EXPECT_EQ(r.kind(), Reply::Kind::resolve) << what << ": " << describe(r);
    EXPECT_EQ(r.value(), value) << what;
  }
  void expect_rejected(const Reply& r, const std::string& text, const std::string& what) {
    EXPECT_EQ(r.kind(), Reply::Kind::reject) << what << ": " << describe(r);
    EXPECT_EQ(r.error(), text) << what;
  }
};

// Every command this host carries out, with arguments, its answer and what the host was asked.
struct Carried {
  std::string cmd;
  json args;
  json result;
  std::string host_call;  // empty: the host was asked to change nothing
};

std::vector<Carried> carried_out() {
  const auto left = monitor_json(FakeHost::left_monitor());
  const auto right = monitor_json(FakeHost::right_monitor());
  return {
      {"window.minimize", {{"label", "main"}}, nullptr, "minimize main"},
      {"window.toggleMaximize", {{"label", "main"}}, nullptr, "toggle_maximize main"},
      {"window.internalToggleMaximize", json::object(), nullptr, "toggle_maximize main"},
      {"window.close", {{"label", "main"}}, nullptr, "close main"},
      {"window.startDragging", json::object(), nullptr, "start_dragging main"},
      {"window.setFullscreen", {{"label", "main"}, {"value", true}}, nullptr, "set_fullscreen main on"},
      {"window.innerSize", json::object(), {{"width", 1280}, {"height", 800}}, ""},
      {"window.outerSize", json::object(), {{"width", 1290}, {"height", 830}}, ""},
      {"window.innerPosition", json::object(), {{"x", 320}, {"y", 140}}, ""},
      {"window.outerPosition", json::object(), {{"x", 315}, {"y", 110}}, ""},
      {"window.scaleFactor", json::object(), 1.5, ""},
      {"window.title", json::object(), "Nakhlora AI", ""},
      {"window.theme", json::object(), "dark", ""},
      {"window.isFocused", json::object(), true, ""},
      {"window.isVisible", json::object(), true, ""},
      {"window.isDecorated", json::object(), false, ""},
      {"window.isResizable", json::object(), true, ""},
      {"window.isMaximizable", json::object(), true, ""},
      {"window.isMinimizable", json::object(), true, ""},
      {"window.isClosable", json::object(), true, ""},
      {"window.isEnabled", json::object(), true, ""},
      {"window.isAlwaysOnTop", json::object(), false, ""},
      {"window.isFullscreen", json::object(), false, ""},
      {"window.isMinimized", json::object(), false, ""},
      {"window.isMaximized", {{"label", "main"}}, false, ""},
      {"window.currentMonitor", json::object(), right, ""},
      {"window.primaryMonitor", json::object(), left, ""},
      {"window.availableMonitors", json::object(), json::array({left, right}), ""},
      {"window.monitorFromPoint", {{"x", 1920}, {"y", 10.5}}, right, ""},
      {"window.cursorPosition", json::object(), {{"x", 640}, {"y", 360}}, ""},
      {"window.getAllWindows", json::object(), json::array({"main"}), ""},
      {"webview.getAllWebviews", json::object(), json::array({{{"label", "main"}, {"windowLabel", "main"}}}), ""},
      {"webview.webviewPosition", json::object(), {{"x", 0}, {"y", 0}}, ""},
      {"webview.webviewSize", {{"label", "main"}}, {{"width", 1280}, {"height", 800}}, ""},
      {"webview.internalToggleDevtools", json::object(), nullptr, "toggle_devtools main"},
      {"app.name", json::object(), "Nakhlora AI", ""},
      {"app.version", json::object(), "1.0.0", ""},
      {"app.identifier", json::object(), "com.nakhlora.ai", ""},
      {"app.hostVersion", json::object(), "2.50.4", ""},
      {"app.bundleType", json::object(), nullptr, ""},
      {"link.open", {{"path", "https://example.com/a?b=c"}}, nullptr, "open_uri https://example.com/a?b=c"},
      {"notification.notify", {{"options", {{"title", "Hi"}, {"body", "there"}}}}, nullptr, "notify Hi|there"},
      {"notification.requestPermission", json::object(), "denied", "request_permission"},
      {"notification.isPermissionGranted", json::object(), false, ""},
      {"notification.permissionState", json::object(), "denied", ""},
      {"notification.checkPermissions", json::object(), {{"display", "denied"}}, ""},
      {"event.listen", {{"event", "theme-changed"}, {"handler", 7}}, 1, ""},
      {"event.unlisten", {{"event", "theme-changed"}, {"eventId", 1}}, nullptr, ""},
      {"event.emit", {{"event", "theme-changed"}, {"payload", 1}}, nullptr, ""},
      {"event.emitTo", {{"target", "main"}, {"event", "theme-changed"}}, nullptr, ""},
      {"path.basename", {{"path", "/a/b.txt"}}, "b.txt", ""},
      {"path.dirname", {{"path", "/a/b.txt"}}, "/a", ""},
      {"path.extname", {{"path", "/a/b.txt"}}, ".txt", ""},
      {"path.isAbsolute", {{"path", "/a"}}, true, ""},
      {"path.join", {{"paths", {"a", "b"}}}, "a/b", ""},
      {"path.normalize", {{"path", "a//b/../c"}}, "a/c", ""},
      {"path.resolve", {{"paths", {"/x", "y"}}}, "/x/y", ""},
  };
}

// Allowed, but this host builds no native menus, tray icons or images, and has no
// application-level listeners, standard-folder lookup or notification channels.
bool answered_not_found(const std::string& cmd) {
  static const std::set<std::string> named{
      "app.registerListener",       "app.removeListener",         "path.resolveDirectory",
      "notification.batch",         "notification.cancel",        "notification.createChannel",
      "notification.deleteChannel", "notification.getActive",     "notification.getPending",
      "notification.listChannels",  "notification.registerActionTypes", "notification.registerListener",
      "notification.removeActive",  "notification.show",
  };
  return cmd.starts_with("menu.") || cmd.starts_with("tray.") || cmd.starts_with("image.") || named.contains(cmd);
}

TEST_F(BridgeTest, EveryAllowedCommandIsCarriedOutOrAnsweredNotFound) {
  std::set<std::string> carried;
  for (const auto& c : carried_out()) {
    carried.insert(c.cmd);
    host.log.clear();
    expect_resolved(call(c.cmd, c.args), c.result, c.cmd);
    EXPECT_EQ(host.log, c.host_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.host_call})
        << c.cmd;
  }
  // resources.close is allowed and carried out, but no page ever holds a resource to close.
  expect_rejected(call("resources.close", {{"rid", 3}}), "resource id 3 is not held by this page", "resources.close");
  carried.insert("resources.close");

  const Acl acl = make_app_acl();
  for (const auto& [cmd, entry] : acl.entries()) {
    if (carried.contains(cmd)) {
      EXPECT_FALSE(answered_not_found(cmd)) << cmd;
      continue;
    }
    EXPECT_TRUE(answered_not_found(cmd)) << cmd << " is allowed but neither carried out nor listed";
    host.log.clear();
    expect_rejected(call(cmd), "Command " + cmd + " not found", cmd);
    EXPECT_TRUE(host.log.empty()) << cmd;
  }
}

TEST_F(BridgeTest, CommandsOffTheListAreRefusedAndNothingHappens) {
  const std::vector<std::string> refused{
      "window.maximize",        "window.unmaximize",     "window.unminimize",       "window.setSize",
      "window.setMinSize",      "window.setPosition",    "window.setTitle",         "window.hide",
      "window.show",            "window.create",         "window.destroy",          "window.center",
      "window.setDecorations",  "window.setAlwaysOnTop", "window.setFocus",         "window.setIcon",
      "window.setResizable",    "window.startResizeDragging", "window.setCursorPosition", "window.setEnabled",
      "webview.create",         "webview.setWebviewSize", "webview.setWebviewPosition", "webview.setWebviewZoom",
      "webview.webviewClose",   "webview.reparent",      "app.show",                "app.hide",
      "app.setTheme",           "event.once",            "notification.requestAccess", "link.reveal",
      "menu.destroy",           "tray.destroy",          "image.toBytes",           "path.homeDir",
      "resources.open",         "window.noSuchOperation",
  };
  for (const auto& cmd : refused) {
    expect_rejected(call(cmd, {{"label", "main"}}), "Command " + cmd + " not allowed by ACL", cmd);
  }
  EXPECT_TRUE(host.log.empty());
  EXPECT_FALSE(host.facts.maximized);
}

TEST_F(BridgeTest, NamesOutsideTheFamiliesAreNotFound) {
  for (std::string cmd : {"shell.execute", "fs.readFile", "greet", "", "window", "Window.minimize", "windowminimize"}) {
    expect_rejected(call(cmd), "Command " + cmd + " not found", cmd);
  }
}

TEST_F(BridgeTest, OnlyLocalPagesOfWindowMainAreAnswered) {
  const std::vector<CallerInfo> outsiders{
      {"main", "main", false},  // a page of another origin in the main window
      {"other", "other", true},
      {"", "", true},
  };
  for (const auto& caller : outsiders) {
    for (std::string cmd : {"window.minimize", "window.isMaximized", "link.open", "app.name"}) {
      expect_rejected(call(cmd, {{"path", "https://example.com"}}, caller), "Command " + cmd + " not allowed by ACL",
                      cmd + " from " + caller.window_label);
    }
    // The decision order: a name outside the families is not found whoever asks.
    expect_rejected(call("greet", json::object(), caller), "Command greet not found", "greet");
  }
  EXPECT_TRUE(host.log.empty());
}

TEST_F(BridgeTest, MessagesWithoutTheRightKeyAreIgnored) {
  const std::string body = R"({"cmd":"window.minimize","args":{}})";
  std::string flipped = key;
  flipped.back() = flipped.back() == 'f' ? 'e' : 'f';
  const std::vector<std::string> messages{
      body,                              // no key at all
      "\n" + body,                       // empty key
      flipped + "\n" + body,             // last character wrong
      key.substr(0, 63) + "\n" + body,   // one character short
      key + "0\n" + body,                // one character long
      key + " \n" + body,
      R"({"key":")" + key + R"(","cmd":"window.minimize"})",  // a key inside the body is no key
      key,                               // the key and nothing else
      std::string("\0", 1) + key + "\n" + body,
      "",
  };
  for (const auto& m : messages) {
    auto replies = post(m);
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_EQ(replies->front().kind(), Reply::Kind::ignore) << m;
  }
  EXPECT_TRUE(host.log.empty());
  // The same body with the key is carried out.
  expect_resolved(post(key + "\n" + body)->at(0), nullptr, "keyed");
  EXPECT_EQ(host.log, std::vector<std::string>{"minimize main"});
}

TEST_F(BridgeTest, MalformedBodiesAreRejected) {
  struct Case {
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases{
      {"", "malformed message: not valid JSON"},
      {"{", "malformed message: not valid JSON"},
      {R"({"cmd":"window.minimize",})", "malformed message: not valid JSON"},
      {"{\"cmd\":\"window.minimize\"}\xff", "malformed message: not valid JSON"},
      {"{\"cmd\":\"window.\xc3\x28\"}", "malformed message: not valid JSON"},  // bad UTF-8 in a string
      {R"({"cmd":"\ud800"})", "malformed message: not valid JSON"},            // lone surrogate
      {"[]", "malformed message: expected a JSON object"},
      {R"("window.minimize")", "malformed message: expected a JSON object"},
      {"{}", "malformed message: missing `cmd`"},
      {R"({"command":"window.minimize"})", "malformed message: missing `cmd`"},
      {R"({"cmd":5})", "malformed message: `cmd` must be a string"},
      {R"({"cmd":null})", "malformed message: `cmd` must be a string"},
      {R"({"cmd":"window.minimize","args":[]})", "invalid args for command `window.minimize`: expected an object"},
      {R"({"cmd":"window.minimize","args":null})", "invalid args for command `window.minimize`: expected an object"},
      {R"({"cmd":"window.minimize","args":"main"})", "invalid args for command `window.minimize`: expected an object"},
      {std::string(200, '[') + std::string(200, ']'), "malformed message: nested more than 128 levels deep"},
      {R"({"cmd":"event.emit","args":{"event":"a","payload":)" + std::string(100000, '[') + "}}",
       "malformed message: nested more than 128 levels deep"},
      {R"({"cmd":"app.name","args":{"pad":")" + std::string(1024 * 1024, 'x') + "\"}}",
       "malformed message: larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto replies = post(key + "\n" + c.body);
    ASSERT_EQ(replies->size(), 1u) << c.body;
    expect_rejected(replies->front(), c.error, c.body.substr(0, 60));
  }
  EXPECT_TRUE(host.log.empty());

  // Brackets inside strings are text, not nesting; 128 levels are fine.
  std::string deep_ok = R"({"cmd":"event.emit","args":{"event":"a","payload":)" + std::string(126, '[') +
                        R"("[[[[{{{{\"[[[")" + std::string(126, ']') + "}}";
  expect_resolved(post(key + "\n" + deep_ok)->at(0), nullptr, "deep payload");
  // A body of exactly 1 MiB is still read.
  std::string full = R"({"cmd":"app.name","args":{"pad":")";
  full += std::string(1024 * 1024 - full.size() - 3, 'x') + "\"}}";
  ASSERT_EQ(full.size(), 1024u * 1024u);
  expect_resolved(post(key + "\n" + full)->at(0), "Nakhlora AI", "1 MiB body");
}

TEST_F(BridgeTest, ArgumentsOfTheWrongTypeAreRejectedByName) {
  struct Case {
    std::string cmd;
    json args;
    std::string error;
  };
  const std::vector<Case> cases{
      {"window.minimize", {{"label", 5}}, "invalid args `label` for command `window.minimize`: expected a string"},
      {"window.isMaximized", {{"label", {"main"}}}, "invalid args `label` for command `window.isMaximized`: expected a string"},
      {"window.setFullscreen", {{"value", "yes"}}, "invalid args `value` for command `window.setFullscreen`: expected a boolean"},
      {"window.setFullscreen", json::object(), "invalid args `value` for command `window.setFullscreen`: missing required argument"},
      {"window.monitorFromPoint", {{"x", "1"}, {"y", 2}}, "invalid args `x` for command `window.monitorFromPoint`: expected a number"},
      {"window.monitorFromPoint", {{"x", 1}}, "invalid args `y` for command `window.monitorFromPoint`: missing required argument"},
      {"webview.webviewSize", {{"label", false}}, "invalid args `label` for command `webview.webviewSize`: expected a string"},
      {"link.open", json::object(), "invalid args `path` for command `link.open`: missing required argument"},
      {"link.open", {{"path", 1}}, "invalid args `path` for command `link.open`: expected a string"},
      {"link.open", {{"path", "https://example.com"}, {"with", "firefox"}},
       "invalid args `with` for command `link.open`: opening with a chosen program is not allowed"},
      {"notification.notify", json::object(), "invalid args `options` for command `notification.notify`: missing required argument"},
      {"notification.notify", {{"options", "Hi"}}, "invalid args `options` for command `notification.notify`: expected an object"},
      {"notification.notify", {{"options", {{"body", "x"}}}},
       "invalid args `options.title` for command `notification.notify`: missing required argument"},
      {"notification.notify", {{"options", {{"title", 1}}}},
       "invalid args `options.title` for command `notification.notify`: expected a string"},
      {"notification.notify", {{"options", {{"title", "t"}, {"body", 2}}}},
       "invalid args `options.body` for command `notification.notify`: expected a string"},
      {"event.listen", {{"event", "a"}, {"handler", -1}}, "invalid args `handler` for command `event.listen`: expected a non-negative integer"},
      {"event.listen", {{"event", "a"}, {"handler", 1.5}}, "invalid args `handler` for command `event.listen`: expected a non-negative integer"},
      {"event.listen", {{"event", "a b"}, {"handler", 1}},
       "invalid args `event` for command `event.listen`: an event name is made of letters, digits, `-`, `/`, `:` and `_`"},
      {"event.listen", {{"event", ""}, {"handler", 1}},
       "invalid args `event` for command `event.listen`: an event name is made of letters, digits, `-`, `/`, `:` and `_`"},
      {"event.unlisten", {{"event", "a"}}, "invalid args `eventId` for command `event.unlisten`: missing required argument"},
      {"event.emitTo", {{"event", "a"}}, "invalid args `target` for command `event.emitTo`: missing required argument"},
      {"event.emitTo", {{"event", "a"}, {"target", 3}}, "invalid args `target` for command `event.emitTo`: expected a label or an object"},
      {"event.emitTo", {{"event", "a"}, {"target", {{"label", 3}}}},
       "invalid args `target.label` for command `event.emitTo`: expected a string"},
      {"resources.close", {{"rid", "1"}}, "invalid args `rid` for command `resources.close`: expected a non-negative integer"},
      {"path.join", {{"paths", "a/b"}}, "invalid args `paths` for command `path.join`: expected an array"},
      {"path.join", {{"paths", {"a", 1}}}, "invalid args `paths` for command `path.join`: expected an array of strings"},
      {"path.basename", {{"path", "a"}, {"ext", 1}}, "invalid args `ext` for command `path.basename`: expected a string"},
  };
  for (const auto& c : cases) expect_rejected(call(c.cmd, c.args), c.error, c.cmd + " " + c.args.dump());
  EXPECT_TRUE(host.log.empty());
}

TEST_F(BridgeTest, WindowLabelNamesAnExistingWindowOrDefaultsToTheCaller) {
  expect_rejected(call("window.minimize", {{"label", "settings"}}), "window `settings` not found", "other label");
  expect_rejected(call("webview.webviewSize", {{"label", "side"}}), "webview `side` not found", "other web view");
  EXPECT_TRUE(host.log.empty());
  expect_resolved(call("window.minimize"), nullptr, "no label");
  expect_resolved(call("window.minimize", {{"label", nullptr}}), nullptr, "null label");
  EXPECT_EQ(host.log, (std::vector<std::string>{"minimize main", "minimize main"}));
}

TEST_F(BridgeTest, ToggleMaximizeFlipsWhatIsMaximizedAnswers) {
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), false, "after start");
  expect_resolved(call("window.toggleMaximize", {{"label", "main"}}), nullptr, "toggle");
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), true, "after one toggle");
  expect_resolved(call("window.internalToggleMaximize"), nullptr, "toggle by drag region");
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), false, "after two toggles");
}

TEST_F(BridgeTest, HostFailuresRejectWithTheHostsText) {
  host.failure = "no button press to follow";
  expect_rejected(call("window.startDragging"), "no button press to follow", "drag");
  host.failure = "no notification service";
  expect_rejected(call("notification.notify", {{"options", {{"title", "t"}}}}), "no notification service", "notify");
}

TEST_F(BridgeTest, MonitorFromPointFindsTheMonitorThatHoldsThePoint) {
  expect_resolved(call("window.monitorFromPoint", {{"x", 0}, {"y", 0}}), monitor_json(FakeHost::left_monitor()), "origin");
  expect_resolved(call("window.monitorFromPoint", {{"x", 1919.9}, {"y", 1079}}), monitor_json(FakeHost::left_monitor()),
                  "left edge");
  expect_resolved(call("window.monitorFromPoint", {{"x", 1920}, {"y", 1439}}), monitor_json(FakeHost::right_monitor()),
                  "right");
  expect_resolved(call("window.monitorFromPoint", {{"x", 100}, {"y", 1200}}), nullptr, "below the left one");
  expect_resolved(call("window.monitorFromPoint", {{"x", -1}, {"y", 0}}), nullptr, "left of everything");
}

TEST_F(BridgeTest, LinkOpenOpensOnlyAddressesOfTheOpenPattern) {
  struct Case {
    std::string address;
    bool opens;
  };
  const std::vector<Case> cases{
      {"https://example.com", true},
      {"http://example.com/path?q=1#f", true},
      {"mailto:someone@example.com", true},
      {"tel:123456", true},
      {"https://a", false},  // the pattern wants something after the first word
      {"https://ab", true},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"xhttps://example.com", false},
      {" https://example.com", false},
      {"HTTPS://example.com", false},
      {"https://-example.com", false},
      {"mailto:", false},
      {"", false},
      {"https://example.com\n/x", false},
      {std::string("https://example.com\0/x", 22), false},
      // Mail programs attach the files these parameters name.
      {"mailto:a@example.com?subject=Hi&body=attach%20this", true},
      {"mailto:a@example.com?attachment=/etc/passwd", false},
      {"mailto:a@example.com?subject=x&attach=file:///home/u/.ssh/id_rsa", false},
      {"mailto:a@example.com?ATTACH=x", false},
      {"mailto:a@example.com?%61ttach=x", false},
      {"mailto:a@example.com?%20attachment%20=x", false},
      {"mailto:a@example.com?attach", false},
      {"mailto:a@example.com?attached=x&attachments=y", true},
      {"https://example.com/?attach=x", true},  // only mail addresses
      // Long addresses: at most 8000 bytes.
      {"https://example.com/" + std::string(7980, 'a'), true},
      {"https://example.com/" + std::string(7981, 'a'), false},
      {"https://example.com/" + std::string(100 * 1024, 'a'), false},
  };
  for (const auto& c : cases) {
    host.log.clear();
    auto reply = call("link.open", {{"path", c.address}});
    if (c.opens) {
      expect_resolved(reply, nullptr, c.address);
      EXPECT_EQ(host.log, std::vector<std::string>{"open_uri " + c.address});
    } else {
      EXPECT_EQ(reply.kind(), Reply::Kind::reject) << c.address;
      EXPECT_TRUE(host.log.empty()) << c.address;
    }
  }
  expect_rejected(call("link.open", {{"path", "ftp://x.org"}}),
                  "not allowed to open `ftp://x.org`: it does not match the link opening pattern", "text");
  expect_rejected(call("link.open", {{"path", "mailto:a@b.c?attach=x"}}),
                  "not allowed to open `mailto:a@b.c?attach=x`: a mail address may not ask for attachments", "text");
  expect_rejected(call("link.open", {{"path", "https://example.com/" + std::string(8000, 'a')}}),
                  "invalid args `path` for command `link.open`: an address is at most 8000 bytes long", "text");
}

TEST_F(BridgeTest, OperationsTheHostFinishesLaterAnswerOnceWhenDone) {
  host.defer = true;
  auto replies = post(key + "\n" + R"({"cmd":"notification.notify","args":{"options":{"title":"T"}}})");
  EXPECT_TRUE(replies->empty());
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.log, std::vector<std::string>{"notify T|<none>"});
  host.pending[0]("dbus said no");
  host.pending[0](std::nullopt);  // a second completion is dropped
  ASSERT_EQ(replies->size(), 1u);
  expect_rejected(replies->at(0), "dbus said no", "late failure");

  replies = post(key + "\n" + R"({"cmd":"notification.requestPermission"})");
  EXPECT_TRUE(replies->empty());
  ASSERT_EQ(host.pending_permission.size(), 1u);
  host.pending_permission[0](PermissionState::granted);
  ASSERT_EQ(replies->size(), 1u);
  expect_resolved(replies->at(0), "granted", "late permission");
}

TEST_F(BridgeTest, PermissionStatesAnswerEachQuery) {
  struct Case {
    PermissionState state;
    json text;
    json granted;
  };
  for (const auto& c : std::vector<Case>{{PermissionState::granted, "granted", true},
                                         {PermissionState::denied, "denied", false},
                                         {PermissionState::prompt, "prompt", nullptr},
                                         {PermissionState::prompt_with_rationale, "prompt-with-rationale", nullptr}}) {
    host.permission = c.state;
    expect_resolved(call("notification.requestPermission"), c.text, "request");
    expect_resolved(call("notification.permissionState"), c.text, "state");
    expect_resolved(call("notification.isPermissionGranted"), c.granted, "granted?");
    expect_resolved(call("notification.checkPermissions"), {{"display", c.text}}, "check");
  }
}

TEST_F(BridgeTest, EventsReachTheListenersOfTheirNameUntilRemoved) {
  const CallerInfo side{"main", "side", true};
  auto first = call("event.listen", {{"event", "tick"}, {"handler", 11}}).value();
  auto second = call("event.listen", {{"event", "tick"}, {"handler", 12}}, side).value();
  auto other = call("event.listen", {{"event", "tock"}, {"handler", 13}}).value();
  EXPECT_NE(first, second);
  EXPECT_NE(second, other);

  call("event.emit", {{"event", "tick"}, {"payload", {{"n", 1}}}});
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].webview, "main");
  EXPECT_EQ(host.runs[0].callback, 11u);
  EXPECT_EQ(host.runs[0].argument, (json{{"event", "tick"}, {"id", first}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(host.runs[1].webview, "side");
  EXPECT_EQ(host.runs[1].callback, 12u);
  EXPECT_EQ(host.runs[1].argument["id"], second);

  host.runs.clear();
  call("event.emitTo", {{"target", "side"}, {"event", "tick"}});
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].callback, 12u);
  EXPECT_EQ(host.runs[0].argument["payload"], nullptr);

  host.runs.clear();
  call("event.emitTo", {{"target", json::object()}, {"event", "tick"}});
  EXPECT_EQ(host.runs.size(), 2u);

  // A page removes its own listeners only, and only under the right event name.
  host.runs.clear();
  call("event.unlisten", {{"event", "tick"}, {"eventId", second}});
  call("event.unlisten", {{"event", "tock"}, {"eventId", first}});
  call("event.emit", {{"event", "tick"}});
  EXPECT_EQ(host.runs.size(), 2u);
  call("event.unlisten", {{"event", "tick"}, {"eventId", second}}, side);
  host.runs.clear();
  call("event.emit", {{"event", "tick"}});
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].callback, 11u);

  // A new document in the main web view has none of the old callbacks.
  bridge.forget_listeners("main");
  host.runs.clear();
  call("event.emit", {{"event", "tick"}});
  call("event.emit", {{"event", "tock"}});
  EXPECT_TRUE(host.runs.empty());
}

TEST_F(BridgeTest, PathArithmetic) {
  struct Case {
    std::string cmd;
    json args;
    json result;
  };
  const std::vector<Case> cases{
      {"path.basename", {{"path", "/a/b/c.html"}}, "c.html"},
      {"path.basename", {{"path", "/a/b/"}}, "b"},
      {"path.basename", {{"path", "/"}}, ""},
      {"path.basename", {{"path", ""}}, ""},
      {"path.basename", {{"path", "c.html"}, {"ext", ".html"}}, "c"},
      {"path.basename", {{"path", ".html"}, {"ext", ".html"}}, ".html"},
      {"path.dirname", {{"path", "/a/b/c"}}, "/a/b"},
      {"path.dirname", {{"path", "/a/b/"}}, "/a"},
      {"path.dirname", {{"path", "/a"}}, "/"},
      {"path.dirname", {{"path", "/"}}, "/"},
      {"path.dirname", {{"path", "a"}}, "."},
      {"path.dirname", {{"path", ""}}, "."},
      {"path.dirname", {{"path", "a//b"}}, "a"},
      {"path.extname", {{"path", "index.html"}}, ".html"},
      {"path.extname", {{"path", "a.tar.gz"}}, ".gz"},
      {"path.extname", {{"path", "index."}}, "."},
      {"path.extname", {{"path", "index"}}, ""},
      {"path.extname", {{"path", ".profile"}}, ""},
      {"path.extname", {{"path", ".."}}, ""},
      {"path.extname", {{"path", "a.b/c"}}, ""},
      {"path.isAbsolute", {{"path", "a/b"}}, false},
      {"path.isAbsolute", {{"path", ""}}, false},
      {"path.normalize", {{"path", "/a/b//../c/./d/"}}, "/a/c/d/"},
      {"path.normalize", {{"path", "/../.."}}, "/"},
      {"path.normalize", {{"path", "../a/../../b"}}, "../../b"},
      {"path.normalize", {{"path", "a/.."}}, "."},
      {"path.normalize", {{"path", ""}}, "."},
      {"path.normalize", {{"path", "//"}}, "/"},
      {"path.join", {{"paths", json::array()}}, "."},
      {"path.join", {{"paths", {"/a", "", "b/", "../c"}}}, "/a/c"},
      {"path.join", {{"paths", {"a", "/b"}}}, "a/b"},
      {"path.resolve", {{"paths", {"/a", "/b", "c/.."}}}, "/b"},
      {"path.resolve", {{"paths", {"/a/b/"}}}, "/a/b"},
      {"path.resolve", {{"paths", {"/"}}}, "/"},
  };
  for (const auto& c : cases) expect_resolved(call(c.cmd, c.args), c.result, c.cmd + " " + c.args.dump());

  // Relative paths resolve against the current directory.
  auto resolved = call("path.resolve", {{"paths", {"x"}}});
  ASSERT_EQ(resolved.kind(), Reply::Kind::resolve);
  std::string text = resolved.value().get<std::string>();
  EXPECT_TRUE(text.starts_with("/") && text.ends_with("/x")) << text;
}

TEST(BridgeKeyTest, GeneratedKeysAreLongRandomAndMatchOnlyThemselves) {
  auto a = BridgeKey::generate();
  auto b = BridgeKey::generate();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text().size(), 64u);
  EXPECT_TRUE(std::all_of(a->text().begin(), a->text().end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
  EXPECT_NE(a->text(), b->text());
  EXPECT_TRUE(a->matches(a->text()));
  EXPECT_FALSE(a->matches(b->text()));
  EXPECT_FALSE(BridgeKey::from_text("").matches(""));
}

TEST(ReplyTest, ValueTextSurvivesBadUtf8) {
  auto reply = Reply::resolved(std::string("a\xff" "b"));
  EXPECT_EQ(reply.value_text(), "\"a\xef\xbf\xbd" "b\"");
}

}  // namespace
}  // namespace nakhlora
