// The bridge with a recording window system behind it, for the bridge's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge.hpp"

namespace nakhlora::bridge_testing {

using nlohmann::json;

// A window system that records what it was asked to do. Operations that may finish later
// either finish at once or wait until the test completes them.
class FakeHost : public HostServices {
 public:
  // Only requests to do something are written here, by record(), finish() and the permission
  // request. Plain queries leave it alone, so an empty log shows that no such request was made.
  std::vector<std::string> log;
  WindowFacts facts;
  // Holds back open_uri(), notify() and request_notification_permission() alone; the log entry is
  // written at once either way.
  bool defer = false;
  std::vector<std::function<void(HostError)>> pending;
  std::vector<std::function<void(PermissionState)>> pending_permission;
  // It is not cleared after use, so it answers each later operation too. Callbacks parked in
  // `pending` do not read it: the test passes them its own answer.
  HostError failure;  // what the next operation answers
  PermissionState permission = PermissionState::denied;
  struct Run {
    std::string webview;
    std::uint64_t callback;
    json argument;
  };
  std::vector<Run> runs;

  FakeHost() {
    // The frame adds 5 pixels left and right and 30 on top (320 - 315 = 5, 1290 - 1280 = 10, 140 -
    // 110 = 30). Inner and outer values differ in each field, so a mix-up of the two shows.
    facts.inner_size = {1280, 800};
    facts.outer_size = {1290, 830};
    facts.inner_position = {320, 140};
    facts.outer_position = {315, 110};
    facts.scale_factor = 1.5;
    facts.title = "Nakhlora AI";
    facts.theme = Theme::dark;
    // Flags not set here keep their WindowFacts defaults; bridge_test.cpp expects false for
    // several of them, such as window.isDecorated.
    facts.focused = facts.visible = facts.resizable = facts.maximizable = true;
    facts.minimizable = facts.closable = facts.enabled = true;
  }

  std::vector<std::string> window_labels() override { return {"main"}; }
  std::vector<WebviewInfo> webviews() override { return {{"main", "main"}}; }
  WindowFacts window_facts(const std::string&) override { return facts; }
  HostError minimize(const std::string& w) override { return record("minimize " + w); }
  HostError toggle_maximize(const std::string& w) override {
    // The flip comes before record() and happens even when `failure` holds an error.
    facts.maximized = !facts.maximized;
    return record("toggle_maximize " + w);
  }
  HostError close(const std::string& w) override { return record("close " + w); }
  HostError start_dragging(const std::string& w) override { return record("start_dragging " + w); }
  HostError set_fullscreen(const std::string& w, bool on) override {
    return record("set_fullscreen " + w + (on ? " on" : " off"));
  }
  std::vector<Monitor> monitors() override { return {left_monitor(), right_monitor()}; }
  // The primary and the current monitor are different ones, so an answer that takes one for the
  // other fails.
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
  // The query answers at once whatever `defer` says and is not logged, unlike the request below.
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
    // Starts at x = 1920, where the left monitor ends, and has no name, which monitor_json() turns
    // into null.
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

inline const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline const CallerInfo main_caller{"main", "main", true};

inline json monitor_json(const Monitor& m) {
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
  // Declared before `bridge`, whose constructor takes it: members are built in this order and
  // destroyed in reverse.
  FakeHost host;
  Bridge bridge{BridgeKey::from_text(key), make_app_acl(), make_config("https://s", "https://f"), host};

  // Sends one raw message; the list fills with its answers, also ones that come later.
  std::shared_ptr<std::vector<Reply>> post(std::string_view message, const CallerInfo& caller = main_caller) {
    // The callback shares ownership of the list, so an answer given after post() has returned
    // still has somewhere to go.
    auto replies = std::make_shared<std::vector<Reply>>();
    bridge.handle(message, caller, [replies](Reply r) { replies->push_back(std::move(r)); });
    return replies;
  }

  // Sends a command with the right key and expects exactly one answer at once.
  Reply call(const std::string& cmd, const json& args = json::object(), const CallerInfo& caller = main_caller) {
    // dump() throws on strings that are not valid UTF-8, so broken bodies have to go through
    // post().
    auto replies = post(key + "\n" + json{{"cmd", cmd}, {"args", args}}.dump(), caller);
    EXPECT_EQ(replies->size(), 1u) << cmd;
    // EXPECT_EQ does not stop the test, so an empty list must be kept from front(). The ignored
    // reply then fails expect_resolved() and expect_rejected() as well.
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

}  // namespace nakhlora::bridge_testing
