/*
 * Checks the access list that decides which bridge commands a page may call. One group of tests
 * holds the program's real list against a table written by hand, down to the exact commands, the
 * window they are granted to and the answer for various callers. The other builds small lists of
 * its own to pin how grants merge and how window patterns match. A command added to or taken from
 * the permission sets therefore needs the same change in the table and in the literal counts.
 */
#include "core/acl.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nakhlora {
namespace {

// The commands pages may invoke, written out independently of the permission sets they are
// built from, by family.
const std::map<std::string, std::vector<std::string>> expected_by_family{
    {"window",
     {"availableMonitors", "close", "currentMonitor", "cursorPosition", "getAllWindows", "innerPosition",
      "innerSize", "internalToggleMaximize", "isAlwaysOnTop", "isClosable", "isDecorated", "isEnabled",
      "isFocused", "isFullscreen", "isMaximizable", "isMaximized", "isMinimizable", "isMinimized",
      "isResizable", "isVisible", "minimize", "monitorFromPoint", "outerPosition", "outerSize",
      "primaryMonitor", "scaleFactor", "setFullscreen", "startDragging", "theme", "title",
      "toggleMaximize"}},
    {"webview", {"getAllWebviews", "internalToggleDevtools", "webviewPosition", "webviewSize"}},
    {"app", {"bundleType", "identifier", "name", "registerListener", "removeListener", "hostVersion", "version"}},
    {"event", {"emit", "emitTo", "listen", "unlisten"}},
    {"notification",
     {"batch", "cancel", "checkPermissions", "createChannel", "deleteChannel", "getActive", "getPending",
      "isPermissionGranted", "listChannels", "notify", "permissionState", "registerActionTypes",
      "registerListener", "removeActive", "requestPermission", "show"}},
    {"link", {"open"}},
    {"menu",
     {"append", "createDefault", "get", "insert", "isChecked", "isEnabled", "items", "new", "popup", "prepend",
      "remove", "removeAt", "setAccelerator", "setAsAppMenu", "setAsHelpMenuForNsapp", "setAsWindowMenu",
      "setAsWindowsMenuForNsapp", "setChecked", "setEnabled", "setIcon", "setText", "text"}},
    {"tray",
     {"getById", "new", "removeById", "setIcon", "setIconAsTemplate", "setMenu", "setShowMenuOnLeftClick",
      "setTempDirPath", "setTitle", "setTooltip", "setVisible"}},
    {"image", {"fromBytes", "fromPath", "new", "rgba", "size"}},
    {"path", {"basename", "dirname", "extname", "isAbsolute", "join", "normalize", "resolve", "resolveDirectory"}},
    {"resources", {"close"}},
    {"model", {"cancelReply", "connect", "disconnect", "listModels", "startReply", "status"}},
    {"history",
     {"addMessage", "appendText", "clear", "createConversation", "delete", "export", "finishMessage", "list", "load", "rename",
      "retain", "saveMessage", "search", "status", "truncate", "updateDetails"}},
};

// Joins family and operation with a dot, so "resources" and "close" become "resources.close". The
// same operation name in two families, such as "status" in model and history, stays two commands.
std::set<std::string> expected_commands() {
  std::set<std::string> all;
  for (const auto& [family, operations] : expected_by_family) {
    for (const auto& op : operations) all.insert(family + "." + op);
  }
  return all;
}

// The caller most cases use: window "main", web view "main", and a local page.
const CallerInfo main_window{"main", "main", true};

// Comparing the sets catches a missing or an extra command. The literal 132 also fails when the
// table and the permission sets change together, so growing the list is always a deliberate step.
TEST(AppAcl, HoldsExactlyTheCommandsOfTheThirteenFamilies) {
  Acl acl = make_app_acl();
  std::set<std::string> actual;
  for (const auto& [command, entry] : acl.entries()) actual.insert(command);
  EXPECT_EQ(acl.size(), 132u);
  EXPECT_EQ(actual, expected_commands());
  EXPECT_EQ(command_families().size(), expected_by_family.size());
}

// An empty web view list matters as much as the window list: a web view pattern can admit a caller
// whose window does not match, so a stray one would widen access.
TEST(AppAcl, EveryEntryIsForWindowMainAndLocalPagesOnly) {
  const Acl acl = make_app_acl();
  for (const auto& [command, entry] : acl.entries()) {
    SCOPED_TRACE(command);
    EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(entry.webviews.empty());
    EXPECT_FALSE(entry.remote);
  }
}

TEST(AppAcl, WindowDefaultSetReadsOnlyAndGrantsAddTheTitleBarOperations) {
  // The default set must not carry the operations that change the window; they come from single grants.
  std::set<std::string> window_default;
  for (const auto& set : app_permission_sets()) {
    if (set.name != "window:default") continue;
    for (auto c : set.commands) window_default.insert(std::string(c));
  }
  // The table lists 31 window commands; without the five that change the window, checked below, 26
  // remain. Collecting into a set counts a repeated command once.
  EXPECT_EQ(window_default.size(), 26u);
  for (const char* changing : {"window.minimize", "window.toggleMaximize", "window.close", "window.startDragging",
                               "window.setFullscreen"}) {
    EXPECT_FALSE(window_default.contains(changing)) << changing;
  }
  // This one toggles the window's size yet belongs to the default set, so it must not be moved out
  // along with the five above.
  EXPECT_TRUE(window_default.contains("window.internalToggleMaximize"));
}

// Separates the two refusals. A command in a known family that is not granted to this caller, or
// not granted at all, is not_allowed; one whose family is unknown, or that lacks a family or an
// operation, is not_found.
TEST(AppAcl, DecidesByCallerAndFamily) {
  Acl acl = make_app_acl();
  struct Case {
    std::string command;
    CallerInfo caller;
    AclDecision expected;
  };
  // Window names must match exactly: case, a longer name and an embedded null all refuse, the last
  // given as six bytes so the null does not end the string. "resources.open" is not_allowed
  // because its family exists with only "close", while "windows.minimize" is not_found because no
  // such family does. The last row shows that an unknown family is not_found for a remote page
  // too.
  const std::vector<Case> cases{
      {"window.minimize", main_window, AclDecision::allowed},
      {"menu.new", main_window, AclDecision::allowed},
      {"window.minimize", {"main", "main", false}, AclDecision::not_allowed},  // page from another origin
      {"window.minimize", {"other", "main", true}, AclDecision::not_allowed},  // no web-view pattern to fall back on
      {"window.minimize", {"Main", "main", true}, AclDecision::not_allowed},
      {"window.minimize", {"main2", "main", true}, AclDecision::not_allowed},
      {"window.minimize", {"", "", true}, AclDecision::not_allowed},
      {"window.minimize", {std::string("main\0x", 6), "main", true}, AclDecision::not_allowed},
      {"window.maximize", main_window, AclDecision::not_allowed},
      {"window.noSuchOperation", main_window, AclDecision::not_allowed},
      {"resources.open", main_window, AclDecision::not_allowed},
      {"foo.bar", main_window, AclDecision::not_found},
      {"windows.minimize", main_window, AclDecision::not_found},
      {"window", main_window, AclDecision::not_found},
      {"window.", main_window, AclDecision::not_found},
      {".minimize", main_window, AclDecision::not_found},
      {"", main_window, AclDecision::not_found},
      {"foo.bar", {"main", "main", false}, AclDecision::not_found},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acl.check(c.command, c.caller), c.expected)
        << c.command << " from window `" << c.caller.window_label << "` local=" << c.caller.local;
  }
}

// Grants for one command add up in a single entry: patterns are joined without duplicates, and a
// caller gets in when either its window or its web view matches.
TEST(Acl, MatchesWindowAndWebviewGlobsAndMergesRepeatedGrants) {
  Acl acl;
  acl.grant("window.title", {.windows = {"ma*"}, .webviews = {}, .remote = false});
  acl.grant("window.title", {.windows = {"side-?"}, .webviews = {"panel"}, .remote = false});
  acl.grant("window.title", {.windows = {"ma*"}, .webviews = {}, .remote = false});
  ASSERT_NE(acl.find("window.title"), nullptr);
  // The third grant repeats "ma*", which must not appear twice; the order of first appearance is
  // kept.
  EXPECT_EQ(acl.find("window.title")->windows, (std::vector<std::string>{"ma*", "side-?"}));
  EXPECT_EQ(acl.size(), 1u);

  EXPECT_EQ(acl.check("window.title", {"mars", "x", true}), AclDecision::allowed);
  EXPECT_EQ(acl.check("window.title", {"side-1", "x", true}), AclDecision::allowed);
  // "side-?" takes exactly one character after the dash, so "side-1" passes and "side-10" does
  // not.
  EXPECT_EQ(acl.check("window.title", {"side-10", "x", true}), AclDecision::not_allowed);
  // The window matches neither pattern; the web view "panel" alone lets it in.
  EXPECT_EQ(acl.check("window.title", {"other", "panel", true}), AclDecision::allowed);
  EXPECT_EQ(acl.check("window.title", {"mars", "x", false}), AclDecision::not_allowed);

  // This grant has no patterns of its own, only the remote flag. The flag applies to the whole
  // merged entry, so "mars", refused just above as a remote page, now passes through the earlier
  // "ma*".
  acl.grant("window.title", {.windows = {}, .webviews = {}, .remote = true});
  EXPECT_EQ(acl.check("window.title", {"mars", "x", false}), AclDecision::allowed);
}

// Matching must cover the whole label, try other lengths for a star, and count characters rather
// than bytes. In "a*b*c" against "abcbc" the first star takes nothing and the second takes "cb";
// "abcb" fails because no c is left for the end.
TEST(Acl, WindowPatternsTakeAnyRunForStarAndOneCharacterForQuestionMark) {
  struct Case {
    std::string pattern;
    std::string label;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "mains", false},
      {"*", "", true},
      {"ma*", "ma", true},
      {"*-*-end", "a-b-c-end", true},  // the first `*` has to give back what it took
      {"*-*-end", "a-b-c-en", false},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "abcb", false},
      {"side-?", "side-é", true},  // one character, two bytes
      {"side-?", "side-éé", false},
      {"?", "🌙", true},
      {"??", "🌙", false},
      {"*?", "", false},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, since grants for one command merge and an earlier "*" would
    // admit every later label.
    Acl acl;
    acl.grant("window.title", {.windows = {c.pattern}, .webviews = {}, .remote = true});
    // With no web view patterns granted, the web view "x" cannot admit the caller, so the answer
    // depends on the window label alone.
    EXPECT_EQ(acl.check("window.title", {c.label, "x", true}) == AclDecision::allowed, c.matches)
        << c.pattern << " / " << c.label;
  }
}

// Pins both wordings in full, with the command name set in unchanged; a changed text has to be
// changed here too.
TEST(Acl, RefusalTexts) {
  EXPECT_EQ(not_allowed_message("window.maximize"), "Command window.maximize not allowed by ACL");
  EXPECT_EQ(not_found_message("foo.bar"), "Command foo.bar not found");
}

}  // namespace
}  // namespace nakhlora
