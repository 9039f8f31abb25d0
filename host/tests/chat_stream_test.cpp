/*
 * Feeds chat completion chunks to the stream reader and compares the events that come out, as
 * short text lines. One table covers the differences between servers; other tests cut the same
 * answer at many places, first between chunks and then between raw bytes that pass through the
 * event parser. A reader takes chunks in order and is then finished once, because text it held
 * back as a possible tag may come out only at that point. The last test checks the joining of
 * neighbouring deltas on the events themselves.
 */
#include "core/chat_stream.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "core/sse_parser.hpp"

namespace nakhlora {
namespace {

// Stream output gives 17.5 as "17.5", where std::to_string would give "17.500000" and miss the
// expected lines.
template <typename T>
std::string or_dash(const std::optional<T>& value) {
  if (!value) return "-";
  std::ostringstream out;
  out << *value;
  return out.str();
}

// One line per event, adjacent text (and reasoning) deltas merged: how the deltas are cut is
// the server's business, what they add up to is not.
std::vector<std::string> describe(const std::vector<ChatEvent>& events) {
  std::vector<std::string> lines;
  // Kinds are compared by address, which works because both point to the two static strings below.
  const std::string* last_kind = nullptr;
  static const std::string text_kind = "text: ", reasoning_kind = "reasoning: ";
  for (const ChatEvent& event : events) {
    const std::string* kind = nullptr;
    std::string line;
    if (auto* e = std::get_if<TextDelta>(&event)) {
      kind = &text_kind;
      line = e->text;
    } else if (auto* e = std::get_if<ReasoningDelta>(&event)) {
      kind = &reasoning_kind;
      line = e->text;
    } else if (auto* e = std::get_if<Finish>(&event)) {
      line = "finish: " + e->reason;
    } else if (auto* e = std::get_if<Usage>(&event)) {
      line = "usage: " + or_dash(e->prompt_tokens) + " " + or_dash(e->completion_tokens) + " " +
             or_dash(e->predicted_tokens) + " " + or_dash(e->tokens_per_second);
    } else if (auto* e = std::get_if<StreamError>(&event)) {
      line = "error: " + e->message + " | " + e->type + " | " + e->code;
    } else {
      line = "done";
    }
    // The null check matters: two events in a row that are not deltas both have a null kind and
    // would otherwise be run together. Text "Hel" and "lo" become one line "text: Hello", while a
    // finish between them would give three lines.
    if (kind != nullptr && kind == last_kind) {
      lines.back() += line;
    } else {
      lines.push_back(kind != nullptr ? *kind + line : line);
    }
    // Set to null by an event that is not a delta, so the next delta starts a new line even if it
    // is of the same kind as the one before.
    last_kind = kind;
  }
  return lines;
}

// What one whole stream gave: its described events, and whether the reader took it as ended
// properly.
struct Outcome {
  std::vector<std::string> events;
  bool complete;
};

// Each call uses a fresh reader, so no state passes from one case to the next.
Outcome run(const std::vector<std::string>& chunks) {
  ChatStream stream;
  std::vector<ChatEvent> events;
  for (const std::string& chunk : chunks) {
    std::vector<ChatEvent> more = stream.feed(chunk);
    events.insert(events.end(), more.begin(), more.end());
  }
  // The end can bring events of its own. After the single chunk "<thi" the reader cannot know that
  // no tag follows, and the text has to be out by the time finish returns.
  ChatStreamEnd end = stream.finish();
  events.insert(events.end(), end.events.begin(), end.events.end());
  return {describe(events), end.complete};
}

// dump() throws on a string that is not valid UTF-8, so the text passed in must not begin or end
// inside a character.
std::string content(std::string_view text) {
  return nlohmann::json{{"choices", {{{"index", 0}, {"delta", {{"content", text}}}}}}}.dump();
}

// Each case lists the data of the events in order and what they add up to. Blanks before an
// opening think tag are dropped, but those after the closing tag stay in the text. Once text has
// begun, or the first reasoning has been closed, another tag is plain text. A bad chunk gives an
// error event and reading goes on, so text after it still counts.
TEST(ChatStream, EachServerQuirk) {
  const std::string stop = R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})";
  struct Case {
    std::string_view name;
    std::vector<std::string> chunks;
    std::vector<std::string> events;
    // True in the cases that send [DONE], even if a chunk before it was malformed. A finish reason
    // alone does not make a stream complete, as the last case shows.
    bool complete = true;
  } cases[] = {
      {"plain answer",
       {R"({"choices":[{"delta":{"role":"assistant","content":""}}]})", content("Hel"), content("lo"), stop, "[DONE]"},
       {"text: Hello", "finish: stop", "done"}},
      {"null content and unknown fields",
       {R"({"id":"c1","object":"chat.completion.chunk","system_fingerprint":null,"choices":[{"index":0,)"
        R"("delta":{"role":"assistant","content":null,"tool_calls":null},"logprobs":null,"finish_reason":null}]})",
        content("a"), "[DONE]"},
       {"text: a", "done"}},
      {"usage in a chunk with no choices",
       {content("a"), stop, R"({"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":3,"total_tokens":15}})",
        "[DONE]"},
       {"text: a", "finish: stop", "usage: 12 3 - -", "done"}},
      {"llama.cpp timings with the last chunk",
       {R"({"choices":[{"delta":{},"finish_reason":"length"}],"usage":{"prompt_tokens":5,"completion_tokens":42},)"
        R"("timings":{"prompt_n":5,"predicted_n":42,"predicted_per_second":17.5}})",
        "[DONE]"},
       {"finish: length", "usage: 5 42 42 17.5", "done"}},
      {"[DONE] with blanks around it", {content("a"), " [DONE]\n"}, {"text: a", "done"}},
      {"empty data as keep-alive", {"", content("a"), "  ", "[DONE]"}, {"text: a", "done"}},
      {"nothing after [DONE] counts", {"[DONE]", content("late"), "[DONE]"}, {"done"}},
      {"reasoning_content (DeepSeek, vLLM, llama.cpp)",
       {R"({"choices":[{"delta":{"reasoning_content":"hmm","content":null}}]})", content("yes"), "[DONE]"},
       {"reasoning: hmm", "text: yes", "done"}},
      {"reasoning (Ollama, OpenRouter)",
       {R"({"choices":[{"delta":{"reasoning":"hmm"}}]})", content("yes"), "[DONE]"},
       {"reasoning: hmm", "text: yes", "done"}},
      {"the same reasoning under both names counts once",
       {R"({"choices":[{"delta":{"reasoning_content":"hmm","reasoning":"hmm"}}]})", "[DONE]"},
       {"reasoning: hmm", "done"}},
      {"<think> in the content", {content("<think>hmm</think>yes"), "[DONE]"}, {"reasoning: hmm", "text: yes", "done"}},
      {"<think> after blanks", {content("\n \n<think>"), content("hmm</think>\n\nyes")},
       {"reasoning: hmm", "text: \n\nyes"}, false},
      {"<think> after text is text", {content("Use "), content("<think>tags</think>")},
       {"text: Use <think>tags</think>"}, false},
      {"a second <think> is text", {content("<think>a</think>b<think>c</think>")},
       {"reasoning: a", "text: b<think>c</think>"}, false},
      {"</think> alone is text", {content("a</think>b")}, {"text: a</think>b"}, false},
      {"a lone start of a tag at the end is text", {content("<thi")}, {"text: <thi"}, false},
      {"... and comes before the finish", {content(" <th"), stop, "[DONE]"}, {"text:  <th", "finish: stop", "done"}},
      {"a <think> never closed", {content("<think>hmm</thi"), stop}, {"reasoning: hmm</thi", "finish: stop"}, false},
      {"an error mid-stream, numeric code",
       {content("a"), R"({"error":{"message":"model crashed","type":"server_error","code":500}})"},
       {"text: a", "error: model crashed | server_error | 500"},
       false},
      {"an error with a named code",
       {R"({"error":{"message":"slow down","type":"requests","code":"rate_limit_exceeded","param":null}})"},
       {"error: slow down | requests | rate_limit_exceeded"},
       false},
      {"an error as text", {R"({"error":"out of memory"})"}, {"error: out of memory |  | "}, false},
      {"an error without a message", {R"({"error":{"code":503}})"},
       {"error: the server reported an error without a message |  | 503"}, false},
      {"vLLM's error object",
       {R"({"object":"error","message":"context too long","type":"BadRequestError","code":400})"},
       {"error: context too long | BadRequestError | 400"},
       false},
      {"an error flushes a held tag start first", {content("<thi"), R"({"error":"gone"})"},
       {"text: <thi", "error: gone |  | "}, false},
      {"malformed JSON", {content("a"), R"({"choices":[)", content("b"), "[DONE]"},
       {"text: a", "error: the server sent a stream chunk that is not valid JSON |  | ", "text: b", "done"}},
      {"JSON that is not an object", {"[1,2]", "\"text\""},
       {"error: the server sent a stream chunk that is not a JSON object |  | ",
        "error: the server sent a stream chunk that is not a JSON object |  | "},
       false},
      {"fields of the wrong type ignored",
       {R"({"choices":{"delta":1},"usage":[1]})", R"({"choices":[{"delta":{"content":7},"finish_reason":0}]})",
        R"({"choices":[null]})", R"({"usage":{"prompt_tokens":"5"}})", "[DONE]"},
       {"done"}},
      {"cut without [DONE]", {content("a"), stop}, {"text: a", "finish: stop"}, false},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(c.chunks);
    // EXPECT and not ASSERT, so that one failing case does not hide the ones after it.
    EXPECT_EQ(outcome.events, c.events) << c.name;
    EXPECT_EQ(outcome.complete, c.complete) << c.name;
  }
}

TEST(ChatStream, ThinkTagsCutAnywhereGiveTheSameEvents) {
  // Blanks before the tag, Arabic on both sides of each tag, and a tag-like start inside the
  // reasoning that turns out to be none.
  const std::string answer = "\n <think>أفكر </thi ثم</think>\nالجواب: <think> نص";
  const std::vector<std::string> expected = {"reasoning: أفكر </thi ثم", "text: \nالجواب: <think> نص"};
  // The uncut answer comes first: if it fails, the fault is not in the handling of cuts.
  ASSERT_EQ(run({content(answer)}).events, expected);
  // A chunk's content is a JSON string: it holds whole characters.
  auto inside_character = [&](std::size_t at) { return at < answer.size() && (answer[at] & 0xC0) == 0x80; };
  // Both bounds include the end and the second cut starts at the first, so empty chunks occur at
  // the front, in the middle and at the back.
  for (std::size_t first = 0; first <= answer.size(); ++first) {
    for (std::size_t second = first; second <= answer.size(); ++second) {
      // UTF-8 continuation bytes have the top bits 10. The first Arabic letter here is D8 A3, and
      // A3 & C0 is 80, so a cut between its two bytes is skipped; content() could not put half a
      // character into JSON.
      if (inside_character(first) || inside_character(second)) continue;
      const std::vector<std::string> chunks = {content(answer.substr(0, first)),
                                               content(answer.substr(first, second - first)),
                                               content(answer.substr(second))};
      ASSERT_EQ(run(chunks).events, expected) << "cuts at " << first << ", " << second;
    }
  }
}

// A realistic answer as a server streams it, through both the event parser and the chunk reader.
std::vector<std::string> read_stream(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  // Cuts have to be in ascending order and within the bytes, since each piece is the substring
  // from the last cut to the next. The same cut twice would feed an empty piece.
  SseParser parser;
  ChatStream stream;
  std::vector<ChatEvent> events;
  // The parser may give no event or several for one piece; their data goes to the reader in the
  // order it was found.
  auto take = [&](const SseBatch& batch) {
    EXPECT_FALSE(batch.error);
    for (const SseEvent& event : batch.events) {
      std::vector<ChatEvent> more = stream.feed(event.data);
      events.insert(events.end(), more.begin(), more.end());
    }
  };
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    take(parser.feed(bytes.substr(from, cut - from)));
    from = cut;
  }
  take(parser.feed(bytes.substr(from)));
  // The bytes end after [DONE] without the blank line that closes an event, so the parser's last
  // batch has to be taken too, and before the reader is finished.
  take(parser.finish());
  ChatStreamEnd end = stream.finish();
  events.insert(events.end(), end.events.begin(), end.events.end());
  EXPECT_TRUE(end.complete);
  return describe(events);
}

TEST(ChatStream, EveryCutOfARealisticStreamGivesTheSameEvents) {
  // Line ends are mixed on purpose of coverage: LF, CRLF and CR alone, with comment lines between
  // the events. Both think tags are split over two chunks, so a cut can fall inside a tag that is
  // already in pieces. A cut between CR and LF must not be read as two line ends.
  const std::string bytes =
      ": ping\n\n"
      "data: {\"id\":\"1\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":null}}]}\n\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"<thi\"}}]}\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"nk>المستخدم يسأل\"}}]}\r\n\r\n"
      ": keep-alive\r\r"
      "data: {\"choices\":[{\"delta\":{\"content\":\" عن C++</th\"}}]}\r\r"
      "data: {\"choices\":[{\"delta\":{\"content\":\"ink>\\n\\nإليك مثالاً:\\n```cpp\\nint main() {}\\n```\"}}]}\n\n"
      "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
      "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":31,\"completion_tokens\":17}}\n\n"
      "data: [DONE]\n";
  const std::vector<std::string> expected = {"reasoning: المستخدم يسأل عن C++",
                                             "text: \n\nإليك مثالاً:\n```cpp\nint main() {}\n```",
                                             "finish: stop", "usage: 31 17 - -", "done"};
  ASSERT_EQ(read_stream(bytes, {}), expected);
  // Here a cut may fall inside a character, unlike in the test above, because the parser works on
  // bytes. Cuts at 0 and at the end add an empty piece.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ASSERT_EQ(read_stream(bytes, {cut}), expected) << "cut at " << cut;
  }
  // Pairs of cuts are sampled with steps of 41 and 29, not tried in full. The second is past the
  // first, so the middle piece has at least one byte.
  for (std::size_t first = 3; first < bytes.size(); first += 41) {
    for (std::size_t second = first + 1; second < bytes.size(); second += 29) {
      ASSERT_EQ(read_stream(bytes, {first, second}), expected) << "cuts at " << first << ", " << second;
    }
  }
  // Cuts from 1 to size - 1 leave pieces of exactly one byte, the last one included.
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < bytes.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(read_stream(bytes, every_byte), expected);
}

// Compares the events themselves, because describe() merges deltas on its own and would hide a
// join that did nothing. Two usages side by side have to stay two.
TEST(ChatStream, JoiningDeltasKeepsOrderAndKinds) {
  struct Case {
    const char* name;
    std::vector<ChatEvent> events;
    std::vector<ChatEvent> joined;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"one text", {TextDelta{"a"}}, {TextDelta{"a"}}},
      {"a run of text", {TextDelta{"مر"}, TextDelta{"حبا"}, TextDelta{" x"}}, {TextDelta{"مرحبا x"}}},
      {"reasoning then text stay apart",
       {ReasoningDelta{"th"}, ReasoningDelta{"ink"}, TextDelta{"a"}, TextDelta{"b"}},
       {ReasoningDelta{"think"}, TextDelta{"ab"}}},
      {"a finish and usage are never joined across",
       {TextDelta{"a"}, Finish{"stop"}, TextDelta{"b"}, Usage{1, 2, std::nullopt, std::nullopt}, Usage{}, Done{}},
       {TextDelta{"a"}, Finish{"stop"}, TextDelta{"b"}, Usage{1, 2, std::nullopt, std::nullopt}, Usage{}, Done{}}},
      {"an error splits runs",
       {TextDelta{"a"}, StreamError{"bad", "", ""}, TextDelta{"b"}, TextDelta{"c"}},
       {TextDelta{"a"}, StreamError{"bad", "", ""}, TextDelta{"bc"}}},
  };
  for (const Case& c : cases) {
    // A copy, since join_deltas changes the list in place and the cases are const.
    std::vector<ChatEvent> events = c.events;
    join_deltas(events);
    EXPECT_EQ(events, c.joined) << c.name;
  }
}

}  // namespace
}  // namespace nakhlora
