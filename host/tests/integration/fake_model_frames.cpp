/*
 * Turns a scenario's name and options into the list of frames that a server then writes one after
 * another. The text is cut into small pieces, each wrapped as the JSON of one streamed chunk, and
 * a Builder collects the results in sending order. Each branch of scenario_frames picks its own
 * mix of pieces, pauses, comment lines, errors and ending, and some edit the last or first frame
 * once it is in the list. No bytes are sent from here: delays, repeats and the break of a
 * connection are only marked on the frames for the writer to act on.
 */
#include "tests/integration/fake_model_frames.hpp"

#include <nlohmann/json.hpp>

namespace nakhlora::testing {

namespace {

using nlohmann::json;

// `text` in pieces of `per_piece` UTF-8 characters.
std::vector<std::string> pieces(const std::string& text, int per_piece) {
  std::vector<std::string> out;
  std::string current;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A byte of the form 10xxxxxx continues a character; any other starts one. A full piece is
    // closed only at such a start, so no character is split: with per_piece 3, "abcdefgh" gives
    // "abc", "def", "gh".
    if ((byte & 0xC0) != 0x80 && count == per_piece) {
      out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before it is filled again.
      current.clear();
      count = 0;
    }
    if ((byte & 0xC0) != 0x80) ++count;
    current += text[i];
  }
  // The last piece may be shorter, and an empty text gives no pieces at all.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// dump() escapes line ends inside strings, so the JSON stays on one data line and the blank line
// alone ends the event. It also throws on broken UTF-8, which is why text has to be cut between
// characters.
std::string event(const json& value) { return "data: " + value.dump() + "\n\n"; }

json chunk(const std::string& model, const json& delta, const json& finish = nullptr) {
  return {{"id", "chatcmpl-fake"}, {"object", "chat.completion.chunk"}, {"created", 0}, {"model", model},
          {"choices", json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}})}};
}

json content(const std::string& text) { return {{"content", text}}; }

// Collects frames in sending order. It keeps a reference to the options, so they must outlive it,
// and frames_ is open so that a scenario can alter a frame already added.
class Builder {
 public:
  explicit Builder(const FrameOptions& o) : o_(o) {}

  void add(std::string bytes, int delay_ms = 0) { frames_.push_back({std::move(bytes), delay_ms, false}); }
  void text(const std::string& piece, int delay_ms = 0) { add(event(chunk(o_.model, content(piece))), delay_ms); }
  // The gap is waited before each piece, the first included.
  void echo(int gap_ms = 0) {
    for (const std::string& piece : pieces(o_.text, o_.piece)) text(piece, gap_ms);
  }
  void end(bool timings = false, const char* reason = "stop") {
    json last = chunk(o_.model, json::object(), reason);
    if (timings) last["timings"] = {{"predicted_n", 17}, {"predicted_per_second", 42.5}};
    add(event(last));
    // Each piece counts as one token: "abcdefgh" in threes makes 3 completion tokens and a total
    // of 14.
    const int tokens = static_cast<int>(pieces(o_.text, o_.piece).size());
    add(event({{"id", "chatcmpl-fake"}, {"object", "chat.completion.chunk"}, {"model", o_.model}, {"choices", json::array()},
               {"usage", {{"prompt_tokens", 11}, {"completion_tokens", tokens}, {"total_tokens", 11 + tokens}}}}));
    add("data: [DONE]\n\n");
  }
  std::vector<Frame> take() { return std::move(frames_); }

  const FrameOptions& o_;
  std::vector<Frame> frames_;
};

// Each frame in two writes, cut inside its first multi-byte character: the client must join
// bytes, not characters.
std::vector<Frame> split_inside_characters(std::vector<Frame> frames) {
  std::vector<Frame> out;
  for (Frame& frame : frames) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < frame.bytes.size() && at == 0; ++i) {
      // 11xxxxxx is the first byte of a multi-byte character; cutting right after it leaves the
      // rest for the second write. dump() leaves such characters unescaped by default, so they do
      // occur in the frames.
      if ((static_cast<unsigned char>(frame.bytes[i]) & 0xC0) == 0xC0) at = i + 1;
    }
    // A frame of plain ASCII has no such byte and is halved: the 14 bytes of the [DONE] frame
    // become 7 and 7.
    if (at == 0) at = frame.bytes.size() / 2;
    out.push_back({frame.bytes.substr(0, at), frame.delay_ms, false});
    out.push_back({frame.bytes.substr(at), 10, false});  // a pause, so the halves arrive apart
  }
  return out;
}

}  // namespace

std::vector<Frame> scenario_frames(const std::string& scenario, const FrameOptions& o) {
  Builder b(o);
  const std::vector<std::string> parts = pieces(o.text, std::max(o.piece, 1));
  auto first_two = [&] {
    // A text of fewer than two pieces sends just what there is.
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) b.text(parts[i]);
  };
  if (scenario == "pings") {
    // Pings halve the gaps between pieces: a client must count them as signs of life.
    b.add(": ping\n\n");
    for (const std::string& piece : parts) {
      // With a gap of 50 ms a piece comes every 100 ms, but something arrives every 50 ms.
      b.text(piece, o.gap_ms);
      b.add(": ping\n\n", o.gap_ms);
    }
    b.end();
  } else if (scenario == "null-content") {
    b.add(event(chunk(o.model, {{"role", "assistant"}, {"content", nullptr}})));
    b.echo();
    b.end();
  } else if (scenario == "done-no-blank") {
    b.echo();
    b.end();
    // The last frame is the one end() added for [DONE]; its line end is dropped here.
    b.frames_.back().bytes = "data: [DONE]";
  } else if (scenario == "timings") {
    b.echo();
    b.end(true);
  } else if (scenario == "reasoning-content" || scenario == "reasoning") {
    for (const char* piece : {"Thinking ", "it over."}) b.add(event(chunk(o.model, {{scenario == "reasoning" ? "reasoning" : "reasoning_content", piece}, {"content", nullptr}})));
    b.echo();
    b.end();
  } else if (scenario == "think") {
    // Both tags are spread over two deltas, so they can be recognised only after joining.
    for (const char* piece : {"<thi", "nk>Thinking ", "it over.</th", "ink>"}) b.text(piece);
    b.echo();
    b.end();
  } else if (scenario == "error-mid") {
    first_two();
    b.add(event({{"error", {{"message", "the model crashed"}, {"type", "server_error"}}}}));
  } else if (scenario == "cut") {
    first_two();
    b.add("data: {\"id\":\"chatcmpl-fake\",\"choi");
    // The delay makes the writer let the earlier bytes go before it reaches the cut.
    b.frames_.push_back({"", 50, true});  // after what came before has gone out
  } else if (scenario == "split") {
    b.echo();
    b.end();
    return split_inside_characters(b.take());
  } else if (scenario == "slow") {
    for (int i = 0; i < 100; ++i) b.echo(o.gap_ms);
    b.end();
  } else if (scenario == "slow-first-byte") {
    b.echo();
    b.end();
    // There is a first frame even for an empty text, since end() adds three. The writer sets the
    // headers after this delay, so they are held back as well.
    b.frames_.front().delay_ms = o.delay_ms;
  } else if (scenario == "stall") {
    first_two();
    for (std::size_t i = 2; i < parts.size(); ++i) b.text(parts[i], i == 2 ? o.delay_ms : 0);
    // With two pieces or fewer there is no third to carry the delay, so a comment line does.
    if (parts.size() <= 2) b.add(": still here\n\n", o.delay_ms);
    b.end();
  } else if (scenario == "length" || scenario == "content-filter") {
    b.echo();
    b.end(false, scenario == "length" ? "length" : "content_filter");
  } else if (scenario == "endless") {
    // Text for ever, and pings among it: only the client's own bound ends it.
    b.add(event(chunk(o.model, content(std::string(16 * 1024, 'x')))) + ": ping\n\n");
    // One frame is kept in memory and written again and again, rather than a million copies.
    b.frames_.back().repeat = 1'000'000;
  } else if (scenario == "big-delta") {
    // Words without a blank line: one Markdown block as long as the delta.
    std::string delta;
    while (delta.size() < static_cast<std::size_t>(o.size)) delta += "palm date ";
    // The loop overshoots by up to nine bytes: for 1024 it stops at 1030, and the surplus is
    // trimmed.
    delta.resize(static_cast<std::size_t>(o.size));
    b.text(delta);
    b.frames_.back().repeat = o.count;
    b.end();
  } else if (scenario == "blank-start") {
    // Line ends only, a megabyte of them, before the answer.
    for (int i = 0; i < 1024; ++i) b.text(std::string(1024, '\n'));
    b.echo();
    b.end();
  } else if (scenario == "event-error") {
    first_two();
    b.add("event: error\ndata: {\"error\":{\"message\":\"the server is overloaded\"}}\n\n");
  } else if (scenario == "huge-stream-error") {
    first_two();
    b.add(event({{"error", {{"message", "overloaded " + std::string(3 * 1024 * 1024, 'e')}}}}));
  } else if (scenario == "fast" || scenario == "fast-echo") {
    // Paced in ticks of 10 ms, each with its share of the rate: a timer cannot wait less than a
    // millisecond, and a high rate would otherwise go out at once.
    const int rate = std::max(o.rate, 1);
    const int per_tick = std::max(1, rate / 100);
    // A rate of 200 sends 2 chunks every 10 ms; a rate of 20 sends one every 50 ms.
    const int tick_ms = rate >= 100 ? 10 : 1000 / rate;
    const int count = rate * o.seconds;
    // An empty text falls back to "x", which also keeps the modulo below from dividing by zero.
    const bool echo = scenario == "fast-echo" && !parts.empty();
    for (int i = 0; i < count; ++i) b.text(echo ? parts[i % parts.size()] : "x", i % per_tick == 0 ? tick_ms : 0);
    b.end();
  } else {
    b.echo();
    b.end();
  }
  return b.take();
}

}  // namespace nakhlora::testing
