#include "core/envelope.hpp"

namespace nakhlora {

namespace {

using nlohmann::json;

// Deeper bodies are refused before parsing: parts of the JSON library recurse per level.
constexpr int max_nesting = 128;

// Deepest nesting of arrays and objects, counted without parsing; stops counting past `limit`.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return depth;
}

}  // namespace

std::string too_large_message() {
  return "malformed message: larger than " + std::to_string(max_body_bytes) + " bytes";
}

std::variant<Envelope, std::string> parse_envelope(std::string_view body) {
  if (body.size() > max_body_bytes) return too_large_message();
  if (nesting_depth(body, max_nesting) > max_nesting) {
    return "malformed message: nested more than " + std::to_string(max_nesting) + " levels deep";
  }
  json parsed;
  try {
    parsed = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  } catch (const json::exception&) {
    parsed = json::value_t::discarded;
  }
  if (parsed.is_discarded()) return std::string("malformed message: not valid JSON");
  if (!parsed.is_object()) return std::string("malformed message: expected a JSON object");
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end()) return std::string("malformed message: missing `cmd`");
  if (!cmd->is_string()) return std::string("malformed message: `cmd` must be a string");
  Envelope envelope{cmd->get<std::string>(), json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) envelope.args = std::move(*args);
  return envelope;
}

}  // namespace nakhlora
