// Who the bridge answers and how: the key, the callers, the allow-list, malformed messages and
// argument checking.
#include "core/bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/bridge_fixture.hpp"

namespace nakhlora {
namespace {

using namespace bridge_testing;

// Every command this host carries out, with arguments, its answer and what the host was asked.
struct Carried {
  std::string cmd;
  // An empty object here means the command is called with no arguments, and so acts on the
  // caller's window where it needs one.
  json args;
  // Null is the answer of commands that only act, and also of a query that has nothing to report,
  // such as `app.bundleType`.
  json result;
  std::string host_call;  // empty: the host was asked to change nothing
};

// The order of the rows matters, because they run one after another on the same bridge and host.
// `window.toggleMaximize` and its internal twin cancel each other out before `window.isMaximized`
// expects false. `event.listen` expects id 1 as the first listener of the bridge, and
// `event.unlisten` then removes that id, so the emits after it run no callback.
std::vector<Carried> carried_out() {
  // Taken from the fake host itself, so the expected monitors follow if its numbers change.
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
  // Static, so the set is built once although the function is asked about every command on the
  // list. It names single commands from families that are partly carried out; a whole-family
  // prefix there would hide a command that had stopped working.
  static const std::set<std::string> named{
      "app.registerListener",       "app.removeListener",         "path.resolveDirectory",
      "notification.batch",         "notification.cancel",        "notification.createChannel",
      "notification.deleteChannel", "notification.getActive",     "notification.getPending",
      "notification.listChannels",  "notification.registerActionTypes", "notification.registerListener",
      "notification.removeActive",  "notification.show",
  };
  // Whole families go by their prefix with the dot, so a new command in one of them counts as not
  // found without being listed.
  return cmd.starts_with("menu.") || cmd.starts_with("tray.") || cmd.starts_with("image.") || named.contains(cmd);
}

// The names that are carried out are collected first, then the allow-list is walked. Each entry
// must fall into exactly one of two groups, carried out or answered not found, so no allowed
// command can go untested.
TEST_F(BridgeTest, EveryAllowedCommandIsCarriedOutOrAnsweredNotFound) {
  std::set<std::string> carried;
  for (const auto& c : carried_out()) {
    // Noted before the call is checked, so a wrong answer is reported once and not again as a
    // missing command in the walk below.
    carried.insert(c.cmd);
    host.log.clear();
    expect_resolved(call(c.cmd, c.args), c.result, c.cmd);
    // The whole log is compared, so a query that touches the host, or an action that reaches it
    // twice, fails as well.
    EXPECT_EQ(host.log, c.host_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.host_call})
        << c.cmd;
  }
  // resources.close is allowed and carried out, but no page ever holds a resource to close.
  expect_rejected(call("resources.close", {{"rid", 3}}), "resource id 3 is not held by this page", "resources.close");
  // Added by hand, since it answers with a rejection and so has no row in the table. Otherwise the
  // walk would expect it among the commands that are not found.
  carried.insert("resources.close");
  // The model family needs a model service, which this bridge is built without.
  for (const char* cmd : {"model.status", "model.listModels", "model.connect", "model.disconnect", "model.startReply",
                          "model.cancelReply"}) {
    // The calls pass no arguments, and the answer still names the service that is absent rather
    // than an argument.
    expect_rejected(call(cmd), "connected mode is not available", cmd);
    carried.insert(cmd);
  }
  // So does the history family a history service.
  for (const char* cmd : {"history.status", "history.list", "history.load", "history.createConversation",
                          "history.addMessage", "history.appendText", "history.finishMessage", "history.updateDetails",
                          "history.truncate", "history.retain", "history.saveMessage", "history.rename",
                          "history.delete", "history.clear", "history.export", "history.search"}) {
    // As with the model family, a command whose service is absent counts as carried out: its
    // answer differs from `not found`.
    expect_rejected(call(cmd), "saved history is not available", cmd);
    carried.insert(cmd);
  }

  // Read from the real allow-list rather than copied, so a command added to it fails here until it
  // gets a row above or a place in `answered_not_found`.
  const Acl acl = make_app_acl();
  for (const auto& [cmd, entry] : acl.entries()) {
    if (carried.contains(cmd)) {
      // A command in both groups means the not-found list is out of date, for instance after the
      // command was built.
      EXPECT_FALSE(answered_not_found(cmd)) << cmd;
      continue;
    }
    EXPECT_TRUE(answered_not_found(cmd)) << cmd << " is allowed but neither carried out nor listed";
    host.log.clear();
    // `not found` rather than `not allowed by ACL` shows that the command got past the allow-list
    // and then had nothing to carry it out.
    expect_rejected(call(cmd), "Command " + cmd + " not found", cmd);
    EXPECT_TRUE(host.log.empty()) << cmd;
  }
}

// Being in a known family is not enough: the full name has to be on the list. A made-up name such
// as `window.noSuchOperation` gets the same answer as a real operation that was left off.
TEST_F(BridgeTest, CommandsOffTheListAreRefusedAndNothingHappens) {
  // Many of these sit next to an allowed command, such as `window.maximize` beside
  // `window.toggleMaximize` or `link.reveal` beside `link.open`. `menu.destroy` and `tray.destroy`
  // belong to families this host does not build, and the refusal comes before the `not found`
  // those families otherwise give.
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
    // The label names a window that exists, so the refusal cannot come from the arguments.
    expect_rejected(call(cmd, {{"label", "main"}}), "Command " + cmd + " not allowed by ACL", cmd);
  }
  EXPECT_TRUE(host.log.empty());
  // The window's own state is checked besides the log, since `window.maximize` would change it.
  EXPECT_FALSE(host.facts.maximized);
}

// The family is the part before the dot, and it must match exactly: `Window` differs by case, and
// `window` and `windowminimize` have no dot. The answer also differs from the refusal a known
// family gives.
TEST_F(BridgeTest, NamesOutsideTheFamiliesAreNotFound) {
  // Declared as a string so that it can be joined to the expected text with `+`.
  for (std::string cmd : {"shell.execute", "fs.readFile", "greet", "", "window", "Window.minimize", "windowminimize"}) {
    expect_rejected(call(cmd), "Command " + cmd + " not found", cmd);
  }
}

// Two things must hold at once: the page is local, and it sits in the window `main`. The first
// outsider has the right labels but the wrong origin; the second is local but in another window.
TEST_F(BridgeTest, OnlyLocalPagesOfWindowMainAreAnswered) {
  // The fields are the window label, the web view label and whether the page is local. The web
  // view label may differ from `main`: the tests of the commands use a caller `side` inside window
  // `main`, and it is answered.
  const std::vector<CallerInfo> outsiders{
      {"main", "main", false},  // a page of another origin in the main window
      {"other", "other", true},
      {"", "", true},
  };
  for (const auto& caller : outsiders) {
    // An action, a query, a link and a plain fact are all refused alike, so a command that only
    // reads is no exception.
    for (std::string cmd : {"window.minimize", "window.isMaximized", "link.open", "app.name"}) {
      // The path is one that `link.open` accepts from a proper caller, which leaves the caller as
      // the only reason for the refusal.
      expect_rejected(call(cmd, {{"path", "https://example.com"}}, caller), "Command " + cmd + " not allowed by ACL",
                      cmd + " from " + caller.window_label);
    }
    // The decision order: a name outside the families is not found whoever asks.
    expect_rejected(call("greet", json::object(), caller), "Command greet not found", "greet");
  }
  EXPECT_TRUE(host.log.empty());
}

// A message starts with the key and a newline, and the JSON body follows. Without the exact key
// the answer is `ignore`, not `reject`, so the sender is not told what was wrong.
TEST_F(BridgeTest, MessagesWithoutTheRightKeyAreIgnored) {
  const std::string body = R"({"cmd":"window.minimize","args":{}})";
  std::string flipped = key;
  // Swaps the last character for another hex digit, whatever the key ends in: `f` becomes `e` and
  // anything else becomes `f`. A fixed digit would now and then equal the real one and leave the
  // key unchanged.
  flipped.back() = flipped.back() == 'f' ? 'e' : 'f';
  // The rows move one thing at a time: the key's characters, its length, a space before the
  // newline, or its place in the message. The NUL row needs the explicit length 1, because a plain
  // literal would give an empty string and the message would then carry the right key.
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
    // An ignored message still produces one reply, of kind `ignore`, so the test can tell it from
    // a message that was never answered.
    auto replies = post(m);
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_EQ(replies->front().kind(), Reply::Kind::ignore) << m;
  }
  EXPECT_TRUE(host.log.empty());
  // The same body with the key is carried out.
  expect_resolved(post(key + "\n" + body)->at(0), nullptr, "keyed");
  // One entry shows that the body was good all along and that the key alone made the difference.
  EXPECT_EQ(host.log, std::vector<std::string>{"minimize main"});
}

// Each body is sent with the right key, so it gets past the key check and is turned down for its
// own fault, with a text that says which check failed.
TEST_F(BridgeTest, MalformedBodiesAreRejected) {
  struct Case {
    std::string body;
    std::string error;
  };
  // The checks go from outside in: size and nesting, JSON syntax, an object, `cmd`, then `args`.
  // The row with 100000 open brackets never closes them, yet it is reported as too deep rather
  // than as bad JSON, so the depth is judged without relying on a successful parse. In the last
  // row the padding alone is 1 MiB, and the text around it takes the body over the limit.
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
    // The label is cut to 60 characters, since the largest body runs to more than a million.
    expect_rejected(replies->front(), c.error, c.body.substr(0, 60));
  }
  // Many of the bodies name `window.minimize`, which would have left an entry had any been carried
  // out in spite of its fault.
  EXPECT_TRUE(host.log.empty());

  // Brackets inside strings are text, not nesting; 128 levels are fine.
  std::string deep_ok = R"({"cmd":"event.emit","args":{"event":"a","payload":)" + std::string(126, '[') +
                        R"("[[[[{{{{\"[[[")" + std::string(126, ']') + "}}";
  // The object and its `args` are two levels, and the 126 brackets make 128, the deepest allowed.
  // The brackets in the innermost string would go past that if they were counted, and its escaped
  // quote must not be taken for the end of the string.
  expect_resolved(post(key + "\n" + deep_ok)->at(0), nullptr, "deep payload");
  // A body of exactly 1 MiB is still read.
  std::string full = R"({"cmd":"app.name","args":{"pad":")";
  // The 3 leaves room for the closing quote and the two braces, so that the whole comes to exactly
  // 1048576 bytes.
  full += std::string(1024 * 1024 - full.size() - 3, 'x') + "\"}}";
  // Guards the sum above: a body even one byte short would pass without testing the limit.
  ASSERT_EQ(full.size(), 1024u * 1024u);
  expect_resolved(post(key + "\n" + full)->at(0), "Nakhlora AI", "1 MiB body");
}

// `refusal_by_length` is given a message's length and its first characters, not the message. It
// answers only when the message is too long to be read, and otherwise returns nothing, which
// leaves the message to the normal path.
TEST_F(BridgeTest, OnlyMessagesLongerThanAnyReadableOneAreAnsweredByLengthAndKeyAlone) {
  // The longest message handle() still reads: the key, the newline and a 1 MiB body.
  const std::size_t longest = key.size() + 1 + 1024 * 1024;
  // The head has to cover the key and its newline, which is all that is needed to tell `reject`
  // from `ignore`.
  ASSERT_EQ(bridge.head_length(), key.size() + 1);
  const std::string keyed = key + "\n";
  // As long as the real head but sure to differ from it: the filler is `1` if the key starts with
  // `0`, and `0` otherwise, so the first character is already wrong.
  const std::string other_key = std::string(key.size(), key[0] == '0' ? '1' : '0') + "\n";
  struct Case {
    // The length is only claimed, never built, which is how a message of SIZE_MAX units can be
    // tried.
    std::size_t units;
    std::string head;
    std::optional<Reply::Kind> answer;  // none: read on as any other message
  };
  // With a key of 64 characters the longest readable message has 64 + 1 + 1048576 = 1048641 units.
  // That length still gets no answer even with the wrong key, and 1048642 gets one. SIZE_MAX would
  // catch a check that adds to the length and wraps round to a small number. A head with the key
  // but no newline counts as having no key.
  const std::vector<Case> cases{
      {0, keyed, std::nullopt},
      {longest, keyed, std::nullopt},
      {longest, other_key, std::nullopt},
      {longest + 1, keyed, Reply::Kind::reject},
      {SIZE_MAX, keyed, Reply::Kind::reject},
      // As for any message, one without the key gets no answer, however large.
      {longest + 1, other_key, Reply::Kind::ignore},
      {longest + 1, key, Reply::Kind::ignore},
      {longest + 1, "", Reply::Kind::ignore},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.units) + " " + c.head.substr(0, 8);
    auto answer = bridge.refusal_by_length(c.units, c.head);
    // Asserted, because the lines below read both optionals and may do so only when both hold a
    // value.
    ASSERT_EQ(answer.has_value(), c.answer.has_value()) << name;
    if (!answer) continue;
    EXPECT_EQ(answer->kind(), *c.answer) << name;
    // The text is the one that an oversized body gets when it is read in full, so a page sees the
    // same error whichever way it was refused.
    if (answer->kind() == Reply::Kind::reject) expect_rejected(*answer, "malformed message: larger than 1048576 bytes", name);
  }
}

// The error names the argument, with a dotted path such as `options.title` for a nested one, and
// the command, so a page can tell which value to change.
TEST_F(BridgeTest, ArgumentsOfTheWrongTypeAreRejectedByName) {
  struct Case {
    std::string cmd;
    json args;
    std::string error;
  };
  // A missing argument and one of the wrong type get different texts. Braces around a single
  // string make a JSON array, so the label of `window.isMaximized` is `["main"]`, not the string.
  // For handlers -1 and 1.5 share one text, as neither is a non-negative integer. `with` is
  // refused for being there at all, although the path beside it is fine. An array is checked
  // element by element, so `["a", 1]` fails on its second.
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
  // Arguments are checked before the host is asked, so a bad one leaves no half-done work behind.
  EXPECT_TRUE(host.log.empty());
}


// Two keys are made so that each can be compared with the other as well as with itself.
TEST(BridgeKeyTest, GeneratedKeysAreLongRandomAndMatchOnlyThemselves) {
  auto a = BridgeKey::generate();
  auto b = BridgeKey::generate();
  // Making a key can fail and yield nothing, so both are checked before they are read.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text().size(), 64u);
  // Digits and the letters `a` to `f` pass. Capital letters are ruled out, so there is one
  // spelling for a key.
  EXPECT_TRUE(std::all_of(a->text().begin(), a->text().end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
  // Two keys in a row must differ; a constant or a repeated seed would make them equal.
  EXPECT_NE(a->text(), b->text());
  EXPECT_TRUE(a->matches(a->text()));
  EXPECT_FALSE(a->matches(b->text()));
  EXPECT_FALSE(BridgeKey::from_text("").matches(""));
}

// Text from outside may hold bytes that are not UTF-8, and turning it into JSON must still give a
// reply rather than fail.
TEST(ReplyTest, ValueTextSurvivesBadUtf8) {
  // The literal is split because `b` is a hex digit: written together, `\xffb` would be read as
  // one escape.
  auto reply = Reply::resolved(std::string("a\xff" "b"));
  // The bad byte becomes U+FFFD, whose UTF-8 form is the three bytes EF BF BD. The letters around
  // it survive, and the quotes belong to the JSON string.
  EXPECT_EQ(reply.value_text(), "\"a\xef\xbf\xbd" "b\"");
}

}  // namespace
}  // namespace nakhlora
