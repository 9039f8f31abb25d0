// What the bridge's commands do once a message is let through.
#include "core/bridge.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/bridge_fixture.hpp"

namespace nakhlora {
namespace {

using namespace bridge_testing;

// Each rejected label names what was looked for, a window or a web view, and both come first so
// that the log is still empty when it is checked.
TEST_F(BridgeTest, WindowLabelNamesAnExistingWindowOrDefaultsToTheCaller) {
  expect_rejected(call("window.minimize", {{"label", "settings"}}), "window `settings` not found", "other label");
  expect_rejected(call("webview.webviewSize", {{"label", "side"}}), "webview `side` not found", "other web view");
  // A lookup that fails must not fall back to the caller's window, which would show up here as a
  // `minimize main`.
  EXPECT_TRUE(host.log.empty());
  expect_resolved(call("window.minimize"), nullptr, "no label");
  expect_resolved(call("window.minimize", {{"label", nullptr}}), nullptr, "null label");
  // A label left out and a label of null are treated alike: both calls reach the host with the
  // caller's own window, `main`.
  EXPECT_EQ(host.log, (std::vector<std::string>{"minimize main", "minimize main"}));
}

// The state is read before, between and after the toggles, giving false, true, false. The drag
// region's command passes no label, yet it must flip the same state as the labelled one.
TEST_F(BridgeTest, ToggleMaximizeFlipsWhatIsMaximizedAnswers) {
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), false, "after start");
  expect_resolved(call("window.toggleMaximize", {{"label", "main"}}), nullptr, "toggle");
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), true, "after one toggle");
  expect_resolved(call("window.internalToggleMaximize"), nullptr, "toggle by drag region");
  expect_resolved(call("window.isMaximized", {{"label", "main"}}), false, "after two toggles");
}

// The fake host fails with whatever text `failure` holds. Two different texts and two command
// families show that the bridge passes the current text on unchanged rather than wording its own.
TEST_F(BridgeTest, HostFailuresRejectWithTheHostsText) {
  host.failure = "no button press to follow";
  expect_rejected(call("window.startDragging"), "no button press to follow", "drag");
  host.failure = "no notification service";
  expect_rejected(call("notification.notify", {{"options", {{"title", "t"}}}}), "no notification service", "notify");
}

// The points sit on both sides of the monitors' edges. A point on no monitor resolves to null; it
// is neither an error nor moved to the nearest monitor.
TEST_F(BridgeTest, MonitorFromPointFindsTheMonitorThatHoldsThePoint) {
  expect_resolved(call("window.monitorFromPoint", {{"x", 0}, {"y", 0}}), monitor_json(FakeHost::left_monitor()), "origin");
  // The fraction has to be kept or cut off: rounding 1919.9 up to 1920 would land on the right
  // monitor.
  expect_resolved(call("window.monitorFromPoint", {{"x", 1919.9}, {"y", 1079}}), monitor_json(FakeHost::left_monitor()),
                  "left edge");
  // Column 1920 already belongs to the right monitor, so a monitor holds its left edge but not the
  // coordinate just past its last column.
  expect_resolved(call("window.monitorFromPoint", {{"x", 1920}, {"y", 1439}}), monitor_json(FakeHost::right_monitor()),
                  "right");
  // Height 1200 exists on the right monitor and column 100 on the left one. Both coordinates must
  // fit the same monitor, so the answer is null.
  expect_resolved(call("window.monitorFromPoint", {{"x", 100}, {"y", 1200}}), nullptr, "below the left one");
  expect_resolved(call("window.monitorFromPoint", {{"x", -1}, {"y", 0}}), nullptr, "left of everything");
}

// Each address goes through the whole command. An allowed one must reach the host exactly once,
// and a refused one must not reach it at all.
TEST_F(BridgeTest, LinkOpenOpensOnlyAddressesOfTheOpenPattern) {
  struct Case {
    std::string address;
    bool opens;
  };
  // The rows with a line break or a NUL start with an allowed address, so they fail if only a
  // prefix is matched. The NUL row gives its length, 22, as 19 characters, the NUL and two more;
  // without it the string would end at the NUL and be a plain allowed address. The length rows
  // count a prefix of 20 bytes: 20 + 7980 is exactly 8000, and one more is refused.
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
      // A name that does not decode cannot be shown to be harmless.
      {"mailto:a@example.com?%zzattach=x", false},
      {"mailto:a@example.com?attach%00=x", false},
      {"mailto:a@example.com?subject=x&body%=y", false},
      {"mailto:a@example.com?%6=x", false},
      {"mailto:a@example.com?%73ubject=100%zz", true},  // values are not names
      {"https://example.com/?attach=x", true},  // only mail addresses
      // Long addresses: at most 8000 bytes.
      {"https://example.com/" + std::string(7980, 'a'), true},
      {"https://example.com/" + std::string(7981, 'a'), false},
      {"https://example.com/" + std::string(100 * 1024, 'a'), false},
  };
  for (const auto& c : cases) {
    // The host lives through the whole loop, so the last address's entry has to go before this one
    // is judged.
    host.log.clear();
    auto reply = call("link.open", {{"path", c.address}});
    if (c.opens) {
      expect_resolved(reply, nullptr, c.address);
      // The address arrives as the page wrote it. Parameter names are decoded only for the check,
      // so `attach%20this` keeps its `%20`.
      EXPECT_EQ(host.log, std::vector<std::string>{"open_uri " + c.address});
    } else {
      // Only the kind is compared, because the refused rows fail for different reasons; the texts
      // are checked after the loop.
      EXPECT_EQ(reply.kind(), Reply::Kind::reject) << c.address;
      EXPECT_TRUE(host.log.empty()) << c.address;
    }
  }
  // The texts tell the reasons apart: the pattern, a forbidden mail parameter, a parameter name
  // that does not decode, and the length.
  expect_rejected(call("link.open", {{"path", "ftp://x.org"}}),
                  "not allowed to open `ftp://x.org`: it does not match the link opening pattern", "text");
  expect_rejected(call("link.open", {{"path", "mailto:a@b.c?attach=x"}}),
                  "not allowed to open `mailto:a@b.c?attach=x`: a mail address may not ask for attachments", "text");
  // `zz` is not a pair of hex digits, so the name cannot be compared with the forbidden ones and
  // gets an error of its own.
  expect_rejected(call("link.open", {{"path", "mailto:a@b.c?%zz=x"}}),
                  "not allowed to open `mailto:a@b.c?%zz=x`: a mail address's parameter names must decode", "text");
  // At 20 + 8000 bytes the address is too long. The error names the argument and the limit, and
  // unlike the others does not repeat the address.
  expect_rejected(call("link.open", {{"path", "https://example.com/" + std::string(8000, 'a')}}),
                  "invalid args `path` for command `link.open`: an address is at most 8000 bytes long", "text");
}

// With `defer` set, the fake host stores each completion instead of running it, and the test runs
// it later by hand.
TEST_F(BridgeTest, OperationsTheHostFinishesLaterAnswerOnceWhenDone) {
  host.defer = true;
  // `post` hands back the list its replies go into, so the same list can be seen empty now and
  // filled once the host is done.
  auto replies = post(key + "\n" + R"({"cmd":"notification.notify","args":{"options":{"title":"T"}}})");
  EXPECT_TRUE(replies->empty());
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.log, std::vector<std::string>{"notify T|<none>"});
  host.pending[0]("dbus said no");
  host.pending[0](std::nullopt);  // a second completion is dropped
  // The first outcome stands: the second completion neither adds a reply nor replaces the failure.
  ASSERT_EQ(replies->size(), 1u);
  expect_rejected(replies->at(0), "dbus said no", "late failure");

  replies = post(key + "\n" + R"({"cmd":"notification.requestPermission"})");
  EXPECT_TRUE(replies->empty());
  // Permission requests wait in a list of their own, since they complete with a state rather than
  // with an optional error text.
  ASSERT_EQ(host.pending_permission.size(), 1u);
  host.pending_permission[0](PermissionState::granted);
  ASSERT_EQ(replies->size(), 1u);
  expect_resolved(replies->at(0), "granted", "late permission");
}

// One host state is asked for through four commands, which must agree while each answers in its
// own form.
TEST_F(BridgeTest, PermissionStatesAnswerEachQuery) {
  struct Case {
    PermissionState state;
    json text;
    // Kept as JSON so that it can be null as well as true or false: both prompt states mean the
    // user has not decided, which is not the same as denied.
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
    // The same text again, here wrapped in an object under `display`.
    expect_resolved(call("notification.checkPermissions"), {{"display", c.text}}, "check");
  }
}

// Listeners are set up in two web views and under two names, then narrowed step by step. `runs`
// records each callback the host was told to run and is cleared between steps, so that every count
// covers one step.
TEST_F(BridgeTest, EventsReachTheListenersOfTheirNameUntilRemoved) {
  // A second web view in the same window, also showing a local page. Its label, `side`, is what
  // `emitTo` aims at and what owns its listeners.
  const CallerInfo side{"main", "side", true};
  // The handler is the number of the page's callback, and the answer is the id that `unlisten`
  // needs later. Handlers 11, 12 and 13 differ so that a run shows which listener it came from.
  auto first = call("event.listen", {{"event", "tick"}, {"handler", 11}}).value();
  auto second = call("event.listen", {{"event", "tick"}, {"handler", 12}}, side).value();
  auto other = call("event.listen", {{"event", "tock"}, {"handler", 13}}).value();
  // Ids are unique across web views and across event names.
  EXPECT_NE(first, second);
  EXPECT_NE(second, other);

  call("event.emit", {{"event", "tick"}, {"payload", {{"n", 1}}}});
  // Main's emit reaches both web views but not the `tock` listener. The count is asserted because
  // the next lines index into the list.
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].webview, "main");
  EXPECT_EQ(host.runs[0].callback, 11u);
  EXPECT_EQ(host.runs[0].argument, (json{{"event", "tick"}, {"id", first}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(host.runs[1].webview, "side");
  EXPECT_EQ(host.runs[1].callback, 12u);
  EXPECT_EQ(host.runs[1].argument["id"], second);

  host.runs.clear();
  // A plain string as target narrows the emit to that web view, even though main listens to the
  // same event. Without a payload the listener gets null.
  call("event.emitTo", {{"target", "side"}, {"event", "tick"}});
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].callback, 12u);
  EXPECT_EQ(host.runs[0].argument["payload"], nullptr);

  host.runs.clear();
  // An object target without a label narrows nothing, so both listeners run as with `emit`.
  call("event.emitTo", {{"target", json::object()}, {"event", "tick"}});
  EXPECT_EQ(host.runs.size(), 2u);

  // A page removes its own listeners only, and only under the right event name.
  host.runs.clear();
  call("event.unlisten", {{"event", "tick"}, {"eventId", second}});
  call("event.unlisten", {{"event", "tock"}, {"eventId", first}});
  call("event.emit", {{"event", "tick"}});
  // Both removals changed nothing: the first came from main for a listener of `side`, the second
  // gave `tock` for a listener of `tick`.
  EXPECT_EQ(host.runs.size(), 2u);
  // The id that main could not remove goes away when its own web view asks.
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

// The web view is filled, pushed over the limit, relieved of one listener and filled again, so the
// count has to follow removals as well as additions.
TEST_F(BridgeTest, AWebViewHoldsAtMostAThousandListenersUntilItFreesSome) {
  const CallerInfo side{"main", "side", true};
  const std::string full =
      "a web view may hold at most 1000 event listeners: remove some with `event.unlisten` first";
  std::vector<json> ids;
  for (int i = 0; i < 1000; ++i) {
    auto reply = call("event.listen", {{"event", "tick"}, {"handler", i}});
    // Stops at the first refusal, since a short list of ids would make the later steps
    // meaningless.
    ASSERT_EQ(reply.kind(), Reply::Kind::resolve) << "listener " << i << ": " << describe(reply);
    ids.push_back(reply.value());
  }
  // The extra listener uses another event name, so the limit covers the web view's listeners for
  // all names together.
  expect_rejected(call("event.listen", {{"event", "tock"}, {"handler", 1000}}), full, "one over");
  // The cap is per web view: another one still has all its places.
  EXPECT_EQ(call("event.listen", {{"event", "tick"}, {"handler", 1}}, side).kind(), Reply::Kind::resolve);

  // An unlisten under the wrong event name frees nothing; the right one frees one place.
  call("event.unlisten", {{"event", "tock"}, {"eventId", ids[0]}});
  expect_rejected(call("event.listen", {{"event", "tick"}, {"handler", 1000}}), full, "wrong event name frees nothing");
  call("event.unlisten", {{"event", "tick"}, {"eventId", ids[0]}});
  EXPECT_EQ(call("event.listen", {{"event", "tick"}, {"handler", 1000}}).kind(), Reply::Kind::resolve);
  // The place that was freed is taken again: 1000 - 1 + 1 is back at the limit.
  expect_rejected(call("event.listen", {{"event", "tick"}, {"handler", 1001}}), full, "full again");

  // The rejected calls added no listener: an emit reaches the 1000 held and the side one.
  call("event.emit", {{"event", "tick"}});
  // Nothing was emitted before, so `runs` holds this emit alone: 1000 for main and 1 for `side`.
  EXPECT_EQ(host.runs.size(), 1001u);

  // A new document starts with every place free.
  bridge.forget_listeners("main");
  EXPECT_EQ(call("event.listen", {{"event", "tick"}, {"handler", 1}}).kind(), Reply::Kind::resolve);
}

TEST_F(BridgeTest, PathArithmetic) {
  struct Case {
    std::string cmd;
    json args;
    json result;
  };
  // `/a/b//../c/./d/` shows the steps of normalize: the empty part and `.` vanish, `..` takes `b`
  // away, and the last slash stays. A `..` with nothing left to cancel is dropped at the root but
  // kept in a relative path. Join glues `a` and `/b` into `a/b`, whereas resolve starts afresh at
  // an absolute part, so `/a`, `/b`, `c/..` ends at `/b`. Resolve also drops the last slash. A
  // name that consists only of the given extension keeps it.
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
  // Many rows share a command, so the arguments go into the failure text too.
  for (const auto& c : cases) expect_resolved(call(c.cmd, c.args), c.result, c.cmd + " " + c.args.dump());

  // Relative paths resolve against the current directory.
  auto resolved = call("path.resolve", {{"paths", {"x"}}});
  ASSERT_EQ(resolved.kind(), Reply::Kind::resolve);
  std::string text = resolved.value().get<std::string>();
  // The directory depends on where the test is run, so the expected text is built at run time,
  // with forward slashes.
  EXPECT_EQ(text, std::filesystem::current_path().generic_string() + "/x");
}

}  // namespace
}  // namespace nakhlora
