#include "core/sse_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nakhlora {

// Found by GoogleTest through the type's namespace.
void PrintTo(const SseEvent& e, std::ostream* os) {
  *os << "{" << e.type << ", \"" << e.data << "\", id " << e.id << "}";
}

namespace {

using namespace std::literals;
using Events = std::vector<SseEvent>;

SseEvent message(std::string data, std::string id = {}) { return {"message", std::move(data), std::move(id)}; }

// Everything `stream` holds, fed in the pieces that `cuts` (ascending offsets) make, then ended.
Events parse(std::string_view stream, const std::vector<std::size_t>& cuts = {}) {
  SseParser parser;
  Events events;
  std::size_t from = 0;
  auto take = [&](SseBatch batch) {
    EXPECT_FALSE(batch.error);
    events.insert(events.end(), batch.events.begin(), batch.events.end());
  };
  for (std::size_t cut : cuts) {
    take(parser.feed(stream.substr(from, cut - from)));
    from = cut;
  }
  take(parser.feed(stream.substr(from)));
  take(parser.finish());
  return events;
}

TEST(SseParser, FollowsTheEventStreamRules) {
  struct Case {
    std::string_view name;
    std::string_view stream;
    Events events;
  } cases[] = {
      {"LF", "data: a\n\ndata: b\n\n", {message("a"), message("b")}},
      {"CR", "data: a\r\rdata: b\r\r", {message("a"), message("b")}},
      {"CRLF", "data: a\r\ndata: b\r\n\r\ndata: c\r\n\r\n", {message("a\nb"), message("c")}},
      {"mixed line ends", "data: a\r\n\rdata: b\n\r\n", {message("a"), message("b")}},
      {"data lines joined with LF", "data: a\ndata:b\ndata:  c\ndata\n\n", {message("a\nb\n c\n")}},
      {"one space after the colon removed, no other blank",
       "data:x\n\ndata:\tx \n\n",
       {message("x"), message("\tx ")}},
      {"empty data still an event", "data:\n\ndata\n\n", {message(""), message("")}},
      {"comment pings", ": ping\n\n:\ndata: x\n:keep-alive\n\n", {message("x")}},
      {"event type, reset after each event", "event: error\ndata: {}\n\ndata: y\n\n",
       {{"error", "{}", ""}, message("y")}},
      {"records without data dispatch nothing", "id: 7\n\nretry: 1000\n\nevent: x\n\ndata: y\n\n",
       {message("y", "7")}},
      {"id carries over; one with NUL is ignored", "id: 1\ndata: a\n\nid: 2\0x\ndata: b\n\n"sv,
       {message("a", "1"), message("b", "1")}},
      {"unknown fields ignored", "foo: bar\ndata : no\nDATA: no\ndata: a\n\n", {message("a")}},
      {"blank lines alone", "\n\r\n\r\n\n", {}},
      {"BOM at the start skipped", "\xEF\xBB\xBF" "data: a\n\n", {message("a")}},
      {"only one BOM skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "data: a\n\n", {}},
      {"almost a BOM is a field name", "\xEF\xBB" "data: a\n\ndata: b\n\n", {message("b")}},
      {"last record without its blank line", "data: x\n\ndata: [DONE]\n", {message("x"), message("[DONE]")}},
      {"last line without its line end", "data: x\n\ndata: [DONE]", {message("x"), message("[DONE]")}},
      {"cut after a field", "data: a\nevent: late", {{"late", "a", ""}}},
      {"empty stream", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.stream), c.events) << c.name;
}

TEST(SseParser, ACrAtTheEndOfOnePieceAndAnLfAtTheStartOfTheNextAreOneLineEnd) {
  // Two line ends would end the record after "a" and make two events.
  EXPECT_EQ(parse("data: a\r\ndata: b\r\n\r\n", {8}), Events{message("a\nb")});
  SseParser parser;
  EXPECT_TRUE(parser.feed("data: a\r").events.empty());
  EXPECT_TRUE(parser.feed("\n").events.empty());
  EXPECT_EQ(parser.feed("\r").events, Events{message("a")});
  EXPECT_TRUE(parser.feed("\n\n").events.empty());  // the LF belongs to the CR; the next is a blank line
}

TEST(SseParser, EveryCutGivesTheEventsOfTheWholeStream) {
  // Arabic text (two-byte characters), an emoji (four bytes), every kind of line end, a comment,
  // a byte order mark and a last record without its blank line.
  const std::string stream =
      "\xEF\xBB\xBF: ping\r\n"
      "data: {\"content\":\r\ndata: \"مرحبا بالعالم\"}\r\n\r\n"
      "event: note\rdata: سطر أول\rdata: 🌴 ثانٍ\r\r"
      "id: 42\ndata:نخلة\n\n"
      "data: [DONE]";
  const Events whole = parse(stream);
  ASSERT_EQ(whole, (Events{message("{\"content\":\n\"مرحبا بالعالم\"}"), {"note", "سطر أول\n🌴 ثانٍ", ""},
                           message("نخلة", "42"), message("[DONE]", "42")}));
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    EXPECT_EQ(parse(stream, {cut}), whole) << "cut at " << cut;
  }
  for (std::size_t first = 1; first < stream.size(); first += 7) {
    for (std::size_t second = first; second <= stream.size(); second += 5) {
      EXPECT_EQ(parse(stream, {first, second}), whole) << "cuts at " << first << ", " << second;
    }
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < stream.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(parse(stream, every_byte), whole);
}

TEST(SseParser, ALineOrEventOverTheLimitIsAnErrorThatStays) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> pieces;
    bool fails;
  } cases[] = {
      {"line at the limit", {"data: 0123456789", "\n\n"}, false},  // 16 bytes
      {"line over the limit in one piece", {"data: 0123456789a\n\n"}, true},
      {"line over the limit across pieces", {"data: 01234", "56789", "a"}, true},
      {"comment over the limit", {": 0123456789abcdef"}, true},
      {"event over the limit in short lines", {"data: 0123\ndata: 4567\ndata: 89ab\ndata: cd\n"}, true},
      {"events under the limit one by one", {"data: 0123456789\n\ndata: 0123456789\n\n"}, false},
  };
  for (const Case& c : cases) {
    SseParser parser(16);
    bool failed = false;
    for (std::string_view piece : c.pieces) failed = parser.feed(piece).error.has_value() || failed;
    SseBatch end = parser.finish();
    EXPECT_EQ(failed || end.error.has_value(), c.fails) << c.name;
    if (c.fails) {
      EXPECT_EQ(end.error, SseError::too_large) << c.name;
      SseBatch later = parser.feed("data: x\n\n");
      EXPECT_EQ(later.error, SseError::too_large) << c.name;
      EXPECT_TRUE(later.events.empty()) << c.name;
    }
  }
}

TEST(SseParser, EventsBeforeAnOverlongLineAreStillDelivered) {
  SseParser parser(16);
  SseBatch batch = parser.feed("data: a\n\ndata: 0123456789abcdef\n\n");
  EXPECT_EQ(batch.events, Events{message("a")});
  EXPECT_EQ(batch.error, SseError::too_large);
}

}  // namespace
}  // namespace nakhlora
